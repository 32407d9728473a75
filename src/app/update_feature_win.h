// Installing and updating the game server through SteamCMD, which is
// downloaded (with a progress window) when it is missing.
#pragma once

#include <functional>

#include "app/context_win.h"
#include "server/server_control.h"
#include "update/server_update.h"
#include "update/steamcmd_fetch.h"

namespace korvane {

class UpdateFeature {
 public:
  // `stopServer` answers whether the server is stopped and the manual
  // update may go on; unattended failures are written to `log`.
  UpdateFeature(const AppContext& context, ActivityLog& log, std::function<bool()> stopServer);

  // Before a start; a start of a crash or periodic restart never waits for
  // a click (a SteamCMD failure is logged and the start goes on).
  void AutoUpdateBeforeStart(StartOrigin origin);
  // Whether a start with "自动更新服务端" ticked needs the update.
  void SetBuildCheck(ServerUpdater::BuildCheckFn check) { updater_.SetBuildCheck(std::move(check)); }
  // The next start runs the automatic script whatever the box says (a newer
  // build was found while the server ran).
  void UpdateAtNextStart() { updateAtNextStart_ = true; }
  void ManualUpdate(const std::string& warning = std::string()) { updater_.ManualUpdate(warning); }
  // Before a start (and after its update): a person is offered the install
  // of a server that is not there; an automatic start of one is not made.
  InstallState InstallIfMissing(StartOrigin origin);
  // The status line says so while the server is not installed.
  void ShowIfNotInstalled();
  // Steam's build for the check after each update; the note it leaves.
  void SetSteamBuild(ServerUpdater::SteamBuildFn steamBuild) {
    updater_.SetSteamBuild(std::move(steamBuild));
  }
  const std::string& StatusNote() const { return updater_.StatusNote(); }
  unsigned FailuresReported() const { return updater_.FailuresReported(); }
  bool Updating() const { return updater_.Updating(); }

 private:
  SteamCmdFetchResult ObtainSteamCmd();

  const AppContext& context_;
  ServerUpdater updater_;
  bool downloading_ = false;
  bool updateAtNextStart_ = false;
};

}  // namespace korvane
