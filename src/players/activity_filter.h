// The activity log viewer's content: the lines of the last days' files,
// newest first, narrowed to one group of kinds. Portable and unit-tested;
// the window only reads the files and shows the rows.
#pragma once

#include <string>
#include <vector>

#include "common/helpers.h"
#include "server/activity_log.h"

namespace korvane {

// The groups the viewer filters by, in the order of its choice box.
enum class ActivityFilter { kAll, kCrash, kRestart, kBackup, kUpdate, kPlayers, kErrors };
constexpr int kActivityFilterCount = 7;
// "全部", "崩溃", "重启", "备份", "更新", "玩家", "错误".
const char* ActivityFilterName(ActivityFilter filter);

bool KindMatches(const std::string& kind, ActivityFilter filter);

// One log file as read: its name ("Korvane-YYYYMMDD.log") and bytes.
struct ActivityFile {
  std::string name;
  std::string bytes;
};

// The lines of the files dated within the `days` days up to `today`
// (other files and lines not of the log's form are left out), newest
// first, that match `filter`. Lines of one second keep the reverse of their
// order in the file, so the last written comes first.
std::vector<ActivityLine> RecentActivity(const std::vector<ActivityFile>& files,
                                         const LocalTime& today, int days,
                                         ActivityFilter filter);

// "2026-12-16 05:30:00".
std::string ActivityTimeText(const LocalTime& time);

}  // namespace korvane
