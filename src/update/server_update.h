// Installing and updating the dedicated server with SteamCMD: the
// automatic update run before every start, and the manual update of the
// label "更新游戏官方服务端".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/app_paths.h"
#include "common/main_view.h"
#include "platform/shell.h"
#include "update/build_id.h"
#include "update/steamcmd_fetch.h"
#include "update/steamcmd_outcome.h"

namespace korvane {

constexpr char kManualUpdateQuestion[] = " 现在开始更新游戏服务端.会终止现在的运行? ";

// The server folder holds the game's launcher.
bool ServerInstalled(const std::string& serverDir);
// The status line while the server is not installed.
constexpr char kNotInstalledStatus[] = "服务端未安装 - 点 “启动服务端” 即可通过 SteamCMD 下载安装";
// A person's start finds no server: the install is offered instead.
constexpr char kInstallQuestion[] =
    " 游戏服务端尚未安装。\n\n 是否现在通过 SteamCMD 下载安装？(需要约 10 GB 磁盘空间，"
    "视网络情况需要几分钟到几十分钟；安装完成后服务端随即启动) ";
constexpr char kInstallQuestionCaption[] = " Quiz";
// SteamCMD ran but the server is still not there.
std::string InstallFailedText(const std::string& reason);

// Update_Timeout_Minutes: a positive number of minutes (fractions allowed,
// at most a day); anything else gives the default of 30. In milliseconds.
constexpr int kDefaultUpdateTimeoutMinutes = 30;
int64_t ParseUpdateTimeoutMs(const std::string& text);

// What the update script printed last time (SteamCMD's output), in dataDir.
constexpr char kSteamCmdOutputFile[] = "SteamCMD_Output.txt";

class ServerUpdater {
 public:
  // Makes sure Steamcmd.exe is in the data directory (EnsureSteamCmd with
  // the configured manifest, progress shown by the caller's window).
  using EnsureFn = std::function<SteamCmdFetchResult()>;
  // Stops the server; true when it is stopped and the update may go on
  // (false: the program is closing, or a start or stop is under way).
  using StopFn = std::function<bool()>;
  // One line for the activity log.
  using LogFn = std::function<void(const std::string&)>;

  ServerUpdater(const AppPaths& paths, MainView& view, Shell& shell, EnsureFn ensure,
                StopFn stopServer)
      : paths_(paths), view_(view), shell_(shell), ensure_(std::move(ensure)),
        stopServer_(std::move(stopServer)) {}

  // Asked before the automatic update, once SteamCMD is in place: whether
  // the installed build needs it (CheckBuild with the settings, logging what
  // it found). Without one, every start updates.
  using BuildCheckFn = std::function<UpdateDecision()>;
  void SetBuildCheck(BuildCheckFn check) { buildCheck_ = std::move(check); }
  // Where an unattended update tells why it could not run.
  void SetLog(LogFn log) { log_ = std::move(log); }
  // Where an update that did not take is reported for the host's attention
  // (a balloon and the webhook besides the log).
  void SetFailureLog(LogFn log) { failureLog_ = std::move(log); }

  // Milliseconds of a clock that only goes forward (the steady clock when
  // not set): what bounds the whole repair of one update.
  using MonotonicFn = std::function<int64_t()>;
  void SetMonotonicClock(MonotonicFn now) { monotonicMs_ = std::move(now); }

  // Steam's current build as last learnt (the build check before a start,
  // the periodic update check); nullopt when not known.
  using SteamBuildFn = std::function<std::optional<std::string>()>;
  void SetSteamBuild(SteamBuildFn steamBuild) { steamBuild_ = std::move(steamBuild); }
  // Why the last update did not bring Steam's build (for the status line
  // while the server runs); empty after one that did.
  const std::string& StatusNote() const { return statusNote_; }
  // How many failures have been reported so far: whoever started an update
  // can tell whether its run has already said why it did not take.
  unsigned FailuresReported() const { return failuresReported_; }
  // A script runs and is waited for (the window still answers meanwhile).
  bool Updating() const { return updating_; }

  // Who is waiting for the start the update comes before: a user, who is
  // told with a box when SteamCMD cannot be had, or nobody (a crash or
  // periodic restart), where a box would hold the server down until someone
  // clicks it: the failure is logged and the start goes on.
  enum class Attended { kUser, kUnattended };

  // Before a start, when "自动更新服务端" is ticked: SteamCMD, then the
  // automatic script, run and waited for, unless the build check says the
  // installed build is Steam's. Returns at once when unticked.
  void AutoUpdateBeforeStart(Attended attended = Attended::kUser);
  // The automatic script, run and waited for, whatever the checkbox and the
  // build check say: a newer build found while the server ran.
  void RunAutoUpdate(Attended attended = Attended::kUnattended);
  // The label: asks, stops the server, and only once it is stopped writes
  // the manual script and opens it in its own console without waiting.
  // `warning` is added to the question (mods that may break).
  void ManualUpdate(const std::string& warning = std::string());
  // Asked by a start before its update and again after it. A server that
  // is there: kInstalled. One that is not: a person is asked whether to
  // install it now (kInstall: the update before this start then runs
  // whatever the checkbox says, and installs it); an unattended start is not
  // made (kNotInstalled, logged). Asked again after such an install that
  // brought no server: the host is told why in one box (none more when
  // SteamCMD's own box has said it) and the start ends (kNotInstalled).
  enum class InstallStep { kInstalled, kInstall, kNotInstalled };
  InstallStep CheckInstall(Attended attended);

 private:
  // True when Steamcmd.exe is in place; otherwise tells the user why not
  // and how to place it by hand.
  bool SteamCmdReady(Attended attended = Attended::kUser);
  // Writes and runs the automatic script once SteamCMD is `ready`.
  void RunAutoScript(bool ready);
  // Runs `script` to its end with SteamCMD's output captured; a failed
  // update is repaired (the app manifest removed) and run again, up to
  // kSteamCmdRetries times. The runs together are bounded by
  // Update_Timeout_Minutes: a retry gets what is left. Then the installed
  // build is held against Steam's. Each step is logged.
  void RunScriptWithRepair(const std::string& script, const std::string& workDir,
                           bool beforeStart);
  // The installed build against Steam's, after an update that took.
  void CheckBuildAfterUpdate();
  void Note(const std::string& text);

  const AppPaths& paths_;
  MainView& view_;
  Shell& shell_;
  EnsureFn ensure_;
  StopFn stopServer_;
  BuildCheckFn buildCheck_;
  LogFn log_;
  LogFn failureLog_;
  SteamBuildFn steamBuild_;
  MonotonicFn monotonicMs_;
  std::string statusNote_;
  unsigned failuresReported_ = 0;
  bool updating_ = false;
  bool installing_ = false;  // the host said yes to the install of this start
};

}  // namespace korvane
