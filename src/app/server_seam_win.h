// What a window that changes files the server reads (the world settings,
// the mods) needs of the server control, and the hooks such windows share.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "app/context_win.h"
#include "app/server_api_access_win.h"

namespace korvane {

// Handed in by App.
struct ServerSeam {
  std::function<bool()> running;
  // The graceful restart (countdown, save, shutdown, start); false when a
  // start or stop is under way or the server does not run.
  std::function<bool()> restartGracefully;

  bool Running() const { return running && running(); }
};

// Whether the server runs; a graceful restart offered only while it runs
// with the API on, and logged when it cannot run; the activity log; a
// folder stamp of the local time. The seam, the context and the services
// outlive the window the hooks are given to.
template <typename Hooks>
void AddServerHooks(Hooks& hooks, const ServerSeam& server, const AppContext& context,
                    const AppServices& services) {
  hooks.serverRunning = [&server] { return server.Running(); };
  hooks.restartAvailable = [&server, &services] {
    return server.Running() && server.restartGracefully && services.api.Settings().enabled;
  };
  hooks.restartGracefully = [&server, &services] {
    if (!server.restartGracefully()) {
      services.log.Write(log_kind::kRestart, "立即重启未执行: 服务端正在启动或停止");
    }
  };
  hooks.log = [&services](const std::string& kind, const std::string& text) {
    services.log.Write(kind, text);
  };
  hooks.stamp = [&context] {
    const LocalTime t = context.clock.Now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return std::string(text);
  };
}

}  // namespace korvane
