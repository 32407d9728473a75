// 窗口_主界面: the panel's main window, its menu bar and the MainView over
// its controls. It routes every button, action label and menu item to one
// Command, so a menu item and the control it stands for do the same thing.
#pragma once

#include <map>

#include "common/control_ids.h"
#include "common/main_view.h"
#include "ui/window_win.h"

namespace korvane {

// What the main window asks of the program. Commands that have a menu item
// share its id.
enum class Command : int {
  kStartStop = ids::kMenuStartStop,
  kUpdateServer = ids::kMenuUpdateServer,
  kShowServerDirectory = ids::kMenuServerDirectory,
  kCopyJoinAddress = ids::kMenuJoinAddress,
  kOpenBackupManager = ids::kMenuBackupManager,
  kOpenWorldSettings = ids::kMenuWorldSettings,
  kShowGuide = ids::kMenuGuide,
  kShowAbout = ids::kMenuAbout,
  kConsoleCheckbox = 4901,
  kShowWorldSettingsFile,
  kShowJoinGuide,
  kOpenPlayers = ids::kMenuPlayers,
  kOpenMods = ids::kMenuMods,
  kToggleMinimizeToTray = ids::kMenuMinimizeToTray,
  kOpenActivityLog = ids::kMenuActivityLog,
  kOpenSchedule = ids::kMenuSchedule,
  kToggleStartWithWindows = ids::kMenuStartWithWindows,
  kToggleAutoStartServer = ids::kMenuAutoStartServer,
  kOpenConnectionChecks = ids::kMenuConnectionChecks,
  kStartWithoutMods = ids::kMenuStartWithoutMods,
  // The status line pressed: the one-click remedy of the last crash's cause.
  kCrashRemedy = 4904,
  kToggleCloseToTray = ids::kMenuCloseToTray,
  kOpenSetupGuide = ids::kMenuSetupGuide,
};

class MainWindowEvents {
 public:
  virtual ~MainWindowEvents() = default;
  virtual void Run(Command command) = 0;
  virtual void OnTimer(int timerId) = 0;
  // The window is closing (its controls still hold their values).
  virtual void OnClosing() = 0;
  // The user closes the window: false keeps it (hidden in the tray, or the
  // user chose to stay).
  virtual bool MayClose() { return true; }
  // The focus has left an edit box (after the move: the focus is elsewhere).
  virtual void OnBoxLeft(int /*box*/) {}
};

class MainWindow : public ui::Window, public MainView {
 public:
  // Registers the class and creates the (hidden) window with its controls
  // and menu bar.
  bool Create(HINSTANCE instance, const std::string& title);
  // Events go to `events` from now on (none before: the program is not built yet).
  void SetEvents(MainWindowEvents* events) { events_ = events; }
  // Shows the window (it is made in the middle of the work area).
  void Show(int showCommand);
  // The hover tip of the optimise checkbox: not needed for the first paint.
  void AddOptimiseTooltip();

  // MainView
  std::string Text(int id) const override;
  void SetText(int id, const std::string& text) override;
  bool Checked(int id) const override;
  void SetChecked(int id, bool ticked) override;
  void SetTitle(const std::string& title) override;
  int TimerPeriod(int timerId) const override;
  void SetTimerPeriod(int timerId, int milliseconds) override;
  int ShowMessage(const std::string& text, const std::string& caption, unsigned flags,
                  bool owned) override;

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  void OnLabelPressed(int id, bool rightButton) override;
  void OnTimer(UINT_PTR timerId) override;
  void OnDestroy() override;
  bool OnClose() override { return !events_ || events_->MayClose(); }
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void Route(int id, int via);  // via: how the control was worked (a button click, a press)
  void Run(Command command);
  void TogglePasswordReveal();
  // The worker-thread box's text checked as it is typed: its caption says
  // what is wrong, in red.
  void CheckWorkerThreads();

  MainWindowEvents* events_ = nullptr;
  std::map<int, int> timerPeriods_;
};

}  // namespace korvane
