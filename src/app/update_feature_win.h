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
  void AutoUpdateBeforeStart(StartOrigin origin) {
    updater_.AutoUpdateBeforeStart(origin == StartOrigin::kUser
                                       ? ServerUpdater::Attended::kUser
                                       : ServerUpdater::Attended::kUnattended);
  }
  void ManualUpdate() { updater_.ManualUpdate(); }

 private:
  SteamCmdFetchResult ObtainSteamCmd();

  const AppContext& context_;
  ServerUpdater updater_;
  bool downloading_ = false;
};

}  // namespace korvane
