// Starting, stopping and watching the game server from the main window.
#pragma once

#include <functional>

#include "app/context_win.h"
#include "platform/process_win.h"
#include "server/server_control.h"

namespace korvane {

class ServerFeature {
 public:
  ServerFeature(const AppContext& context, ServerHooks hooks);

  void StartStop() { control_.StartStopAction(); }
  void OnConsoleCheckbox() { control_.OnConsoleCheckbox(); }
  void OnStatusTick() { control_.OnStatusTick(); }
  void Stop() { control_.StopServer(); }
  bool Running() const;
  bool OperationInProgress() const { return control_.OperationInProgress(); }
  // The graceful restart with its countdown (ServerControl::RestartGracefully).
  bool RestartGracefully(StopReason reason, const std::string& why) {
    return control_.RestartGracefully(reason, why);
  }
  // The game server process the launcher started, 0 when none is found.
  uint32_t GameProcessId() {
    return control_.serverPid() ? processes_.FindServerProcess(control_.serverPid()) : 0;
  }
  // Explorer with PalServer.exe selected.
  void ShowDirectory();

 private:
  const AppContext& context_;
  // The processes' handles live as long as the panel: a started launcher's
  // id then never names another process.
  WinProcessControl processes_;
  ServerControl control_;
};

}  // namespace korvane
