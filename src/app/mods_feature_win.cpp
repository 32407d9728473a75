#include "app/mods_feature_win.h"

#include <cstdio>

#include "app/server_api_access_win.h"
#include "common/app_paths.h"

namespace korvane {

void ModsFeature::OpenWindow() {
  if (window_ && window_->IsOpen()) {
    window_->BringToFront();
    return;
  }
  // The last window (closed) goes only once no handler of it runs.
  if (window_ && window_->busy()) return;
  const std::string modsDir = JoinPath(context_.paths.serverDir, "Mods\\");
  window_ = std::make_unique<ModsWindow>(MakeHooks(), [this, modsDir] {
    CreateDirectoryChain(modsDir);
    context_.shell.RunCommandLine("explorer.exe \"" + modsDir + "\"", "", ShowMode::kNormal,
                                  WaitMode::kInputIdle);
  });
  window_->Create(context_.instance, context_.mainWindow);
}

ModsHooks ModsFeature::MakeHooks() {
  ModsHooks hooks;
  hooks.serverDir = context_.paths.serverDir;
  hooks.dataDir = context_.paths.dataDir;
  hooks.serverRunning = [this] { return ServerRunning(); };
  // As the world-settings editor offers it: only while running with the API on.
  hooks.restartAvailable = [this] {
    return ServerRunning() && server_.restartGracefully && services_.api.Settings().enabled;
  };
  hooks.restartGracefully = [this] {
    if (!server_.restartGracefully()) {
      services_.log.Write(log_kind::kRestart, "立即重启未执行: 服务端正在启动或停止");
    }
  };
  hooks.log = [this](const std::string& kind, const std::string& text) {
    services_.log.Write(kind, text);
  };
  hooks.stamp = [this] {
    const LocalTime t = context_.clock.Now();
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour,
             t.minute, t.second);
    return std::string(text);
  };
  return hooks;
}

}  // namespace korvane
