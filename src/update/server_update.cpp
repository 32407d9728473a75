#include "update/server_update.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/control_ids.h"
#include "common/file_util.h"
#include "common/text.h"
#include "common/tool_settings.h"
#include "update/update_scripts.h"

namespace korvane {

int64_t ParseUpdateTimeoutMs(const std::string& text) {
  const std::string t = TrimBlanks(text);
  char* end = nullptr;
  const double minutes = t.empty() ? 0 : std::strtod(t.c_str(), &end);
  if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(minutes) || minutes <= 0 ||
      minutes > 24 * 60) {
    return int64_t{kDefaultUpdateTimeoutMinutes} * 60000;
  }
  return static_cast<int64_t>(std::llround(minutes * 60000));
}

bool ServerUpdater::SteamCmdReady(Attended attended) {
  const SteamCmdFetchResult result = ensure_();
  if (result.ok()) return true;
  const std::string message = SteamCmdMissingMessage(paths_.dataDir, result.detail);
  if (attended == Attended::kUser) {
    view_.ShowMessage(message, " Error", kMbIconError);
  } else if (log_) {
    log_("自动更新跳过, 服务端照常启动: " + message);
  }
  return false;
}

void ServerUpdater::AutoUpdateBeforeStart(Attended attended) {
  if (!view_.Checked(ids::kAutoUpdateCheckbox)) return;
  const bool ready = SteamCmdReady(attended);
  // The check needs SteamCMD too; an installed build equal to Steam's needs
  // no update (and no minutes of validation).
  if (ready && buildCheck_ && !buildCheck_().runUpdate) return;
  RunAutoScript(ready);
}

void ServerUpdater::RunAutoUpdate(Attended attended) { RunAutoScript(SteamCmdReady(attended)); }

void ServerUpdater::RunAutoScript(bool ready) {
  const std::string script = paths_.dataDir + kAutoScriptFile;
  const bool written = WriteFileAtomically(script, AutoUpdateScript());
  // Without SteamCMD the script cannot work; the start goes on regardless.
  if (!ready || !written) return;
  // Quoted: unquoted, a run directory with blanks would let the system try
  // its leading words as programs of their own. No working directory: the
  // script changes from ours (the run directory) into the data directory.
  // A SteamCMD that stalls (a download whose network is gone) must not
  // hold the panel, nor leave an unattended restart's server down: the wait
  // is bounded, and the start goes on after it either way.
  const std::string timeoutText = ReadToolSetting(paths_, settings::kUpdateTimeoutMinutes,
                                                  std::to_string(kDefaultUpdateTimeoutMinutes));
  const int64_t timeoutMs = ParseUpdateTimeoutMs(timeoutText);
  const WaitedRun run =
      shell_.RunAndWait("\"" + script + "\"", "", ShowMode::kNormal, timeoutMs);
  if (run.timedOut && failureLog_) {
    char minutes[32];
    std::snprintf(minutes, sizeof minutes, "%g", static_cast<double>(timeoutMs) / 60000);
    failureLog_(std::string("自动更新超过 ") + minutes +
                " 分钟 (Update_Timeout_Minutes) 仍未结束: 已结束更新脚本和 SteamCMD, 服务端照常启动");
  }
}

void ServerUpdater::ManualUpdate(const std::string& warning) {
  if (view_.ShowMessage(kManualUpdateQuestion + warning, " Quiz", kMbYesNo | kMbIconQuestion) !=
      kIdYes) {
    return;
  }
  // A stop that did not finish (the program is closing, or another start or
  // stop runs) leaves nothing to update after: no script, no SteamCMD.
  if (!stopServer_()) return;
  view_.SetText(ids::kServerStatusLabel, kStoppedStatus);
  const bool ready = SteamCmdReady();
  const std::string script = paths_.dataDir + kManualScriptFile;
  const bool written = WriteFileAtomically(script, ManualUpdateScript());
  if (!ready || !written) return;
  shell_.Open(script, "", paths_.dataDir, ShowMode::kNormal);
}

}  // namespace korvane
