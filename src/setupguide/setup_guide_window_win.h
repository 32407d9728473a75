// 窗口_开服向导: the first-run guide's window, the view of SetupSteps. Each
// step's button runs the panel's own feature for it (through `Events`), and
// its 跳过 box skips it; the window shows what the feature gives it.
#pragma once

#include <array>
#include <functional>

#include "setupguide/setup_steps.h"
#include "ui/window_win.h"

namespace korvane {

class SetupGuideWindow : public ui::Window {
 public:
  struct Events {
    std::function<void(int step)> action;           // a step's button
    std::function<void(int step, bool skip)> skip;  // a step's 跳过 box
    std::function<void()> recheck;                  // 重新检查, and on activation
  };
  explicit SetupGuideWindow(Events events) : events_(std::move(events)) {}

  bool Create(HINSTANCE instance, HWND owner);
  void Show(const std::array<SetupStep, kStepCount>& steps);

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  Events events_;
};

}  // namespace korvane
