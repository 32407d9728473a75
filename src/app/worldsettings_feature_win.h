// The world-settings file and its editor window.
#pragma once

#include <functional>
#include <memory>

#include "app/context_win.h"
#include "worldsettings/editor_window_win.h"

namespace korvane {

// What the editor needs of the server control, handed in by App.
struct WorldSettingsServerSeam {
  std::function<bool()> running;
  // The graceful restart (countdown, save, shutdown, start); false when a
  // start or stop is under way or the server does not run.
  std::function<bool()> restartGracefully;
};

class WorldSettingsFeature {
 public:
  WorldSettingsFeature(const AppContext& context, const AppServices& services,
                       WorldSettingsServerSeam server)
      : context_(context), services_(services), server_(std::move(server)) {}

  // Opens the editor, or brings the open one forward.
  void OpenEditor();
  // Explorer with PalWorldSettings.ini selected.
  void ShowFile();

 private:
  WorldSettingsHooks MakeHooks();
  bool ServerRunning() const { return server_.running && server_.running(); }
  bool ReadRunningSettings(std::vector<RunningSetting>* out);

  const AppContext& context_;
  const AppServices& services_;
  WorldSettingsServerSeam server_;
  // The open editor, or the last one (closed) until the next opening.
  std::unique_ptr<WorldSettingsWindow> editor_;
};

}  // namespace korvane
