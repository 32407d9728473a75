#include "update/server_update.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/control_ids.h"
#include "common/file_util.h"
#include "common/text.h"
#include "common/tool_settings.h"
#include "update/build_id.h"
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

bool ServerInstalled(const std::string& serverDir) {
  std::error_code ec;
  return std::filesystem::is_regular_file(PathFromUtf8(JoinPath(serverDir, "PalServer.exe")), ec);
}

std::string InstallFailedText(const std::string& reason) {
  return " 游戏服务端未能安装" + (reason.empty() ? std::string() : ": " + reason) +
         " \n SteamCMD 的输出见 PaLWorld_Data\\" + kSteamCmdOutputFile +
         "。请检查网络和磁盘空间后再点 “启动服务端” ";
}

ServerUpdater::InstallStep ServerUpdater::CheckInstall(Attended attended) {
  if (ServerInstalled(paths_.serverDir)) {
    installing_ = false;
    return InstallStep::kInstalled;
  }
  if (installing_) {
    installing_ = false;
    // Without SteamCMD its own box has told the host why and what to do.
    if (SteamCmdInPlace(paths_.dataDir)) {
      view_.ShowMessage(InstallFailedText(statusNote_), " Error", kMbIconError);
    }
    return InstallStep::kNotInstalled;
  }
  if (attended == Attended::kUnattended) {
    if (log_) log_("服务端未安装: 自动启动未进行, 请先点 “启动服务端” 安装");
    return InstallStep::kNotInstalled;
  }
  if (view_.ShowMessage(kInstallQuestion, kInstallQuestionCaption, kMbYesNo | kMbIconQuestion) !=
      kIdYes) {
    return InstallStep::kNotInstalled;
  }
  if (log_) log_("服务端未安装: 通过 SteamCMD 安装后启动");
  installing_ = true;
  return InstallStep::kInstall;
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
  // The install the host asked for runs whatever the box says.
  if (installing_ && !view_.Checked(ids::kAutoUpdateCheckbox)) {
    RunAutoScript(SteamCmdReady(attended));
    return;
  }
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
  RunScriptWithRepair("\"" + script + "\"", "", true);
}

