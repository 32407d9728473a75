// 窗口_主界面: the panel's main window and the MainView over its controls.
#pragma once

#include <windows.h>

#include <map>

#include "app/app.h"
#include "common/main_view.h"

namespace korvane {

constexpr wchar_t kMainWindowClass[] = L"KorvaneMainWindow";

class MainWindow : public MainView {
 public:
  explicit MainWindow(App& app) : app_(app) {}
  // Registers the class and creates the (hidden) window with its controls.
  bool Create(HINSTANCE instance);
  // Centres and shows the window.
  void Show(int showCommand);
  HWND handle() const { return window_; }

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
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void OnCommand(int id, int code);
  void OnLabelPressed(int id, bool rightButton);
  void OnTimer(int timerId);
  void TogglePasswordReveal();

  App& app_;
  HWND window_ = nullptr;
  std::map<int, int> timerPeriods_;
};

}  // namespace korvane
