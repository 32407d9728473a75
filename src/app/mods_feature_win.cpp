#include "app/mods_feature_win.h"

#include "app/server_api_access_win.h"
#include "common/app_paths.h"
#include "common/message_box.h"
#include "mods/mod_install.h"

namespace korvane {

void ModsFeature::OpenWindow() {
  if (window_ && window_->IsOpen()) {
    window_->BringToFront();
    return;
  }
  // The install of the last window (closed) runs on: the window comes back
  // with it, and shows its outcome when it ends.
  if (window_ && window_->Installing()) {
    window_->Create(context_.instance, context_.mainWindow);
    return;
  }
  // The last window (closed) goes only once no handler of it runs.
  if (window_ && window_->busy()) {
    context_.view.ShowMessage(" 模组管理窗口正在关闭, 请稍后再打开 ", kModsCaption,
                              kMbIconInformation);
    return;
  }
  const std::string modsDir = JoinPath(context_.paths.serverDir, "Mods\\");
  window_ = std::make_unique<ModsWindow>(MakeHooks(), [this, modsDir] {
    CreateDirectoryChain(modsDir);
    context_.shell.RunCommandLine("explorer.exe \"" + modsDir + "\"", "", ShowMode::kNormal,
                                  WaitMode::kInputIdle);
  });
  window_->Create(context_.instance, context_.mainWindow);
}

void ModsFeature::SweepLeftovers() {
  for (const std::string& folder : SweepStaleStaging(context_.paths.serverDir)) {
    services_.log.Write(kModsLogKind, "已删除上次未完成的模组安装留下的临时文件夹 " + folder);
  }
}

ModsHooks ModsFeature::MakeHooks() {
  ModsHooks hooks;
  hooks.serverDir = context_.paths.serverDir;
  hooks.dataDir = context_.paths.dataDir;
  hooks.mayInstall = [this] { return !mayInstall_ || mayInstall_(); };
  AddServerHooks(hooks, server_, context_, services_);
  return hooks;
}

}  // namespace korvane
