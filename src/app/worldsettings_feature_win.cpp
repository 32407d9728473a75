#include "app/worldsettings_feature_win.h"

#include <cstdio>

#include "app/server_api_access_win.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

void WorldSettingsFeature::OpenEditor() {
  EnsureWorldSettingsFile(context_.paths.serverDir);
  // One editor at a time: two would each save their own copy over the other.
  if (editor_ && editor_->IsOpen()) {
    editor_->BringToFront();
    return;
  }
  editor_ = std::make_unique<WorldSettingsWindow>(context_.paths.serverDir, MakeHooks());
  editor_->Open(context_.instance, context_.mainWindow);
}

WorldSettingsHooks WorldSettingsFeature::MakeHooks() {
  WorldSettingsHooks hooks;
  hooks.dataDir = context_.paths.dataDir;
  hooks.serverRunning = [this] { return ServerRunning(); };
  hooks.runningSettings = [this](std::vector<RunningSetting>* out) {
    return ReadRunningSettings(out);
  };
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

// GET settings of the running server, when it runs and its API is on; the
// session logs a failed request.
bool WorldSettingsFeature::ReadRunningSettings(std::vector<RunningSetting>* out) {
  if (!ServerRunning()) return false;
  std::unique_ptr<ApiSession> session = services_.api.OpenSession();
  if (!session || !session->usable()) return false;
  return session->Call("settings", [out](ServerApi& api) { return api.Settings(*out); }).ok();
}

void WorldSettingsFeature::ShowFile() {
  EnsureWorldSettingsFile(context_.paths.serverDir);
  context_.shell.RunCommandLine(ExplorerSelectCommand(WorldSettingsPath(context_.paths.serverDir)),
                                "", ShowMode::kNormal, WaitMode::kInputIdle);
}

}  // namespace korvane
