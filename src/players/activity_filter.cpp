/*
 * Turns raw activity logs into the list a viewer shows, newest line first, narrowed to a span of
 * days and one filter. RecentActivity picks the files by the day in their names, walks each from
 * its end, and keeps a line only if it parses and KindMatches accepts its kind. Nothing is kept
 * between calls.
 */
#include "players/activity_filter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvane {
namespace {

bool OneOf(const std::string& kind, std::initializer_list<const char*> kinds) {
  for (const char* k : kinds) {
    if (kind == k) return true;
  }
  return false;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // The length test comes first because the unsigned subtraction would wrap for a string shorter
  // than the suffix.
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

const char* ActivityFilterName(ActivityFilter filter) {
  // Indexed by the enum's value, so the order here must follow ActivityFilter.
  static const char* const kNames[kActivityFilterCount] = {"全部", "崩溃", "重启", "备份",
                                                           "更新", "玩家", "错误"};
  const int i = static_cast<int>(filter);
  return i >= 0 && i < kActivityFilterCount ? kNames[i] : "";
}

bool KindMatches(const std::string& kind, ActivityFilter filter) {
  namespace k = log_kind;
  // Filters overlap: a forced end counts under both restart and errors.
  switch (filter) {
    case ActivityFilter::kAll: return true;
    case ActivityFilter::kCrash: return kind == k::kCrash;
    case ActivityFilter::kRestart:
      // A restart is a stop and a start; the stop's steps belong with them.
      return OneOf(kind, {k::kRestart, k::kStart, k::kStopRequested, k::kAnnounce, k::kShutdownSent,
                          k::kCtrlC, k::kExited, k::kForcedEnd, k::kStartFailed});
    case ActivityFilter::kBackup:
      return StartsWith(kind, "backup") || kind == k::kSaved;
    case ActivityFilter::kUpdate: return StartsWith(kind, "update");
    case ActivityFilter::kPlayers:
      return StartsWith(kind, "player") ||
             OneOf(kind, {k::kKick, k::kBan, k::kUnban, k::kBroadcast, k::kRoster,
                          k::kWhitelistKick});
    case ActivityFilter::kErrors:
      // Features name their failures "<what>-failed" or "<what>-error".
      return kind == k::kCrash || kind == k::kForcedEnd || EndsWith(kind, "-failed") ||
             EndsWith(kind, "-error") || kind == "error";
  }
  return false;
}

std::vector<ActivityLine> RecentActivity(const std::vector<ActivityFile>& files,
                                         const LocalTime& today, int days,
                                         ActivityFilter filter) {
  const int64_t last = ActivityLogDayNumber(today);
  // Today counts as one of the days: with last 100 and days 7, first is 94; days 0 selects
  // nothing.
  const int64_t first = last - (days - 1);
  std::vector<std::pair<int64_t, const ActivityFile*>> dated;
  for (const ActivityFile& f : files) {
    int64_t day = 0;
    if (ActivityLogFileDay(f.name, &day) && day >= first && day <= last) dated.push_back({day, &f});
  }
  // Newest file first; each file's lines from its end.
  std::sort(dated.begin(), dated.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<ActivityLine> lines;
  for (const auto& [day, file] : dated) {
    const std::string& bytes = file->bytes;
    size_t end = bytes.size();
    while (end > 0) {
      // `end` is exclusive. For "a\nb\n" the first pass finds the final newline, giving start 4 =
      // end, an empty piece that is skipped; the next passes yield "b", then "a".
      size_t start = bytes.rfind('\n', end - 1);
      start = (start == std::string::npos) ? 0 : start + 1;
      ActivityLine line;
      if (start < end && ParseActivityLine(bytes.substr(start, end - start), &line) &&
          KindMatches(line.kind, filter)) {
        lines.push_back(std::move(line));
      }
      // Steps onto the newline before this line, so the next search starts ahead of it; start 0
      // ends the loop.
      end = start == 0 ? 0 : start - 1;
    }
  }
  return lines;
}

std::string ActivityTimeText(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

}  // namespace korvane
