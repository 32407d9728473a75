#include "app/mods_feature_win.h"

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
  hooks.mayInstall = [this] { return !mayInstall_ || mayInstall_(); };
  AddServerHooks(hooks, server_, context_, services_);
  return hooks;
}

}  // namespace korvane
