// Wiring of server start, stop and watch into the main window.
#include <memory>

#include "app/app.h"
#include "common/control_ids.h"
#include "platform/process_win.h"
#include "server/server_control.h"

namespace korvane {

struct ServerWiring {
  // The processes' handles live as long as the panel: a started launcher's
  // id then never names another process.
  WinProcessControl processes;
  std::unique_ptr<ServerControl> control;
};

void App::InitServer() {
  server = std::make_shared<ServerWiring>();
  ServerHooks hooks;
  hooks.saveSettings = [this] { SaveSettings(); };
  hooks.autoUpdate = [this] { AutoUpdateBeforeStart(); };
  server->control =
      std::make_unique<ServerControl>(*view, server->processes, *clock, paths.serverDir, hooks);
}

void App::OnStartStop() {
  if (server) server->control->StartStopAction();
}

void App::OnConsoleCheckbox() {
  if (server) server->control->OnConsoleCheckbox();
}

void App::OnStatusTick() {
  if (server) server->control->OnStatusTick();
}

void App::StopServer() {
  if (server) server->control->StopServer();
}

bool App::ServerRunning() const {
  return view && view->Text(ids::按钮_启动服务端) != kCaptionStart;
}

}  // namespace korvane
