/*
 * Ties the server updater to the activity log and to the SteamCMD download. The updater gets
 * ObtainSteamCmd as a callback, and its run and failure lines are logged under separate kinds. A
 * one-shot flag picks which of the updater's two automatic entry points a start uses.
 */
#include "app/update_feature_win.h"

#include "app/steamcmd_progress_win.h"
#include "common/tool_settings.h"

namespace korvane {

// The callbacks hold `this` and `log` by reference, so this object must not move and the log must
// outlive it.
UpdateFeature::UpdateFeature(const AppContext& context, ActivityLog& log,
                             std::function<bool()> stopServer)
    : context_(context),
      updater_(context.paths, context.view, context.shell, [this] { return ObtainSteamCmd(); },
               std::move(stopServer)) {
  updater_.SetLog([&log](const std::string& line) { log.Write(log_kind::kUpdateRun, line); });
  updater_.SetFailureLog(
      [&log](const std::string& line) { log.Write(log_kind::kUpdateFailed, line); });
}

void UpdateFeature::AutoUpdateBeforeStart(StartOrigin origin) {
  const auto attended = origin == StartOrigin::kUser ? ServerUpdater::Attended::kUser
                                                     : ServerUpdater::Attended::kUnattended;
  if (!updateAtNextStart_) {
    updater_.AutoUpdateBeforeStart(attended);
    return;
  }
  // Cleared before the run, so one request forces one update even if that run fails.
  updateAtNextStart_ = false;
  updater_.RunAutoUpdate(attended);
}

// Steamcmd.exe in the data directory, downloaded from Valve's manifest
// (address configurable in the tool settings) when it is missing.
SteamCmdFetchResult UpdateFeature::ObtainSteamCmd() {
  if (SteamCmdInPlace(context_.paths.dataDir)) return SteamCmdFetchResult();
  if (downloading_) return Failed<SteamCmdFetchResult>(ErrorCode::kBusy, "SteamCMD 正在下载中");
  const std::string manifestUrl =
      ReadToolSetting(context_.paths, settings::kSteamCmdManifest, kDefaultSteamCmdManifest);
  // Held across the download, so a call arriving meanwhile gets kBusy instead of starting a second
  // one.
  downloading_ = true;
  SteamCmdFetchResult result = DownloadSteamCmdWithProgress(
      context_.instance, context_.mainWindow, context_.paths.dataDir, manifestUrl, context_.http);
  downloading_ = false;
  return result;
}

}  // namespace korvane
