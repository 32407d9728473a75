// Starting, stopping and watching the game server from the main window.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "app/context_win.h"
#include "platform/process_win.h"
#include "server/server_control.h"
#include "watchdog/keep_awake.h"

namespace korvane {

class ServerFeature {
 public:
  ServerFeature(const AppContext& context, ServerHooks hooks);

  void StartStop() {
    control_.StartStopAction();
    NoteStateForCopies();
  }
  void OnConsoleCheckbox() { control_.OnConsoleCheckbox(); }
  void OnStatusTick() {
    control_.OnStatusTick();
    NoteStateForCopies();
  }
  // The graceful stop for another feature's action (an update, a restore):
  // that action goes on only on kStopped.
  [[nodiscard]] StopResult Stop(StopReason reason) {
    const StopResult result = control_.StopServer(reason);
    NoteStateForCopies();
    return result;
  }
  // A start nobody clicked (after the panel's start-up): nothing on its way
  // waits for a click.
  void StartAutomatic() {
    control_.StartStopAction(StartOrigin::kAutomatic);
    NoteStateForCopies();
  }
  bool Running() const;
  bool OperationInProgress() const { return control_.OperationInProgress(); }
  ServerOperation Operation() const { return control_.Operation(); }
  std::optional<LocalTime> StartedAt() const { return control_.StartedAt(); }
  // Before a backup copy of the running server: a save, then the wait for
  // the world's Level.sav to be rewritten (nothing when it is not running).
  // Called on the backup worker's thread too; `cancel` (may be null) ends
  // its wait when the point is cancelled.
  SaveBeforeCopy SaveWorldBeforeBackup(const std::atomic<bool>* cancel = nullptr);
  // The graceful restart with its countdown (ServerControl::RestartGracefully).
  bool RestartGracefully(StopReason reason, const std::string& why) {
    return control_.RestartGracefully(reason, why);
  }
  // The game server process the launcher started, 0 when none is found.
  uint32_t GameProcessId() {
    return control_.serverPid() ? processes_.FindServerProcess(control_.serverPid()) : 0;
  }
  // Whether the server's files may be written as for a stopped server.
  bool StoppedForFiles() { return control_.StoppedForFiles(); }
  // A server left running in this folder by an earlier run is taken back.
  bool AdoptLeftServer() {
    const bool adopted = control_.AdoptLeftServer();
    NoteStateForCopies();
    return adopted;
  }
  // Crashes in a row have stopped the automatic restarts.
  bool CrashLoopStopped() const { return control_.CrashLoopStopped(); }
  // The hang watchdog's forced end of a silent server, then the crash's way.
  bool EndHung(const std::string& why) {
    const bool ended = control_.EndHungServer(why);
    NoteStateForCopies();
    return ended;
  }
  uint32_t ServerPid() const { return control_.serverPid(); }
  // The API settings and password of the running server as it started.
  ServerApiTarget ApiTarget() const { return control_.ApiTarget(); }
  // The last crash's one-click remedy, taken (kNone when there is none).
  CrashRemedy TakeCrashRemedy() { return control_.TakeCrashRemedy(); }
  // Explorer with PalServer.exe selected.
  void ShowDirectory();

 private:
  const AppContext& context_;
  // The processes' handles live as long as the panel: a started launcher's
  // id then never names another process.
  WinProcessControl processes_;
  ServerControl control_;
  // The window's thread: the one whose waits keep the windows answering.
  const unsigned long windowThread_;

  // What a copy on the backup worker's thread needs to know of the window,
  // noted on the window's thread after each action and tick. The worker
  // must not read the controls itself: a cross-thread WM_GETTEXT waits for
  // the window's thread, and at exit that thread is waiting for the worker.
  void NoteStateForCopies();
  // Keep_Awake: the system stays awake while a server runs (updated with
  // the state noted above).
  KeepAwake keepAwake_;
  bool keepAwakeSetting_ = true;
  std::mutex forCopiesMutex_;
  bool runningForCopies_ = false;
  ServerApiTarget apiForCopies_;
};

}  // namespace korvane
