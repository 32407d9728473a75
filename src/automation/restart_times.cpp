#include "automation/restart_times.h"

#include <algorithm>

#include "common/text.h"

namespace korvane {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int64_t DayOf(int64_t stamp) {
  return stamp >= 0 ? stamp / kSecondsPerDay : -((-stamp + kSecondsPerDay - 1) / kSecondsPerDay);
}

// H:MM or HH:MM; -1 when the entry is no time.
int ParseTimeOfDay(const std::string& entry) {
  const size_t colon = entry.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 2 || entry.size() != colon + 3) {
    return -1;
  }
  for (size_t i = 0; i < entry.size(); ++i) {
    if (i != colon && !IsDigit(entry[i])) return -1;
  }
  const int hour = std::stoi(entry.substr(0, colon));
  const int minute = std::stoi(entry.substr(colon + 1));
  if (hour > 23 || minute > 59) return -1;
  return hour * 60 + minute;
}

}  // namespace

RestartTimes ParseRestartTimes(const std::string& text) {
  // Chinese input methods type a full-width comma; a list typed that way
  // means the same.
  const std::string list = ReplaceAll(ReplaceAll(text, "，", ","), ";", ",");
  RestartTimes result;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string entry = TrimBlanks(list.substr(start, end - start));
    if (!entry.empty()) {
      const int minute = ParseTimeOfDay(entry);
      if (minute < 0) {
        result.invalid.push_back(entry);
      } else {
        result.minutesOfDay.push_back(minute);
      }
    }
    start = end + 1;
  }
  std::sort(result.minutesOfDay.begin(), result.minutesOfDay.end());
  result.minutesOfDay.erase(std::unique(result.minutesOfDay.begin(), result.minutesOfDay.end()),
                            result.minutesOfDay.end());
  return result;
}

std::string FormatTimeOfDay(int minuteOfDay) {
  const int hour = minuteOfDay / 60;
  const int minute = minuteOfDay % 60;
  std::string text;
  text += static_cast<char>('0' + hour / 10);
  text += static_cast<char>('0' + hour % 10);
  text += ':';
  text += static_cast<char>('0' + minute / 10);
  text += static_cast<char>('0' + minute % 10);
  return text;
}

int64_t LocalStamp(const LocalTime& time) {
  return DaysFromCivil(time.year, time.month, time.day) * kSecondsPerDay + time.hour * 3600 +
         time.minute * 60 + time.second;
}

void RestartSchedule::SetTimes(std::vector<int> minutesOfDay) {
  times_ = std::move(minutesOfDay);
  // A time added now counts from now on, not from the last look.
}

std::optional<int> RestartSchedule::Check(const LocalTime& now, bool serverRunning,
                                          bool restartInProgress) {
  const int64_t nowStamp = LocalStamp(now);
  const std::optional<int64_t> previous = lastLook_;
  lastLook_ = nowStamp;
  if (!previous || !serverRunning) return std::nullopt;
  // A clock set back, or a long silence: whatever fell in between is let go.
  if (nowStamp < *previous || nowStamp - *previous > maxGapSeconds_) return std::nullopt;
  return Due(*previous, nowStamp, restartInProgress);
}

std::optional<int> RestartSchedule::Check(const LocalTime& now, int64_t elapsedMs,
                                          bool serverRunning, bool restartInProgress) {
  const int64_t nowStamp = LocalStamp(now);
  const std::optional<int64_t> previous = lastLook_;
  const std::optional<int64_t> previousElapsed = lastElapsedMs_;
  lastLook_ = nowStamp;
  lastElapsedMs_ = elapsedMs;
  if (!previous || !previousElapsed || !serverRunning) return std::nullopt;
  const int64_t silence = (elapsedMs - *previousElapsed) / 1000;
  if (silence < 0 || silence > maxGapSeconds_) return std::nullopt;
  // A clock set back: whatever fell in between is let go. One set forward by
  // more than daylight saving moves it: let go too.
  constexpr int64_t kDaylightShiftSeconds = 3600;
  constexpr int64_t kRoundingSeconds = 2;  // whole seconds on one side, milliseconds on the other
  if (nowStamp < *previous ||
      nowStamp - *previous > silence + kDaylightShiftSeconds + kRoundingSeconds) {
    return std::nullopt;
  }
  return Due(*previous, nowStamp, restartInProgress);
}

std::optional<int> RestartSchedule::Due(int64_t previous, int64_t nowStamp,
                                        bool restartInProgress) {
  std::optional<int> due;
  // The interval (previous, now] spans at most two calendar days.
  const int64_t firstDay = DayOf(previous + 1);
  const int64_t lastDay = DayOf(nowStamp);
  for (int64_t day = firstDay; day <= lastDay; ++day) {
    for (int minute : times_) {
      const int64_t at = day * kSecondsPerDay + minute * 60;
      if (at <= previous || at > nowStamp) continue;
      auto fired = firedOnDay_.find(minute);
      if (fired != firedOnDay_.end() && fired->second == day) continue;
      firedOnDay_[minute] = day;
      // Several times in one interval mean one restart; a restart already
      // under way serves them all.
      if (!restartInProgress && !due) due = minute;
    }
  }
  return due;
}

}  // namespace korvane
