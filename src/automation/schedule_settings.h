// The "[计划任务]" section of PaLWorld_Tools.ini: unattended restarts, update
// checks and notifications, with typed reads (defaults where a key is
// missing or holds no usable value) and writes.
#pragma once

#include <string>

#include "common/ini.h"

namespace korvane {

constexpr char kSectionSchedule[] = "计划任务";
constexpr char kKeyRestartTimes[] = "Restart_Times";
constexpr char kKeyRestartMemoryGb[] = "Restart_Memory_GB";
constexpr char kKeyRestartMemoryChecks[] = "Restart_Memory_Checks";
constexpr char kKeyUpdateCheckMinutes[] = "Update_Check_Minutes";
constexpr char kKeyAlwaysValidate[] = "Always_Validate";
constexpr char kKeyWebhookUrl[] = "Webhook_URL";

struct ScheduleSettings {
  std::string restartTimes;     // "04:00,16:00"; empty: off
  double restartMemoryGb = 0;   // 0: off
  int restartMemoryChecks = 3;  // status checks in a row above the limit
  int updateCheckMinutes = 30;  // 0: off
  bool alwaysValidate = false;  // every start runs SteamCMD's validate
  std::string webhookUrl;       // empty: off
};

// A missing key, or one whose text is no number of the kind wanted (a
// negative count, letters, a count of checks below 1), reads as the default.
ScheduleSettings ReadScheduleSettings(const IniDocument& ini);
// All six keys, numbers in plain decimal ("7.5", "3"), the flag as "1"/"0".
void WriteScheduleSettings(IniDocument& ini, const ScheduleSettings& settings);

// Plain decimal for a gigabyte figure: at most two decimals, no trailing
// zeros ("8", "7.5", "0.25").
std::string FormatGigabytes(double gigabytes);

}  // namespace korvane
