// The notification area: Korvane's icon while it runs, its menu, the
// setting "最小化到托盘" (设置 menu, ticked when on; PaLWorld_Tools.ini) and
// a balloon when the activity log records a crash, a restart, a failed
// backup or an installed update.
#pragma once

#include <functional>
#include <string>

#include "app/context_win.h"
#include "ui/window_win.h"

namespace korvane {

// What the icon's menu does; App hands these in.
struct TrayCommands {
  std::function<void()> startStop;
  std::function<void()> openPlayers;
  std::function<void()> openBackups;
  // Whether a server runs: the start/stop item says which it will do.
  std::function<bool()> running;
};

class TrayFeature : private ui::Window {
 public:
  TrayFeature(const AppContext& context, const AppServices& services, TrayCommands commands);
  ~TrayFeature() override;

  // Adds the icon (and its hidden window); start-up does it once the main
  // window has painted.
  void ShowIcon();

  // 设置 → 最小化到托盘.
  void ToggleMinimizeToTray();
  // 设置 → 关闭按钮缩到托盘.
  void ToggleCloseToTray();
  // The main window's close button: true (the window hidden) when the
  // setting is on and the icon is there; the tray's 退出 always closes.
  bool HideInsteadOfClosing();
  void ShowMainWindow();
  // The icon's tip (state, players, uptime); kept for an icon added later.
  void SetTip(const std::string& text);

 private:
  void AddIcon();
  void ShowMenu();
  void OnLogLine(const std::string& kind, const std::string& text);
  void Balloon(const std::string& title, const std::string& text, bool warning);
  void OnMainMinimized();
  void OnCommand(int id, int code) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  static LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);

  const AppContext& context_;
  TrayCommands commands_;
  bool minimizeToTray_ = false;
  bool closeToTray_ = false;
  bool exitRequested_ = false;  // 退出 of the icon's menu: a real close
  bool iconAdded_ = false;
  UINT taskbarCreated_ = 0;
  HICON icon_ = nullptr;
  std::string tip_ = "Korvane";
};

}  // namespace korvane
