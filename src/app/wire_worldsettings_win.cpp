// Wiring of the world-settings file and editor into the main window.
#include <memory>

#include "app/app.h"
#include "worldsettings/editor_window_win.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

struct WorldSettingsWiring {
  // The open editor, or the last one (closed) until the next opening.
  std::unique_ptr<WorldSettingsWindow> editor;
};

void App::InitWorldSettings() { worldSettings = std::make_shared<WorldSettingsWiring>(); }

void App::OnOpenWorldSettings() {
  EnsureWorldSettingsFile(paths.serverDir);
  if (!worldSettings) InitWorldSettings();
  // One editor at a time: two would each save their own copy over the other.
  if (worldSettings->editor && worldSettings->editor->IsOpen()) {
    worldSettings->editor->BringToFront();
    return;
  }
  worldSettings->editor = std::make_unique<WorldSettingsWindow>(instance, mainWindow, paths.serverDir);
  worldSettings->editor->Open();
}

void App::OnShowWorldSettingsFile() {
  EnsureWorldSettingsFile(paths.serverDir);
  shell->RunCommandLine(ExplorerSelectCommand(WorldSettingsPath(paths.serverDir)), "",
                        ShowMode::kNormal, WaitMode::kInputIdle);
}

}  // namespace korvane
