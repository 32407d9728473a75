// The activity log viewer's lines: the last days, newest first, by kind;
// and the log's observer that the notification area follows.
#include <gtest/gtest.h>

#include <algorithm>

#include "players/activity_filter.h"
#include "server_fakes.h"

namespace korvane {
namespace {

// Reduces the lines to their texts, so that one comparison checks both which lines were chosen and
// their order.
std::vector<std::string> Texts(const std::vector<ActivityLine>& lines) {
  std::vector<std::string> texts;
  for (const ActivityLine& l : lines) texts.push_back(l.text);
  return texts;
}

TEST(ActivityFilter, KindsFallIntoTheirGroups) {
  using F = ActivityFilter;
  const struct {
    const char* kind;
    // An empty list, as for "webhook", means that the kind shows up under kAll and nowhere else.
    std::vector<F> groups;  // besides kAll
  } kCases[] = {
      {"crash", {F::kCrash, F::kErrors}},
      {"restart", {F::kRestart}},
      {"start", {F::kRestart}},
      {"shutdown-sent", {F::kRestart}},
      {"forced-end", {F::kRestart, F::kErrors}},
      {"start-failed", {F::kRestart, F::kErrors}},
      {"backup-made", {F::kBackup}},
      {"backup-failed", {F::kBackup, F::kErrors}},
      {"saved", {F::kBackup}},
      {"update-run", {F::kUpdate}},
      {"update-failed", {F::kUpdate, F::kErrors}},
      {"player-join", {F::kPlayers}},
      {"player-leave", {F::kPlayers}},
      {"kick", {F::kPlayers}},
      {"ban", {F::kPlayers}},
      {"unban", {F::kPlayers}},
      {"broadcast", {F::kPlayers}},
      {"roster", {F::kPlayers}},
      {"whitelist-kick", {F::kPlayers}},
      {"api-error", {F::kErrors}},
      {"webhook", {}},
  };
  for (const auto& c : kCases) {
    // Every kind is tried against every filter, so a kind that turns up in a group it does not
    // belong to fails as well as one that is missing.
    for (int i = 0; i < kActivityFilterCount; ++i) {
      // The cast needs the filters to be numbered from 0 without gaps.
      const F f = static_cast<F>(i);
      const bool expected =
          f == F::kAll || std::find(c.groups.begin(), c.groups.end(), f) != c.groups.end();
      EXPECT_EQ(KindMatches(c.kind, f), expected) << c.kind << " in " << ActivityFilterName(f);
    }
  }
}

TEST(ActivityFilter, LastFourteenDaysNewestFirstFiltered) {
  // The files are deliberately out of date order, so the result cannot simply follow the order of
  // the input.
  const std::vector<ActivityFile> files = {
      {"Korvane-20261215.log",
       "2026-12-15 23:00:00 [start] b1\r\n"
       "2026-12-15 23:10:00 [crash] b2\r\n"},
      {"Korvane-20261216.log",
       "2026-12-16 01:00:00 [backup-made] c1\r\n"
       "not a log line\r\n"
       "2026-12-16 01:00:00 [crash] c2\r\n"
       "2026-12-16 02:00:00 [player-join] c3"},  // last line without its end
      {"Korvane-20261203.log", "2026-12-03 10:00:00 [crash] a1\r\n"},   // 14th day back
      {"Korvane-20261202.log", "2026-12-02 10:00:00 [crash] old\r\n"},  // 15th: left out
      {"Korvane-20261217.log", "2026-12-17 10:00:00 [crash] future\r\n"},
      {"notes.txt", "2026-12-16 03:00:00 [crash] not a log file\r\n"},
  };
  // Today counts as the first day. Fourteen days back from the 16th therefore start on the 3rd,
  // which keeps a1 and drops the file of the 2nd.
  const LocalTime today{2026, 12, 16, 12, 0, 0};
  // c1 and c2 carry the same time; the one written later comes first. The malformed line and the
  // file dated tomorrow leave no trace.
  EXPECT_EQ(Texts(RecentActivity(files, today, 14, ActivityFilter::kAll)),
            (std::vector<std::string>{"c3", "c2", "c1", "b2", "b1", "a1"}));
  EXPECT_EQ(Texts(RecentActivity(files, today, 14, ActivityFilter::kCrash)),
            (std::vector<std::string>{"c2", "b2", "a1"}));
  // One day means today alone, so the 15th is already out.
  EXPECT_EQ(Texts(RecentActivity(files, today, 1, ActivityFilter::kAll)),
            (std::vector<std::string>{"c3", "c2", "c1"}));
  EXPECT_TRUE(RecentActivity({}, today, 14, ActivityFilter::kAll).empty());
  // A file that exists but holds nothing adds no blank line.
  EXPECT_TRUE(RecentActivity({{"Korvane-20261216.log", ""}}, today, 14, ActivityFilter::kAll)
                  .empty());
  EXPECT_EQ(ActivityTimeText({2026, 1, 2, 3, 4, 5}), "2026-01-02 03:04:05");
}

TEST(ActivityFilter, ObserversSeeEveryLineAsWritten) {
  testing::FakeLogFolder folder;
  ActivityLog log(folder, [] { return LocalTime{2026, 12, 16, 5, 0, 0}; });
  // Registered before the first Write, so that the observer can be shown to get the masked text.
  log.AddSecret("s3cret");
  std::vector<std::string> seen;
  log.AddObserver([&](const std::string& kind, const std::string& text) {
    seen.push_back(kind + "|" + text);
  });
  // The line break becomes a blank, which keeps an entry on one line, and the secret becomes ***.
  log.Write(log_kind::kCrash, "pw s3cret\nend");
  folder.failWrites = true;
  log.Write(log_kind::kRestart, "x");  // observed even when the file refuses it
  EXPECT_EQ(seen, (std::vector<std::string>{"crash|pw *** end", "restart|x"}));
}

}  // namespace
}  // namespace korvane
