/*
 * Moves values between the main window's boxes, PalWorldSettings.ini and the running server. The
 * editor reaches the boxes and the server's API through the callbacks MakeHooks gives it. Before a
 * start, WriteLaunchValues puts the same boxes' values into the file, and its result decides
 * whether the start goes on.
 */
#include "app/worldsettings_feature_win.h"

#include "app/server_api_access_win.h"
#include "common/control_ids.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

void WorldSettingsFeature::OpenEditor() {
  EnsureWorldSettingsFile(context_.paths.serverDir);
  // One editor at a time: two would each save their own copy over the other.
  if (editor_ && editor_->IsOpen()) {
    editor_->BringToFront();
    return;
  }
  // The new window object is built before the assignment frees the closed one.
  editor_ = std::make_unique<WorldSettingsWindow>(context_.paths.serverDir, MakeHooks());
  editor_->Open(context_.instance, context_.mainWindow);
}

WorldSettingsHooks WorldSettingsFeature::MakeHooks() {
  WorldSettingsHooks hooks;
  hooks.dataDir = context_.paths.dataDir;
  // These callbacks capture `this`. The editor is the last member declared, so it is destroyed
  // before the members they use.
  hooks.launchValues = [this] { return MainWindowValues(); };
  hooks.runningSettings = [this](std::vector<RunningSetting>* out) {
    return ReadRunningSettings(out);
  };
  AddServerHooks(hooks, server_, context_, services_);
  return hooks;
}

// GET settings of the running server, when it runs and its API is on; the
// session logs a failed request.
bool WorldSettingsFeature::ReadRunningSettings(std::vector<RunningSetting>* out) {
  // The early exits leave `out` untouched; its contents count only when the result is true.
  if (!ServerRunning()) return false;
  std::unique_ptr<ApiSession> session = services_.api.OpenSession();
  if (!session || !session->usable()) return false;
  return session->Call("settings", [out](ServerApi& api) { return api.Settings(*out); }).ok();
}

LaunchValues WorldSettingsFeature::MainWindowValues() const {
  const MainView& view = context_.view;
  // The order must match LaunchValues: server name, admin password, join password, player limit.
  return {view.Text(ids::kServerNameBox), view.Text(ids::kAdminPasswordBox),
          view.Text(ids::kJoinPasswordBox), view.Text(ids::kMaxPlayersBox)};
}

// True means the start may go on, not that the file was written: an automatic start gets true
// after a failed write too.
bool WorldSettingsFeature::WriteLaunchValues(StartOrigin origin) {
  // The qualifier is needed because the member of the same name hides the free function.
  const Status written = korvane::WriteLaunchValues(context_.paths.serverDir, MainWindowValues());
  if (written) return true;
  const std::string text = " 无法把主界面的服务器名字、密码和最大游戏人数写入 PalWorldSettings.ini: " +
                           written.detail + " ";
  if (origin == StartOrigin::kAutomatic) {
    services_.log.Write(log_kind::kSettingsSaveFailed, text + "(自动启动照常进行)");
    return true;
  }
  // Logged as a failed start, not a failed save, because this start is called off.
  services_.log.Write(log_kind::kStartFailed, text);
  context_.view.ShowMessage(text + "\n 请在 配置开服设置 中检查该文件后再启动 ", kStartErrorCaption,
                            kMbIconError);
  return false;
}

void WorldSettingsFeature::ShowFile() {
  // Comes first because Explorer can select only a file that exists.
  EnsureWorldSettingsFile(context_.paths.serverDir);
  context_.shell.RunCommandLine(ExplorerSelectCommand(WorldSettingsPath(context_.paths.serverDir)),
                                "", ShowMode::kNormal, WaitMode::kInputIdle);
}

}  // namespace korvane
