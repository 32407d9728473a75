#include "app/worldsettings_feature_win.h"

#include "worldsettings/world_settings_file.h"

namespace korvane {

void WorldSettingsFeature::OpenEditor() {
  EnsureWorldSettingsFile(context_.paths.serverDir);
  // One editor at a time: two would each save their own copy over the other.
  if (editor_ && editor_->IsOpen()) {
    editor_->BringToFront();
    return;
  }
  editor_ = std::make_unique<WorldSettingsWindow>(context_.paths.serverDir);
  editor_->Open(context_.instance, context_.mainWindow);
}

void WorldSettingsFeature::ShowFile() {
  EnsureWorldSettingsFile(context_.paths.serverDir);
  context_.shell.RunCommandLine(ExplorerSelectCommand(WorldSettingsPath(context_.paths.serverDir)),
                                "", ShowMode::kNormal, WaitMode::kInputIdle);
}

}  // namespace korvane
