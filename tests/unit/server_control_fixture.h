// A server control against a fake window, a fake clock, a fake process table
// and a fake API, with its activity log: what the fixtures of the control's
// tests share. Each fixture says what its hooks record.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/control_ids.h"
#include "fake_main_view.h"
#include "server/server_control.h"
#include "server_fakes.h"

namespace korvane::testing {

inline constexpr char kFixtureServerDir[] =
    "C:\\panel\\PaLWorld_Data\\steamapps\\common\\PalServer\\";

class ServerControlFixture : public ::testing::Test {
 protected:
  ServerControlFixture()
      : processes(events),
        api(processes),
        activity(logFolder, [this] { return clock.now; }),
        control(view, processes, clock, kFixtureServerDir, Hooks()) {
    view.texts[ids::kStartStopButton] = "启动服务端";
    view.texts[ids::kGamePortBox] = "8211";
    view.texts[ids::kQueryPortBox] = "27015";
    view.texts[ids::kMaxPlayersBox] = "32";
    view.texts[ids::kServerNameBox] = "X";
  }

  std::string Caption() const { return view.Text(ids::kStartStopButton); }
  // A tick of the status timer, its period after the last one.
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) {
      processes.nowMs += view.TimerPeriod(ids::kStatusTimer);
      control.OnStatusTick();
    }
  }

  // What the hooks record beyond their answers; empty: nothing.
  std::function<void(StartOrigin)> onUpdate;
  std::function<void(StartOrigin)> onSaveSettings;
  std::function<void(ServerOperation)> onOperation;
  std::function<bool(StartOrigin)> mayStart;  // empty: every start allowed
  // Whether the server is installed (and whether it was just installed);
  // empty: installed.
  std::function<InstallState(StartOrigin)> installIfMissing;
  // The main window's values into the world-settings file; empty: nothing.
  std::function<bool(StartOrigin)> writeWorldSettings;
  // The start without mods' hooks; empty: none.
  std::function<bool(StartOrigin, std::string*)> beforeLaunch;
  std::function<void()> runEnded;
  std::function<std::string()> statusNote;

  std::vector<std::string> events;
  std::string serverLogTail;            // what the server's log ends with
  std::function<void(CrashFacts&)> crashFacts;  // what the panel adds to a crash's facts
  std::vector<bool> crashLoopChanges;   // told to the window
  std::vector<bool> wantedChanges;      // whether a server should be running
  // RESTAPIEnabled off; with it on, the file's AdminPassword is set (the
  // game answers no call without one).
  ServerApiSettings apiSettings{false, 8212, "file-pw"};
  int warnMinutes = 5;
  FakeMainView view;
  FakeClock clock;
  FakeProcesses processes;
  FakeApiServer api;
  FakeLogFolder logFolder;
  ActivityLog activity;
  ServerControl control;

 private:
  ServerHooks Hooks() {
    ServerHooks hooks;
    hooks.saveSettings = [this](StartOrigin origin) {
      if (onSaveSettings) onSaveSettings(origin);
    };
    hooks.updateBeforeStart = [this](StartOrigin origin) {
      if (onUpdate) onUpdate(origin);
    };
    hooks.operationChanged = [this](ServerOperation op) {
      if (onOperation) onOperation(op);
    };
    hooks.apiSettings = [this] { return apiSettings; };
    hooks.makeApi = [this](int port, const std::string& password) {
      return api.Make(port, password);
    };
    hooks.restartWarnMinutes = [this] { return warnMinutes; };
    hooks.log = &activity;
    hooks.serverLogTail = [this] { return serverLogTail; };
    hooks.crashLoopChanged = [this](bool stopped) { crashLoopChanges.push_back(stopped); };
    hooks.serverWanted = [this](bool wanted) { wantedChanges.push_back(wanted); };
    hooks.mayStart = [this](StartOrigin origin) { return !mayStart || mayStart(origin); };
    hooks.installIfMissing = [this](StartOrigin origin) {
      return installIfMissing ? installIfMissing(origin) : InstallState::kInstalled;
    };
    hooks.writeWorldSettings = [this](StartOrigin origin) {
      return !writeWorldSettings || writeWorldSettings(origin);
    };
    hooks.beforeLaunch = [this](StartOrigin origin, std::string* line) {
      return !beforeLaunch || beforeLaunch(origin, line);
    };
    hooks.runEnded = [this] {
      if (runEnded) runEnded();
    };
    hooks.statusNote = [this] { return statusNote ? statusNote() : std::string(); };
    hooks.crashFacts = [this](CrashFacts& facts) {
      if (crashFacts) crashFacts(facts);
    };
    return hooks;
  }
};

}  // namespace korvane::testing
