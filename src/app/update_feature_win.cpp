/*
 * Passes install and update requests to one ServerUpdater, which calls back here when it needs
 * SteamCMD and reports through two log callbacks. The origin of a start becomes attended or
 * unattended both for the update and for the install check. Two flags carry state between calls:
 * one forces the next start's update, the other keeps a second download from beginning during the
 * first.
 */
#include "app/update_feature_win.h"

#include "app/steamcmd_progress_win.h"
#include "common/control_ids.h"
#include "common/tool_settings.h"

namespace korvane {

// The SteamCMD callback captures `this`, so the object has to stay at one address while the
// updater can call it.
UpdateFeature::UpdateFeature(const AppContext& context, ActivityLog& log,
                             std::function<bool()> stopServer)
    : context_(context),
      updater_(context.paths, context.view, context.shell, [this] { return ObtainSteamCmd(); },
               std::move(stopServer)) {
  // Both log callbacks hold `log` by reference; it must outlive the updater.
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
  // Cleared before the run, so the request is spent on one attempt whatever comes of it.
  updateAtNextStart_ = false;
  updater_.RunAutoUpdate(attended);
}

InstallState UpdateFeature::InstallIfMissing(StartOrigin origin) {
  using Step = ServerUpdater::InstallStep;
  switch (updater_.CheckInstall(origin == StartOrigin::kUser ? ServerUpdater::Attended::kUser
                                                            : ServerUpdater::Attended::kUnattended)) {
    case Step::kInstalled: return InstallState::kInstalled;
    case Step::kInstall: return InstallState::kInstall;
    case Step::kNotInstalled: break;
  }
  // A value outside the three cases ends here too and does not count as installed.
  return InstallState::kNotInstalled;
}

void UpdateFeature::ShowIfNotInstalled() {
  if (!ServerInstalled(context_.paths.serverDir)) {
    context_.view.SetText(ids::kServerStatusLabel, kNotInstalledStatus);
  }
}

// Steamcmd.exe in the data directory, downloaded from Valve's manifest
// (address configurable in the tool settings) when it is missing.
SteamCmdFetchResult UpdateFeature::ObtainSteamCmd() {
  if (SteamCmdInPlace(context_.paths.dataDir)) return SteamCmdFetchResult();
  if (downloading_) return Failed<SteamCmdFetchResult>(ErrorCode::kBusy, "SteamCMD 正在下载中");
  const std::string manifestUrl =
      ReadToolSetting(context_.paths, settings::kSteamCmdManifest, kDefaultSteamCmdManifest);
  // While this is set, a further request gets kBusy above.
  downloading_ = true;
  SteamCmdFetchResult result = DownloadSteamCmdWithProgress(
      context_.instance, context_.mainWindow, context_.paths.dataDir, manifestUrl, context_.http);
  // Cleared after a failed result as well, so a later request can try again.
  downloading_ = false;
  return result;
}

}  // namespace korvane
