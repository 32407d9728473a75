// Small shared rules used by several parts of the panel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

// Reads a whole number from an edit box's text: full-width digits, letters
// and signs are folded to ASCII and the ideographic space to a blank first;
// then optional leading blanks, an optional sign and the digits up to the
// first other character; 0 when there are none. Saturates at the int64 range.
int64_t TextToNumber(const std::string& utf8);

// The text after the first `startMarker` (searched from byte `startPosition`)
// up to the first `endMarker` after it; empty when either is missing. In a
// marker "#引号" stands for one double quote.
std::string TextBetween(const std::string& text, std::string startMarker, std::string endMarker,
                        size_t startPosition, bool ignoreCase);

// Period of the backup timer for the minutes box: minutes × 60000 ms, 0 for
// no minutes or less, and at most the longest period a timer takes.
int BackupTimerPeriod(const std::string& minutesText);

// The periodic-restart interval in milliseconds (may be 0 or negative).
int64_t RestartInterval(const std::string& minutesText);

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar
// (H. Hinnant's days_from_civil), for every year a clock can give.
int64_t DaysFromCivil(int64_t year, int month, int day);

// "2024年1月25日 - 09时:05分:30秒".
std::string FormatDisplayTime(const LocalTime& time);

// Counts the characters U+4E00..U+9FA5 in the text.
size_t CountIdeographs(const std::string& utf8);

// A number from lo to hi (hi 0 meaning 2147483647), never above lo + 32767:
// one linear-congruential step on the low 32 bits of a counter.
uint32_t RandomInRange(uint32_t lo, uint32_t hi);
// The same with the counter value given, for tests.
uint32_t RandomInRangeFrom(uint32_t counter, uint32_t lo, uint32_t hi);
// `count` letters from 'a' to 'z'.
std::string RandomLetters(int count);
// Where RandomInRange takes its counter from; replaceable by tests.
void SetRandomCounterSource(std::function<uint32_t()> source);

}  // namespace korvane
