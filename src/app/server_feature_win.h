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
  // A graceful restart now (see ServerControl::RestartGracefully).
  bool RestartGracefully() { return control_.RestartGracefully(); }
  bool OperationInProgress() const { return control_.OperationInProgress(); }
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
