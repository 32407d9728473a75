// What the panel's behaviour reads and writes of the main window. The real
// window implements it; unit tests use a fake. State lives in the controls:
// texts of edit boxes, ticked states, the start button's caption, the status
// label, the timers' periods.
#pragma once

#include <string>

#include "common/message_box.h"

namespace korvane {

// The status line's text while no server runs; the server's control and the
// update both set it.
constexpr char kStoppedStatus[] = "游戏服务端版本 (等待服务端启动)";

class MainView {
 public:
  virtual ~MainView() = default;

  // Text of an edit box, button or label, by control id (common/control_ids.h).
  virtual std::string Text(int id) const = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  // Ticked state of a checkbox.
  virtual bool Checked(int id) const = 0;
  virtual void SetChecked(int id, bool ticked) = 0;

  virtual void SetTitle(const std::string& title) = 0;

  // Period in milliseconds of a timer (ids::k*Timer); 0 when stopped.
  virtual int TimerPeriod(int timerId) const = 0;
  // A positive period that differs from the current one (re)starts the
  // timer; the same period changes nothing (the countdown keeps its
  // schedule); 0 or less stops it. See ApplyTimerPeriod.
  virtual void SetTimerPeriod(int timerId, int milliseconds) = 0;

  // A message box owned by the main window (or by none, `owned` false).
  // Returns the answer (kIdYes, kIdNo, kIdOk).
  virtual int ShowMessage(const std::string& text, const std::string& caption, unsigned flags,
                          bool owned = true) = 0;
};

}  // namespace korvane
