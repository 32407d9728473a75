// Wiring of the SteamCMD install and update into the main window.
#include <memory>

#include "app/app.h"
#include "app/steamcmd_progress_win.h"
#include "app/tool_settings.h"
#include "update/server_update.h"
#include "update/steamcmd_fetch.h"

namespace korvane {

struct UpdateWiring {
  std::unique_ptr<ServerUpdater> updater;
  bool downloading = false;
};

namespace {

// Steamcmd.exe in the data directory, downloaded from Valve's manifest
// (address configurable in the tool settings) when it is missing.
SteamCmdFetchResult ObtainSteamCmd(App& app) {
  if (SteamCmdInPlace(app.paths.dataDir)) return SteamCmdFetchResult{true, false, ""};
  if (app.update->downloading) return SteamCmdFetchResult{false, false, "SteamCMD 正在下载中"};
  if (!app.http) return SteamCmdFetchResult{false, false, "没有可用的网络连接"};
  const std::string manifestUrl = ReadToolSetting(app.paths, kSectionProgram,
                                                  kSteamCmdManifestKey, kDefaultSteamCmdManifest);
  app.update->downloading = true;
  SteamCmdFetchResult result = DownloadSteamCmdWithProgress(
      app.instance, app.mainWindow, app.paths.dataDir, manifestUrl, *app.http);
  app.update->downloading = false;
  return result;
}

}  // namespace

void App::InitUpdate() {
  update = std::make_shared<UpdateWiring>();
  update->updater = std::make_unique<ServerUpdater>(
      paths, *view, *shell, [this] { return ObtainSteamCmd(*this); }, [this] { StopServer(); });
}

void App::AutoUpdateBeforeStart() {
  if (update && update->updater) update->updater->AutoUpdateBeforeStart();
}

void App::OnManualUpdate() {
  if (update && update->updater) update->updater->ManualUpdate();
}

}  // namespace korvane