void ServerUpdater::RunScriptWithRepair(const std::string& script, const std::string& workDir,
                                        bool beforeStart) {
  // A SteamCMD that stalls (a download whose network is gone) must not
  // hold the panel, nor leave an unattended restart's server down: the wait
  // is bounded, and the start goes on after it either way.
  const std::string timeoutText = ReadToolSetting(paths_, settings::kUpdateTimeoutMinutes,
                                                  std::to_string(kDefaultUpdateTimeoutMinutes));
  const int64_t timeoutMs = ParseUpdateTimeoutMs(timeoutText);
  const std::string outputPath = paths_.dataDir + kSteamCmdOutputFile;
  const std::string statusBefore = view_.Text(ids::kServerStatusLabel);
  // SteamCMD's own progress lines take the status line while it works.
  const auto showProgress = [&] {
    std::string tail;
    bool partial = false;
    if (!ReadFileTail(outputPath, 4096, &tail, &partial)) return;
    const std::string line = LastSteamCmdLine(tail);
    view_.SetText(ids::kServerStatusLabel,
                  "正在更新游戏服务端 (SteamCMD)" + (line.empty() ? "" : ": " + line));
  };
  updating_ = true;
  const auto now = [this] {
    if (monotonicMs_) return monotonicMs_();
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count());
  };
  // One bound for the whole repair, not one per run: a run that fails late
  // would otherwise hold an unattended restart's server down for the
  // timeout once more with every retry.
  const int64_t deadline = now() + timeoutMs;
  SteamCmdVerdict verdict;
  int retries = 0;
  const std::string manifest = AppManifestPath(paths_.dataDir);
  // The manifest as it was before the first removal: when no retry helps,
  // it goes back, so the installed build stays known to the update checks.
  std::optional<std::string> manifestBefore;
  for (;;) {
    const WaitedRun run =
        shell_.RunAndWaitCaptured(script, workDir, std::max<int64_t>(deadline - now(), 1),
                                  outputPath, showProgress);
    std::string output;
    (void)ReadWholeFile(outputPath, &output);
    verdict = JudgeSteamCmdRun(run, output);
    if (!ShouldRetrySteamCmd(verdict, retries) || deadline - now() <= 0) break;
    ++retries;
    // A manifest stuck half way through an earlier update fails every run
    // at once (state 0x6); without it SteamCMD checks the files afresh.
    if (!manifestBefore) {
      std::string bytes;
      if (ReadWholeFile(manifest, &bytes)) manifestBefore = std::move(bytes);
    }
    std::error_code ec;
    std::filesystem::remove(PathFromUtf8(manifest), ec);
    if (log_) {
      log_("SteamCMD 更新失败 (" + verdict.reason + "): " +
           (ec ? "无法删除 steamapps\\appmanifest_2394010.acf (" + ec.message() + ")"
               : "已删除 steamapps\\appmanifest_2394010.acf") +
           ", 第 " + std::to_string(retries) + "/" + std::to_string(kSteamCmdRetries) + " 次重试");
    }
  }
  if (verdict.kind != SteamCmdVerdict::Kind::kSucceeded && manifestBefore) {
    std::error_code ec;
    if (!std::filesystem::exists(PathFromUtf8(manifest), ec) && !ec &&
        WriteFileAtomically(manifest, *manifestBefore) && log_) {
      log_("SteamCMD 未能修复: 已放回原来的 steamapps\\appmanifest_2394010.acf");
    }
  }
  updating_ = false;
  view_.SetText(ids::kServerStatusLabel, statusBefore);

  using Kind = SteamCmdVerdict::Kind;
  const std::string after = beforeStart ? ", 服务端照常启动" : "";
  switch (verdict.kind) {
    case Kind::kSucceeded:
      if (retries > 0 && log_) {
        log_("SteamCMD 更新成功 (重试 " + std::to_string(retries) + " 次后)");
      }
      CheckBuildAfterUpdate();
      break;
    case Kind::kFailed:
      Note("SteamCMD 更新失败" +
           (retries > 0 ? " (已重试 " + std::to_string(retries) + " 次)" : std::string()) + ": " +
           verdict.reason + after + ". SteamCMD 的输出见 PaLWorld_Data\\" + kSteamCmdOutputFile);
      break;
    case Kind::kTimedOut: {
      char minutes[32];
      std::snprintf(minutes, sizeof minutes, "%g", static_cast<double>(timeoutMs) / 60000);
      Note(std::string(beforeStart ? "自动更新" : "手动更新") +
           (retries > 0 ? "及其修复重试共" : "") + "超过 " + minutes +
           " 分钟 (Update_Timeout_Minutes) 仍未结束: 已结束更新脚本和 SteamCMD" + after);
      break;
    }
    case Kind::kClosing:
    case Kind::kNotStarted:
      break;
  }
}

void ServerUpdater::CheckBuildAfterUpdate() {
  const std::optional<std::string> steam = steamBuild_ ? steamBuild_() : std::nullopt;
  const std::optional<std::string> installed = InstalledBuildId(paths_.dataDir);
  const BuildAfterUpdate compared = CompareBuildAfterUpdate(installed, steam);
  if (!compared.text.empty()) {
    Note(compared.text);
    return;
  }
  statusNote_.clear();
  if (compared.kind == BuildAfterUpdate::Kind::kCurrent && log_) {
    log_("更新完成: 已安装的服务端 build " + *installed + " 与 Steam 上的相同");
  }
}

// A failure or a build left behind: in the log (for the host's attention)
// and on the status line, where it stays while the server runs.
void ServerUpdater::Note(const std::string& text) {
  statusNote_ = text;
  ++failuresReported_;
  if (failureLog_) failureLog_(text);
  view_.SetText(ids::kServerStatusLabel, text);
}

void ServerUpdater::ManualUpdate(const std::string& warning) {
  if (updating_) return;  // the window answers while a script runs: no second one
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
  // Waited for, as the automatic one, so that a failed update is repaired
  // and the build checked; the window answers meanwhile and shows
  // SteamCMD's progress on the status line.
  RunScriptWithRepair("\"" + script + "\"", paths_.dataDir, false);
}

}  // namespace korvane
