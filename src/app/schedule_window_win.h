// 窗口_计划任务: the schedule window, a modeless window owned by the main
// window. It shows the [计划任务] settings as text; each edit is handed on
// when the box loses the focus (a half-typed time is no setting), a tick
// of the checkbox at once, and whatever is still being edited when the
// window closes.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "ui/window_win.h"

namespace korvane {

// The settings as the boxes hold them, by INI key.
using ScheduleTexts = std::map<std::string, std::string>;

struct ScheduleWindowEvents {
  std::function<void(const ScheduleTexts&)> edited;
  std::function<void()> sendTestMessage;
};

class ScheduleWindow : public ui::Window {
 public:
  explicit ScheduleWindow(ScheduleWindowEvents events) : events_(std::move(events)) {}

  // Creates and shows the window, owned by `owner`, filled with `texts`.
  bool Create(HINSTANCE instance, HWND owner, const ScheduleTexts& texts);

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  void OnDestroy() override;
  ScheduleTexts Texts() const;

  ScheduleWindowEvents events_;
  ScheduleTexts initial_;
};

}  // namespace korvane
