// Start-up and shut-down of the panel, and the two small handlers of the
// main window that belong to no feature.
#include <windows.h>

#include "app/app.h"
#include "app/startup.h"
#include "app/tool_settings.h"

namespace korvane {

void App::OnCreated() {
  CheckRunLocation(paths.runDir, *view);
  paths = MakeAppPaths(paths.runDir);
  CreateDirectoryChain(paths.dataDir);
  CreateDirectoryChain(paths.serverDir);
  windowTitle = LoadToolSettings(paths, *view);
  InitServer();
  InitUpdate();
  InitWorldSettings();
  InitBackups();
  InitAddress();
}

void App::OnDestroying() { SaveSettings(); }

void App::SaveSettings() { SaveToolSettings(paths, *view, windowTitle); }

void App::ShowServerDirectory() {
  shell->RunCommandLine(ExplorerSelectCommand(paths.serverDir + "PalServer.exe"), "",
                        ShowMode::kNormal, WaitMode::kInputIdle);
}

void App::OpenShopPage() { shell->Open(kShopPageAddress, "", "", ShowMode::kShow); }

}  // namespace korvane
