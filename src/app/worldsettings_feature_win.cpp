#include "app/worldsettings_feature_win.h"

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
  hooks.runningSettings = [this](std::vector<RunningSetting>* out) {
    return ReadRunningSettings(out);
  };
  AddServerHooks(hooks, server_, context_, services_);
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
