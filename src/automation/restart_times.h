// Restarts at set times of day ("Restart_Times", e.g. "04:00,16:00"), local
// time. The status tick asks, with the clock's "now", whether a set time has
// come since its last look.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/helpers.h"

namespace korvane {

struct RestartTimes {
  std::vector<int> minutesOfDay;     // sorted, no repeats; 0 .. 1439
  std::vector<std::string> invalid;  // entries that are no time, as written
};

// Entries separated by commas (the full-width "，" and ";" too), blanks around
// each ignored, empty ones skipped. An entry is H:MM or HH:MM with hours 0-23
// and minutes 00-59; anything else is reported in `invalid` and left out.
RestartTimes ParseRestartTimes(const std::string& text);

// "04:00".
std::string FormatTimeOfDay(int minuteOfDay);

// Seconds since 1970-01-01 00:00 of the same wall clock, with no time zone
// and no daylight saving: only differences and order between stamps matter.
int64_t LocalStamp(const LocalTime& time);

// Which set time is due, asked at every status tick.
//
// A time fires when it falls after the previous look and not after `now`,
// at most once per calendar day. Times passed while nobody looked for longer
// than `maxGapSeconds` (the PC slept, the program was blocked or closed) or
// while the server was stopped are let go rather than fired late; so is a
// clock set back. Times that come due while a restart is already under way
// are taken as served by it.
class RestartSchedule {
 public:
  static constexpr int64_t kDefaultMaxGapSeconds = 120;

  explicit RestartSchedule(int64_t maxGapSeconds = kDefaultMaxGapSeconds)
      : maxGapSeconds_(maxGapSeconds) {}

  void SetTimes(std::vector<int> minutesOfDay);
  const std::vector<int>& Times() const { return times_; }

  // The set time (minute of day) to restart for now, if any. The silence
  // since the last look is measured on the wall clock.
  std::optional<int> Check(const LocalTime& now, bool serverRunning, bool restartInProgress);
  // The same, the silence measured by `elapsedMs`, a clock that daylight
  // saving does not move (milliseconds since any fixed moment). When the
  // wall clock moved further than that, by no more than daylight saving
  // does (an hour), the times it skipped fire at this look: a restart set at
  // 02:30 on the night the clocks go from 02:00 to 03:00 is made at 03:00.
  // A wall clock set forward by more is let go, as a long silence is.
  std::optional<int> Check(const LocalTime& now, int64_t elapsedMs, bool serverRunning,
                           bool restartInProgress);

 private:
  // The set time to fire for the local interval (previous, now], if any.
  std::optional<int> Due(int64_t previous, int64_t nowStamp, bool restartInProgress);

  int64_t maxGapSeconds_;
  std::vector<int> times_;
  std::optional<int64_t> lastLook_;
  std::optional<int64_t> lastElapsedMs_;
  std::map<int, int64_t> firedOnDay_;  // minute of day -> day number
};

}  // namespace korvane
