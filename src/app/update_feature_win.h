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

  void AutoUpdateBeforeStart() { updater_.AutoUpdateBeforeStart(); }
  void ManualUpdate() { updater_.ManualUpdate(); }

 private:
  SteamCmdFetchResult ObtainSteamCmd();

  const AppContext& context_;
  ServerUpdater updater_;
  bool downloading_ = false;
};

}  // namespace korvane
