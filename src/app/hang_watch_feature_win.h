// The hang watchdog in the panel: a look at the running server's API every
// Hang_Check_Seconds on a thread of its own, judged by HangWatch; a hung
// server is ended and goes the crash's way (ServerControl::EndHungServer).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/api_worker_win.h"
#include "app/context_win.h"
#include "watchdog/hang_watch.h"
#include "watchdog/save_watch.h"

namespace korvane {

struct HangWatchServer {
  std::function<bool()> running;
  std::function<bool()> operationInProgress;
  std::function<uint32_t()> serverPid;
  std::function<bool(const std::string& why)> endHung;
  // The graceful restart (Restart_On_Stale_Save).
  std::function<bool(const std::string& why)> restart;
};

class HangWatchFeature {
 public:
  HangWatchFeature(const AppContext& context, const AppServices& services, HangWatchServer server);
  ~HangWatchFeature();

 private:
  class LookTimer;
  void Look();
  void Judge(bool watching, uint32_t server, bool answered);
  // The save watchdog, judged at the same looks (players online or not).
  void JudgeSave(bool watching, bool playersOnline);

  const AppContext& context_;
  const AppServices& services_;
  HangWatchServer server_;
  HangWatch watch_;
  SaveWatch saveWatch_;
  bool restartOnStaleSave_ = false;
  bool lookPending_ = false;
  std::unique_ptr<ApiWorker> worker_;
  std::unique_ptr<LookTimer> timer_;
};

}  // namespace korvane
