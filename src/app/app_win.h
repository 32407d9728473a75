// The composition root: builds the features once, in order, around the main
// window and routes the main window's commands and timers to them. A
// feature exists from the start, so no handler needs to ask whether it does.
#pragma once

#include <memory>

#include "app/address_feature_win.h"
#include "app/backups_feature_win.h"
#include "app/context_win.h"
#include "app/help_feature_win.h"
#include "app/main_window_win.h"
#include "app/server_api_access_win.h"
#include "app/server_feature_win.h"
#include "app/update_feature_win.h"
#include "app/worldsettings_feature_win.h"

namespace korvane {

class App : public MainWindowEvents {
 public:
  // Checks the run location, makes the directories, loads the tool settings
  // into the window and builds the features.
  explicit App(const AppContext& context);

  void Run(Command command) override;
  void OnTimer(int timerId) override;
  void OnClosing() override {
    // A point being made when the panel closes is cancelled: nothing of it
    // is left, and the exit does not wait for a long copy.
    backups_.SettleRunningPoint(PointEnd::kCancel);
    SaveSettings();
  }

 private:
  void SaveSettings();
  ServerHooks MakeServerHooks();

  AppContext context_;
  std::unique_ptr<LogFolder> logFolder_;
  ActivityLog log_;
  ServerApiAccess api_;
  AppServices services_;
  std::string windowTitle_;
  ServerFeature server_;
  UpdateFeature update_;
  WorldSettingsFeature worldSettings_;
  BackupsFeature backups_;
  AddressFeature address_;
  HelpFeature help_;
};

}  // namespace korvane
