// The composition root: builds the features once, in order, around the main
// window and routes the main window's commands and timers to them. A
// feature exists from the start, so no handler needs to ask whether it does.
#pragma once

#include <memory>
#include <vector>

#include "app/address_feature_win.h"
#include "app/autostart_feature_win.h"
#include "app/backups_feature_win.h"
#include "app/connection_checks_win.h"
#include "app/context_win.h"
#include "app/hang_watch_feature_win.h"
#include "app/help_feature_win.h"
#include "app/log_viewer_win.h"
#include "app/main_window_win.h"
#include "app/mods_feature_win.h"
#include "app/players_feature_win.h"
#include "app/safe_start_feature_win.h"
#include "app/schedule_feature_win.h"
#include "app/server_api_access_win.h"
#include "app/server_feature_win.h"
#include "app/setup_guide_feature_win.h"
#include "app/tray_feature_win.h"
#include "app/update_feature_win.h"
#include "app/worldsettings_feature_win.h"
#include "server/work_gate.h"

namespace korvane {

class App : public MainWindowEvents {
 public:
  // Checks the run location, makes the directories, loads the tool settings
  // into the window and builds the features.
  explicit App(const AppContext& context);

  void Run(Command command) override;
  void OnTimer(int timerId) override;
  // The figures line under the status and the tray tip, from the server's
  // state, its start and the players' last look.
  void RefreshGlance();
  // The close button: hidden in the tray when so set; while a server runs,
  // the host is told once that it keeps running (不再提示 stops that).
  bool MayClose() override;
  // A value typed out of range is refused where it is typed.
  void OnBoxLeft(int box) override;
  void OnClosing() override {
    // A point being made when the panel closes is cancelled: nothing of it
    // is left, and the exit does not wait for a long copy.
    backups_.SettleRunningPoint(PointEnd::kCancel);
    // The shut-down save: nobody is left to read a box, a failure is logged.
    SaveSettings(false);
  }

 private:
  // Saves the tool settings; a failure is logged, and shown in a box when
  // `userWaits` (a start or stop the user pressed).
  void SaveSettings(bool userWaits);
  ServerHooks MakeServerHooks();
  // The graceful stop for an update or a restore: true when it may go on.
  bool StopFor(StopReason reason);
  // Enables or disables the panel's windows around a start or stop.
  void OnOperationChanged(ServerOperation operation);
  // True (after telling the user) while a start or stop runs.
  bool RefusedDuringOperation();
  // What start-up does once the window has painted: the tray icon, taking
  // back a server left running, the sweep of a crashed copy's leftovers.
  void AfterFirstPaint();
  // The ports the server takes besides the window's two: the REST API's and
  // RCON's, while PalWorldSettings.ini switches them on.
  std::vector<NamedPort> OtherServerPorts() const;
  // 服务端 → 不加载模组启动: one start with -NoMods, refused while a server runs.
  void StartWithoutMods();
  // The automatic start the gate made wait, once nothing changes the files.
  void StartWaitingServer();
  // The status line pressed after a crash whose cause has a remedy.
  void TakeCrashRemedy();
  // What the panel knows of a crash beyond the server control.
  void FillCrashFacts(CrashFacts& facts);
  // A launch: its build is compared with the last one's and noted.
  void NoteLaunchBuild();
  bool buildChangedAtLaunch_ = false;
  // The last run was of a new build and crashed within a minute: its
  // restart (same build by then) still counts as one after the change.
  bool earlyCrashAfterChange_ = false;

  AppContext context_;
  std::unique_ptr<LogFolder> logFolder_;
  ActivityLog log_;
  ServerApiAccess api_;
  AppServices services_;
  // Asked by every start, update, restore and mod install (what runs is
  // read from the features below when it is asked).
  WorkGate gate_;
  std::string windowTitle_;
  // PaLWorld_Tools.ini is there but could not be read: nothing writes it
  // and no server starts until it can be read.
  bool settingsUnreadable_ = false;
  // Before the server: its hooks are part of the server's.
  SafeStartFeature safeStart_;
  ServerFeature server_;
  UpdateFeature update_;
  WorldSettingsFeature worldSettings_;
  BackupsFeature backups_;
  AddressFeature address_;
  HelpFeature help_;
  // Windows of ours disabled while a start or stop runs.
  std::vector<HWND> disabledWindows_;
  PlayersFeature players_;
  ModsFeature mods_;
  ActivityLogFeature activityLog_;
  TrayFeature tray_;
  ScheduleFeature schedule_;
  HangWatchFeature hangWatch_;
  AutostartFeature autostart_;
  ConnectionChecksFeature connectionChecks_;
  SetupGuideFeature setupGuide_;
};

}  // namespace korvane
