// The mods window (服务端 → 模组管理): built with the server's state and the
// activity log, one window at a time.
#pragma once

#include <functional>
#include <memory>

#include "app/context_win.h"
#include "app/mods_window_win.h"
#include "app/server_seam_win.h"

namespace korvane {

class ModsFeature {
 public:
  ModsFeature(const AppContext& context, const AppServices& services, ServerSeam server)
      : context_(context), services_(services), server_(std::move(server)) {}

  // Opens the window, or brings the open one forward. While the install of
  // a window closed meanwhile still runs, the same window opens again and
  // shows it running.
  void OpenWindow();
  // A mod install runs (its window open or not): the server's files are
  // being changed, so nothing may start, update or restore meanwhile.
  bool Installing() const { return window_ && window_->Installing(); }
  // Asked before each install (App's gate).
  void SetInstallGate(std::function<bool()> mayInstall) { mayInstall_ = std::move(mayInstall); }
  // Start-up: removes what installs cut short by an earlier end of the
  // panel left behind (logged).
  void SweepLeftovers();

 private:
  ModsHooks MakeHooks();

  const AppContext& context_;
  const AppServices& services_;
  ServerSeam server_;
  std::unique_ptr<ModsWindow> window_;
  std::function<bool()> mayInstall_;
};

}  // namespace korvane
