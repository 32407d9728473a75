// The mods window (服务端 → 模组管理): built with the server's state and the
// activity log, one window at a time.
#pragma once

#include <functional>
#include <memory>

#include "app/context_win.h"
#include "app/mods_window_win.h"

namespace korvane {

// What the mods window needs of the server control, handed in by App.
struct ModsServerSeam {
  std::function<bool()> running;
  // The graceful restart; false when a start or stop is under way.
  std::function<bool()> restartGracefully;
};

class ModsFeature {
 public:
  ModsFeature(const AppContext& context, const AppServices& services, ModsServerSeam server)
      : context_(context), services_(services), server_(std::move(server)) {}

  // Opens the window, or brings the open one forward.
  void OpenWindow();

 private:
  ModsHooks MakeHooks();
  bool ServerRunning() const { return server_.running && server_.running(); }

  const AppContext& context_;
  const AppServices& services_;
  ModsServerSeam server_;
  std::unique_ptr<ModsWindow> window_;
};

}  // namespace korvane
