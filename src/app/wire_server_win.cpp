// Wiring of server start, stop and watch into the main window.
#include "app/app.h"

namespace korvane {

void App::InitServer() {}
void App::OnStartStop() {}
void App::OnConsoleCheckbox() {}
void App::OnStatusTick() {}
void App::StopServer() {}
bool App::ServerRunning() const { return false; }

}  // namespace korvane
