/*
 * Converts the schedule section between INI text and typed values. Reading passes each number
 * through a strict parser that yields nothing on bad text, and the default then takes its place.
 * Writing formats the numbers without the C locale, in a form those parsers accept.
 */
#include "automation/schedule_settings.h"

#include <cmath>
#include <optional>

namespace korvane {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, up to a million (minutes, counts).
std::optional<int> ParseCount(const std::string& text) {
  // Seven digits at most keeps the value at 9999999 or below, well inside int.
  if (text.empty() || text.size() > 7) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "8", "7.5", ".5", "8." in decimal with a point, whatever the C locale says.
std::optional<double> ParseDecimal(const std::string& text) {
  double value = 0;
  // Doubles as the "point seen" mark, so a second point is refused. For "7.25" the value goes 7,
  // then 7.2 at scale 0.1, then 7.25 at scale 0.01. A thirteenth digit fails the whole text.
  double scale = 0;  // 0 before the point
  size_t digits = 0;
  for (char c : text) {
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (IsDigit(c) && digits < 12) {
      ++digits;
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        scale /= 10;
        value += (c - '0') * scale;
      }
    } else {
      return std::nullopt;
    }
  }
  // Empty text and a lone "." end here.
  if (digits == 0) return std::nullopt;
  return value;
}

}  // namespace

ScheduleSettings ReadScheduleSettings(const IniDocument& ini) {
  ScheduleSettings settings;
  const ScheduleSettings defaults;
  settings.restartTimes = ini.Get(kSectionSchedule, kKeyRestartTimes, defaults.restartTimes);
  settings.restartMemoryGb =
      ParseDecimal(ini.Get(kSectionSchedule, kKeyRestartMemoryGb, ""))
          .value_or(defaults.restartMemoryGb);
  const int checks = ParseCount(ini.Get(kSectionSchedule, kKeyRestartMemoryChecks, ""))
                         .value_or(defaults.restartMemoryChecks);
  // "0" parses as a count but is no usable run length, so it needs this separate check.
  settings.restartMemoryChecks = checks >= 1 ? checks : defaults.restartMemoryChecks;
  settings.updateCheckMinutes = ParseCount(ini.Get(kSectionSchedule, kKeyUpdateCheckMinutes, ""))
                                    .value_or(defaults.updateCheckMinutes);
  settings.alwaysValidate = ini.Get(kSectionSchedule, kKeyAlwaysValidate, "0") == "1";
  settings.webhookUrl = ini.Get(kSectionSchedule, kKeyWebhookUrl, defaults.webhookUrl);
  return settings;
}

void WriteScheduleSettings(IniDocument& ini, const ScheduleSettings& settings) {
  ini.Set(kSectionSchedule, kKeyRestartTimes, settings.restartTimes);
  ini.Set(kSectionSchedule, kKeyRestartMemoryGb, FormatGigabytes(settings.restartMemoryGb));
  ini.Set(kSectionSchedule, kKeyRestartMemoryChecks, std::to_string(settings.restartMemoryChecks));
  ini.Set(kSectionSchedule, kKeyUpdateCheckMinutes, std::to_string(settings.updateCheckMinutes));
  ini.Set(kSectionSchedule, kKeyAlwaysValidate, settings.alwaysValidate ? "1" : "0");
  ini.Set(kSectionSchedule, kKeyWebhookUrl, settings.webhookUrl);
}

std::string FormatGigabytes(double gigabytes) {
  if (!(gigabytes > 0)) return "0";
  // Rounding to whole hundredths first carries correctly: 7.999 becomes 800 and prints "8". A
  // limit below 0.005 becomes "0", which reads back as off.
  const long long hundredths = std::llround(gigabytes * 100);
  std::string text = std::to_string(hundredths / 100);
  const int fraction = static_cast<int>(hundredths % 100);
  if (fraction != 0) {
    text += '.';
    // The tens digit is written even when 0: 705 hundredths give "7.05", while 750 give "7.5".
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

}  // namespace korvane
