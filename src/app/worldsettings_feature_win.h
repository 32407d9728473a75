// The world-settings file and its editor window.
#pragma once

#include <functional>
#include <memory>

#include "app/context_win.h"
#include "app/server_seam_win.h"
#include "server/server_control.h"
#include "worldsettings/launch_settings.h"
#include "worldsettings/editor_window_win.h"

namespace korvane {

class WorldSettingsFeature {
 public:
  WorldSettingsFeature(const AppContext& context, const AppServices& services,
                       ServerSeam server)
      : context_(context), services_(services), server_(std::move(server)) {}

  // Opens the editor, or brings the open one forward.
  void OpenEditor();
  // Explorer with PalWorldSettings.ini selected.
  void ShowFile();
  // Before a start: the main window's server name, passwords and player
  // limit into the file. A person's start is refused (with a box) when the
  // file cannot take them; an automatic one logs that and goes on, since a
  // restart must not leave the server down over it.
  bool WriteLaunchValues(StartOrigin origin);

 private:
  WorldSettingsHooks MakeHooks();
  bool ServerRunning() const { return server_.Running(); }
  bool ReadRunningSettings(std::vector<RunningSetting>* out);
  LaunchValues MainWindowValues() const;

  const AppContext& context_;
  const AppServices& services_;
  ServerSeam server_;
  // The open editor, or the last one (closed) until the next opening.
  std::unique_ptr<WorldSettingsWindow> editor_;
};

}  // namespace korvane
