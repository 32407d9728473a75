#include "update/server_update.h"

#include "common/control_ids.h"
#include "common/file_util.h"
#include "update/update_scripts.h"

namespace korvane {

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
  shell_.RunCommandLine("\"" + script + "\"", "", ShowMode::kNormal, WaitMode::kExit);
}

void ServerUpdater::ManualUpdate() {
  if (view_.ShowMessage(kManualUpdateQuestion, " Quiz", kMbYesNo | kMbIconQuestion) != kIdYes) {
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
