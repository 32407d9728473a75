#include "update/server_update.h"

#include "common/control_ids.h"
#include "common/file_util.h"
#include "update/update_scripts.h"

namespace korvane {

bool ServerUpdater::SteamCmdReady() {
  const SteamCmdFetchResult result = ensure_();
  if (result.present) return true;
  view_.ShowMessage(SteamCmdMissingMessage(paths_.dataDir, result.error), " Error", kMbIconError);
  return false;
}

void ServerUpdater::AutoUpdateBeforeStart() {
  if (!view_.Checked(ids::kAutoUpdateCheckbox)) return;
  const bool ready = SteamCmdReady();
  // The check needs SteamCMD too; an installed build equal to Steam's needs
  // no update (and no minutes of validation).
  if (ready && buildCheck_ && !buildCheck_().runUpdate) return;
  RunAutoScript(ready);
}

void ServerUpdater::RunAutoUpdate() { RunAutoScript(SteamCmdReady()); }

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
  stopServer_();
  view_.SetText(ids::kServerStatusLabel, kStoppedStatus);
  const bool ready = SteamCmdReady();
  const std::string script = paths_.dataDir + kManualScriptFile;
  const bool written = WriteFileAtomically(script, ManualUpdateScript());
  if (!ready || !written) return;
  shell_.Open(script, "", paths_.dataDir, ShowMode::kNormal);
}

}  // namespace korvane
