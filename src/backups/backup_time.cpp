/*
 * Turns wall-clock times into numeric names and into a Chinese date-time text that can be read
 * back. Formatting and parsing mirror each other: ReadPart moves one shared offset through the
 * text, unit by unit, and the result is range-checked before the caller's value is touched.
 * Nothing here keeps state between calls or consults a time zone.
 */
#include "backups/backup_time.h"

#include <cstdint>

namespace korvane {
namespace {

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// `m` must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Reads decimal digits at `at` followed by `unit`; false (and `at`
// unchanged) when the text there is not of that shape.
bool ReadPart(const std::string& text, size_t* at, const char* unit, int* value) {
  size_t i = *at;
  int64_t n = 0;
  size_t digits = 0;
  // Six digits at most keep the value within an int; a seventh digit then fails the unit match.
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 6) {
    n = n * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  const std::string u(unit);
  if (digits == 0 || text.compare(i, u.size(), u) != 0) return false;
  *value = static_cast<int>(n);
  *at = i + u.size();
  return true;
}

}  // namespace

int64_t WallClockSeconds(const LocalTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string MakeBackupStamp(const LocalTime& now, int milliseconds) {
  const int64_t seconds = DaysFromCivil(now.year, now.month, now.day) * 86400 +
                          now.hour * 3600 + now.minute * 60 + now.second - 8 * 3600;
  // Left-padded to three digits, so 7 becomes "007".
  std::string ms = std::to_string(milliseconds < 0 ? 0 : milliseconds % 1000);
  ms.insert(0, 3 - ms.size(), '0');
  // With nine-digit seconds the first millisecond digit moves up: 999999999 and "123" give
  // "9999999991".
  std::string name = (std::to_string(seconds) + ms).substr(0, 10);
  name.append(10 - name.size(), '0');
  return name;
}

std::string FormatBackupTime(const LocalTime& t) {
  std::string text = std::to_string(t.year) + "年" + std::to_string(t.month) + "月" +
                     std::to_string(t.day) + "日";
  // A zero minute stays when seconds follow: 9:00:30 gives "9时0分30秒".
  if (t.second != 0) {
    text += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分" +
            std::to_string(t.second) + "秒";
  } else if (t.minute != 0) {
    text += std::to_string(t.hour) + "时" + std::to_string(t.minute) + "分";
  } else if (t.hour != 0) {
    text += std::to_string(t.hour) + "时";
  }
  return text;
}

bool ParseBackupTime(const std::string& text, LocalTime* time) {
  LocalTime t;
  size_t at = 0;
  if (!ReadPart(text, &at, "年", &t.year) || !ReadPart(text, &at, "月", &t.month) ||
      !ReadPart(text, &at, "日", &t.day)) {
    return false;
  }
  // The time of day: each part may be missing, in this order.
  ReadPart(text, &at, "时", &t.hour);
  ReadPart(text, &at, "分", &t.minute);
  ReadPart(text, &at, "秒", &t.second);
  // Leftover text means junk or parts out of order, such as "30秒5分" after the date.
  if (at != text.size()) return false;
  // The month test must precede DaysInMonth. Signs are never parsed, so the time of day needs only
  // upper bounds.
  if (t.year < 100 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
    return false;
  }
  *time = t;
  return true;
}

std::string BackupDisplayTime(const std::string& timeText) {
  LocalTime t;
  return ParseBackupTime(timeText, &t) ? FormatDisplayTime(t) : timeText;
}

}  // namespace korvane
