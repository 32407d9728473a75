// Which points retention keeps when the wall clock misleads: set back (an
// RTC reset, a VM revert), set forward by mistake, or moved an hour by
// daylight-saving time. Points are ordered and aged by the UTC moment each
// one records, and no point ever takes the place of another.
#include <gtest/gtest.h>

#include <ctime>

#include "backup_fake_files.h"
#include "backups/backup_time.h"

namespace korvane::testing {
namespace {

// The wall-clock reading `seconds` after 1970-01-01 00:00:00.
LocalTime WallClockAt(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::vector<std::string> Names(const std::vector<BackupPoint>& points) {
  std::vector<std::string> names;
  for (const BackupPoint& p : points) names.push_back(p.name);
  return names;
}

bool Logged(const std::vector<std::string>& log, const std::string& part) {
  for (const std::string& line : log) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

constexpr int64_t kMinute = 60, kHour = 3600, kDay = 86400;

// The store keeps the newest `keepAutoPoints` periodic points and those
// younger than `keepDays` days (0: that rule is off).
void KeepAutoPoints(PointsFixture& f, int keepAutoPoints, int keepDays) {
  BackupSettings settings;
  settings.keepAutoPoints = keepAutoPoints;
  settings.keepDays = keepDays;
  f.store.SetSettings(settings);
}

TEST(BackupClockRules, RetentionFollowsTheRecordedMomentNotTheWallClock) {
  struct Step {
    int64_t wallShift;  // the wall clock moves by this much before the point...
    int64_t utcShift;   // ...and UTC by this much
  };
  struct Case {
    const char* what;
    int keepAutoPoints, keepDays;
    std::vector<Step> steps;          // one periodic point after each step
    std::vector<int> kept;            // indexes of the points left, in creation order
    const char* logged;               // a part of a log line, or ""
  } cases[] = {
      {"clock set back two days, small keep count: the new point stays, the oldest goes", 2, 0,
       {{0, 0}, {10 * kMinute, 10 * kMinute}, {-2 * kDay, -2 * kDay}},
       {2, 1}, ""},
      {"daylight-saving fall-back: the wall clock repeats an hour, UTC goes on", 1, 0,
       {{0, 0}, {-50 * kMinute, 10 * kMinute}},
       {1}, ""},
      {"clock set forward a month with Keep_Days: nothing goes, now or at the next points", 0, 7,
       {{0, 0}, {10 * kMinute, 10 * kMinute}, {30 * kDay, 30 * kDay}, {10 * kMinute, 10 * kMinute},
        {10 * kMinute, 10 * kMinute}},
       {0, 1, 2, 3, 4}, "不计入"},
      {"clock set back with Keep_Days: the age rule waits, the count rule still applies", 3, 1,
       {{0, 0}, {10 * kMinute, 10 * kMinute}, {10 * kMinute, 10 * kMinute}, {-3 * kDay, -3 * kDay}},
       {3, 1, 2}, "暂不按保留天数"},
      {"a clock that agrees with the record: the age rule applies", 0, 1,
       {{0, 0}, {20 * kHour, 20 * kHour}, {20 * kHour, 20 * kHour}},
       {1, 2}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointsFixture f;
    KeepAutoPoints(f, c.keepAutoPoints, c.keepDays);
    f.MakeLiveSave();
    int64_t wall = WallClockSeconds(f.now), utc = f.Utc();
    std::vector<std::string> made;
    for (const Step& step : c.steps) {
      wall += step.wallShift;
      utc += step.utcShift;
      f.now = WallClockAt(wall);
      f.utc = utc;
      std::string name;
      ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name), CreateResult::kCreated);
      made.push_back(name);
    }
    std::vector<std::string> expected;
    for (int i : c.kept) expected.push_back(made[i]);
    EXPECT_EQ(Names(f.store.PointsByCreation()), expected);
    if (*c.logged) {
      EXPECT_TRUE(Logged(f.log, c.logged)) << ::testing::PrintToString(f.log);
    }
  }
}

// A periodic point as a store holds it, made `secondsAgo` before the
// fixture's UTC clock (negative: after it), in a run of the server.
void AddAutoPoint(PointsFixture& f, const std::string& name, int64_t secondsAgo,
                  const std::string& run = "", bool fullCopy = false, bool byHand = false) {
  std::string info = "[INFO]\r\nTime=2024年1月1日\r\n";
  if (!byHand) info += "Kind=Auto\r\n";
  info += "Created_UTC=" + std::to_string(f.Utc() - secondsAgo) + "\r\n";
  if (fullCopy) info += "Full_Copy=1\r\n";
  if (!run.empty()) info += "Server_Run=" + run + "\r\n";
  f.MakePointByHand(name, info);
}

// The clock ran a month ahead for a while and is right again: the points
// made meanwhile count as made now, so the age rule goes on and the next
// point is no full copy for their sake.
TEST(BackupClockRules, PointsMadeWhileTheClockRanAheadCountAsMadeNowOnceItIsRightAgain) {
  PointsFixture f;
  f.utc = f.Utc();
  KeepAutoPoints(f, 0, 7);
  // Three weeks apart, in two runs of the server: the stretch between counts.
  AddAutoPoint(f, "1700000001", 20 * kDay, "1", true);
  AddAutoPoint(f, "1700000002", 2 * kHour, "2", true);  // the last before the jump
  AddAutoPoint(f, "1800000001", -30 * kDay, "", true);
  AddAutoPoint(f, "1800000002", -30 * kDay - 10 * kMinute);
  f.MakeLiveSave();
  std::string name;
  PointReport report;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name, &report), CreateResult::kCreated);
  EXPECT_EQ(report.removed, std::vector<std::string>{"1700000001"});
  EXPECT_FALSE(report.fullCopy);  // the last full copy known in time is two hours old
  const std::vector<BackupPoint> points = f.store.PointsByCreation();
  EXPECT_EQ(Names(points),
            (std::vector<std::string>{"1700000002", name, "1800000001", "1800000002"}));
  ASSERT_EQ(points.size(), 4u);
  EXPECT_FALSE(points[1].madeAhead);
  EXPECT_TRUE(points[2].madeAhead);
  EXPECT_EQ(points[2].createdUtc, f.Utc());
  EXPECT_FALSE(Logged(f.log, "暂不按保留天数")) << ::testing::PrintToString(f.log);
}

// A stretch of more than a day without points counts towards the ages once
// the server was started again across it; within one run (a clock that
// jumped while the server ran) or where no run is recorded, it stays out.
TEST(BackupClockRules, AStretchWithoutPointsCountsOnceTheServerRanAgainAfterIt) {
  struct Point {
    int64_t hoursAgo;
    const char* run;
    bool byHand;
  };
  struct Case {
    const char* what;
    std::vector<Point> points;  // named 1700000001, 1700000002, ... in this order
    std::vector<std::string> removed;
  } cases[] = {
      {"a server run at weekends ages its points out",
       {{216, "100", false}, {214, "100", false}, {50, "200", false}, {48, "200", false},
        {2, "300", false}},
       {"1700000001", "1700000002"}},
      {"one run across the stretch: a clock that jumped, left out",
       {{216, "100", false}, {214, "100", false}, {50, "100", false}, {2, "100", false}},
       {}},
      {"points of older stores record no run: left out as before",
       {{216, "", false}, {214, "", false}, {50, "", false}, {2, "", false}},
       {}},
      {"a point by hand between the runs does not hide the new run",
       {{216, "100", false}, {214, "100", false}, {51, "", true}, {50, "200", false},
        {2, "200", false}},
       {"1700000001", "1700000002"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PointsFixture f;
    f.utc = f.Utc();
    KeepAutoPoints(f, 0, 3);
    for (size_t i = 0; i < c.points.size(); ++i) {
      AddAutoPoint(f, "170000000" + std::to_string(i + 1), c.points[i].hoursAgo * kHour,
                   c.points[i].run, false, c.points[i].byHand);
    }
    EXPECT_EQ(f.store.PruneAutoPoints(), c.removed);
  }
  // A periodic point records its run.
  PointsFixture f;
  f.MakeLiveSave();
  PointRequest request;
  request.kind = PointKind::kAuto;
  request.serverRun = "4242";
  PointReport report;
  ASSERT_EQ(f.store.CreateBackupPoint(request, &report), CreateResult::kCreated);
  EXPECT_EQ(f.store.ReadPoint(report.name)->serverRun, "4242");
}

TEST(BackupClockRules, ANameInUseIsNeverTakenOver) {
  PointsFixture f;
  f.MakeLiveSave("v1");
  std::string byHand;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &byHand), CreateResult::kCreated);
  const auto before = Snapshot(f.Point(byHand));
  // Back to the same local second (the clock set back an hour and an hour
  // later): a periodic point gets a free name and the point by hand stays.
  f.MakeLiveSave("v2");
  f.utc = f.Utc() + kHour;
  std::string periodic;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &periodic), CreateResult::kCreated);
  EXPECT_EQ(periodic, byHand + "-2");
  EXPECT_EQ(Snapshot(f.Point(byHand)), before);
  EXPECT_EQ(ReadBytes(f.Point(periodic) / "Saved/SaveGames/0/ABC/Level.sav"), "world v2");
  // A third in that second takes "-3"; the order is that of the making.
  std::string third;
  f.utc = *f.utc + kMinute;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &third), CreateResult::kCreated);
  EXPECT_EQ(third, byHand + "-3");
  EXPECT_EQ(Names(f.store.PointsByCreation()), (std::vector<std::string>{byHand, periodic, third}));
  // An interrupted copy under such a name is ours and is swept at start.
  fs::create_directories(f.Root() / (byHand + "-4.partial") / "Saved");
  f.store.RemoveLeftovers();
  EXPECT_FALSE(fs::exists(f.Root() / (byHand + "-4.partial")));
}

TEST(BackupClockRules, PointsOfOlderStoresAreOrderedByTheirTimeText) {
  PointsFixture f;
  // Made before the store recorded UTC: their Time text is read in the
  // zone the clock is in now (UTC+8 here). The name order says otherwise.
  f.MakePointByHand("1800000000", "[INFO]\r\nTime=2024年1月20日10时0分0秒\r\nKind=Auto\r\n");
  f.MakePointByHand("1700000000", "[INFO]\r\nTime=2024年1月21日10时0分0秒\r\nKind=Auto\r\n");
  f.MakeLiveSave();
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kAuto, &name), CreateResult::kCreated);
  EXPECT_EQ(Names(f.store.PointsByCreation()),
            (std::vector<std::string>{"1800000000", "1700000000", name}));
  BackupSettings settings;
  settings.keepAutoPoints = 2;
  f.store.SetSettings(settings);
  EXPECT_EQ(f.store.PruneAutoPoints(), std::vector<std::string>{"1800000000"});
}

}  // namespace
}  // namespace korvane::testing
