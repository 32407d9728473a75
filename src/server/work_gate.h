// One change to the server's files at a time, and no server start in the
// middle of one. A restore swaps the save folder (a server started then
// loads the old world, and its next autosave undoes the restore without a
// word), an update rewrites the server's files under SteamCMD, and a mod
// install writes into the folders the game loads. Every way to start the
// server (the button, the tray, the menu, schedules and timed restarts,
// the automatic and crash restarts, taking back a server left running),
// every update and every restore asks this gate first.
#pragma once

#include <functional>
#include <string>

#include "common/main_view.h"

namespace korvane {

class ActivityLog;

enum class ServerWork { kStart, kUpdate, kRestore, kModInstall };

// What runs now, read at the moment of asking.
struct RunningWork {
  bool restoring = false;
  bool updating = false;
  bool installingMod = false;
};

// Why `wanted` has to wait while `running` runs (as shown to the host);
// empty when it may go ahead.
std::string WorkRefusal(ServerWork wanted, const RunningWork& running);

constexpr char kWorkRefusedCaption[] = " Info";

class WorkGate {
 public:
  WorkGate(MainView& view, ActivityLog& log, std::function<RunningWork()> running)
      : view_(view), log_(log), running_(std::move(running)) {}

  // True when `wanted` may go ahead now. Otherwise the reason goes to the
  // activity log and, when a person waits for the answer (`attended`: a
  // click, the tray, the menu), into a box as well. An automatic start
  // refused (a crash restart during a mod install) waits for the work to
  // end; whatever a person asks for next replaces it.
  bool Allows(ServerWork wanted, bool attended);
  // True once when an automatic start waited and nothing runs any more:
  // the caller starts the server then (the status ticks of a stopped
  // server no longer run).
  bool TakeWaitingStart();
  // Nothing runs that a start would have to wait for.
  bool Free() const { return WorkRefusal(ServerWork::kStart, running_()).empty(); }

 private:
  MainView& view_;
  ActivityLog& log_;
  std::function<RunningWork()> running_;
  bool startWaits_ = false;
};

}  // namespace korvane
