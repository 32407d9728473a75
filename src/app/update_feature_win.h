// Installing and updating the game server through SteamCMD, which is
// downloaded (with a progress window) when it is missing.
#pragma once

#include <functional>

#include "app/context_win.h"
#include "update/server_update.h"
#include "update/steamcmd_fetch.h"

namespace korvane {

class UpdateFeature {
 public:
  UpdateFeature(const AppContext& context, std::function<void()> stopServer);

  void AutoUpdateBeforeStart();
  // Whether a start with "自动更新服务端" ticked needs the update.
  void SetBuildCheck(ServerUpdater::BuildCheckFn check) { updater_.SetBuildCheck(std::move(check)); }
  // The next start runs the automatic script whatever the box says (a newer
  // build was found while the server ran).
  void UpdateAtNextStart() { updateAtNextStart_ = true; }
  void ManualUpdate() { updater_.ManualUpdate(); }

 private:
  SteamCmdFetchResult ObtainSteamCmd();

  const AppContext& context_;
  ServerUpdater updater_;
  bool downloading_ = false;
  bool updateAtNextStart_ = false;
};

}  // namespace korvane
