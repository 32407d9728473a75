// The world-settings file and its editor window.
#pragma once

#include <memory>

#include "app/context_win.h"
#include "worldsettings/editor_window_win.h"

namespace korvane {

class WorldSettingsFeature {
 public:
  explicit WorldSettingsFeature(const AppContext& context) : context_(context) {}

  // Opens the editor, or brings the open one forward.
  void OpenEditor();
  // Explorer with PalWorldSettings.ini selected.
  void ShowFile();

 private:
  const AppContext& context_;
  // The open editor, or the last one (closed) until the next opening.
  std::unique_ptr<WorldSettingsWindow> editor_;
};

}  // namespace korvane
