// Installing and updating the dedicated server with SteamCMD: the
// automatic update run before every start, and the manual update of the
// label "更新游戏官方服务端".
#pragma once

#include <functional>
#include <string>

#include "common/app_paths.h"
#include "common/main_view.h"
#include "platform/shell.h"
#include "update/build_id.h"
#include "update/steamcmd_fetch.h"

namespace korvane {

constexpr char kManualUpdateQuestion[] = " 现在开始更新游戏服务端.会终止现在的运行? ";

class ServerUpdater {
 public:
  // Makes sure Steamcmd.exe is in the data directory (EnsureSteamCmd with
  // the configured manifest, progress shown by the caller's window).
  using EnsureFn = std::function<SteamCmdFetchResult()>;
  using StopFn = std::function<void()>;

  ServerUpdater(const AppPaths& paths, MainView& view, Shell& shell, EnsureFn ensure,
                StopFn stopServer)
      : paths_(paths), view_(view), shell_(shell), ensure_(std::move(ensure)),
        stopServer_(std::move(stopServer)) {}

  // Asked before the automatic update, once SteamCMD is in place: whether
  // the installed build needs it (CheckBuild with the settings, logging what
  // it found). Without one, every start updates.
  using BuildCheckFn = std::function<UpdateDecision()>;
  void SetBuildCheck(BuildCheckFn check) { buildCheck_ = std::move(check); }

  // Before a start, when "自动更新服务端" is ticked: SteamCMD, then the
  // automatic script, run and waited for, unless the build check says the
  // installed build is Steam's. Returns at once when unticked.
  void AutoUpdateBeforeStart();
  // The automatic script, run and waited for, whatever the checkbox and the
  // build check say: a newer build found while the server ran.
  void RunAutoUpdate();
  // The label: asks, stops the server, writes the manual script and opens
  // it in its own console without waiting.
  void ManualUpdate();

 private:
  // True when Steamcmd.exe is in place; otherwise tells the user why not
  // and how to place it by hand.
  bool SteamCmdReady();
  // Writes and runs the automatic script once SteamCMD is `ready`.
  void RunAutoScript(bool ready);

  const AppPaths& paths_;
  MainView& view_;
  Shell& shell_;
  EnsureFn ensure_;
  StopFn stopServer_;
  BuildCheckFn buildCheck_;
};

}  // namespace korvane
