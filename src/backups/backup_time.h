// The time texts of the backup store: the point name made from the clock,
// and the date-time text kept in a point's info file.
#pragma once

#include <cstdint>
#include <string>

#include "common/helpers.h"

namespace korvane {

// The name of a point made at `now` (local wall-clock time) with the clock's
// millisecond field `milliseconds`: the seconds from 1970-01-01 08:00:00,
// both taken as wall-clock values, followed by the three millisecond
// digits, cut to ten characters and padded with "0" to ten. For every date
// from 2001-09-09 on this is the seconds count itself.
std::string MakeBackupStamp(const LocalTime& now, int milliseconds);

// Seconds from 1970-01-01 00:00:00 to `time`, both read as wall-clock
// values; the difference of two such counts is the time between them.
int64_t WallClockSeconds(const LocalTime& time);

// "2024年1月25日9时5分30秒": the date, then the time of day with trailing
// zero parts left out ("9时5分", "9时", nothing at midnight).
std::string FormatBackupTime(const LocalTime& time);

// Reads every form FormatBackupTime writes; absent parts are 0. False for a
// text that is not such a date-time or names no real date and time.
bool ParseBackupTime(const std::string& text, LocalTime* time);

// What the manager shows for a point's Time text: the display form
// ("2024年1月25日 - 09时:05分:30秒"), or the text itself when it cannot be
// read as a date and time (a hand-edited info file).
std::string BackupDisplayTime(const std::string& timeText);

}  // namespace korvane
