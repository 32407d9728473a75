// Message-box flags and answers, with the values of the Windows API so the
// portable code can state them exactly.
#pragma once

namespace korvane {

constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbYesNoCancel = 0x3;
constexpr unsigned kMbYesNo = 0x4;
constexpr unsigned kMbIconError = 0x10;
constexpr unsigned kMbIconQuestion = 0x20;
constexpr unsigned kMbIconExclamation = 0x30;
constexpr unsigned kMbIconInformation = 0x40;
constexpr unsigned kMbSystemModal = 0x1000;
constexpr unsigned kMbTaskModal = 0x2000;
constexpr unsigned kMbSetForeground = 0x10000;

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;

// Every box is task-modal unless it is system-modal.
constexpr unsigned MessageBoxFlags(unsigned flags) {
  return (flags & kMbSystemModal) ? flags : (flags | kMbTaskModal);
}

// What writing a period to a timer does.
enum class TimerChange { kNone, kStart, kStop };
constexpr TimerChange ApplyTimerPeriod(int current, int requested) {
  if (requested <= 0) return current > 0 ? TimerChange::kStop : TimerChange::kNone;
  return requested == current ? TimerChange::kNone : TimerChange::kStart;
}

}  // namespace korvane
