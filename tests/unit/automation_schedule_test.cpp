/*
 * Checks how restart-time text becomes minutes of the day, how local time becomes a count of
 * seconds, and how a schedule decides at each look whether a restart is due. A set time fires when
 * it falls after the previous look and no later than the present one, so the order of the looks in
 * a case matters. The schedule carries the last look and what already fired from one call to the
 * next, which is why each scenario starts with a fresh one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "automation/restart_times.h"

namespace korvane {
namespace {

// Minutes come out sorted and without repeats: 16:30 is 16 * 60 + 30 = 990. Rejected entries keep
// their own spelling and their order in the text, while blank entries vanish without being
// reported.
TEST(RestartTimesParse, ReadsTimesAndReportsTheRest) {
  struct Case {
    const char* text;
    std::vector<int> minutes;
    std::vector<std::string> invalid;
  } cases[] = {
      {"04:00,16:00", {240, 960}, {}},
      {"", {}, {}},
      {" , ,", {}, {}},
      {" 16:00 ,4:00", {240, 960}, {}},       // blanks, one-digit hour, any order
      {"04:00，16:30", {240, 990}, {}},       // full-width comma
      {"23:59;00:00", {0, 1439}, {}},
      {"04:00,04:00,4:00", {240}, {}},        // repeats once
      {"24:00,12:60,4:0,4,abc,04:00", {240}, {"24:00", "12:60", "4:0", "4", "abc"}},
      {"04:00:00,-1:00,+4:00,004:00", {}, {"04:00:00", "-1:00", "+4:00", "004:00"}},
      {"０４:００", {}, {"０４:００"}},           // full-width digits are not read
  };
  for (const Case& c : cases) {
    const RestartTimes times = ParseRestartTimes(c.text);
    EXPECT_EQ(times.minutesOfDay, c.minutes) << c.text;
    EXPECT_EQ(times.invalid, c.invalid) << c.text;
  }
  EXPECT_EQ(FormatTimeOfDay(240), "04:00");
  EXPECT_EQ(FormatTimeOfDay(1439), "23:59");
}

// Seconds, month and year come last so that most cases can leave them out and land in January
// 2025. Mind the order: At(28, 23, 59, 4, 2) is 28 February, 23:59:04.
LocalTime At(int day, int hour, int minute, int second = 0, int month = 1, int year = 2025) {
  LocalTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

TEST(RestartTimesParse, LocalStampsCountAcrossMonthsAndYears) {
  EXPECT_EQ(LocalStamp(At(1, 0, 0, 0, 1, 1970)), 0);
  // 2024 has a 29 February, so the two midnights lie 172800 seconds apart, not 86400.
  EXPECT_EQ(LocalStamp(At(1, 0, 0, 0, 3, 2024)) - LocalStamp(At(28, 0, 0, 0, 2, 2024)),
            2 * 86400);  // leap day
  EXPECT_EQ(LocalStamp(At(1, 0, 0, 0, 1, 2025)) - LocalStamp(At(31, 23, 59, 59, 12, 2024)), 1);
}

// One status tick: what the clock says and what the server is doing.
struct Tick {
  // Must stay non-explicit, or the nested braces in the tick lists below no longer convert. A tick
  // given only a time means a running server, no restart under way and nothing expected to fire.
  Tick(LocalTime now, bool running = true, bool restarting = false,
       std::optional<int> fires = std::nullopt)
      : now(now), running(running), restarting(restarting), fires(fires) {}
  LocalTime now;
  bool running;
  bool restarting;
  std::optional<int> fires;  // the set time expected to fire
};

// Replays the ticks on one schedule, using the Check without an elapsed time, so gaps are judged
// by the wall clock alone.
void RunTicks(const char* name, const std::string& times, const std::vector<Tick>& ticks,
         int64_t maxGap = RestartSchedule::kDefaultMaxGapSeconds) {
  RestartSchedule schedule(maxGap);
  schedule.SetTimes(ParseRestartTimes(times).minutesOfDay);
  for (size_t i = 0; i < ticks.size(); ++i) {
    const Tick& t = ticks[i];
    EXPECT_EQ(schedule.Check(t.now, t.running, t.restarting), t.fires) << name << ", tick " << i;
  }
}

TEST(RestartSchedule, FiresEachSetTimeOncePerDay) {
  RunTicks("fires at the time, once",
      "04:00,16:00",
      {{At(1, 3, 59, 55)},
       {At(1, 4, 0, 2), true, false, 240},
       {At(1, 4, 0, 9)},
       {At(1, 4, 0, 15)}});
  // With no earlier look there is no interval for 04:00 to fall into, and the next interval begins
  // after 04:00:00.
  RunTicks("the first look sets the start, fires nothing",
      "04:00", {{At(1, 4, 0, 0)}, {At(1, 4, 0, 5)}});
  // The end of the interval counts as inside it; the start does not, or the same second could fire
  // twice.
  RunTicks("exactly on the second",
      "04:00", {{At(1, 3, 59, 59)}, {At(1, 4, 0, 0), true, false, 240}});
  RunTicks("again the next day, not before",
      "04:00",
      {{At(1, 3, 59, 58)},
       {At(1, 4, 0, 3), true, false, 240},
       {At(1, 23, 59, 58)},
       {At(2, 0, 0, 4)},
       {At(2, 3, 59, 59)},
       {At(2, 4, 0, 5), true, false, 240}});
  // The expected 0 is midnight as a minute of the day, a real firing and not the empty optional.
  RunTicks("midnight across the day change",
      "00:00",
      {{At(31, 23, 59, 57, 12, 2024)},
       {At(1, 0, 0, 3, 1, 2025), true, false, 0},
       {At(1, 0, 0, 9, 1, 2025)}});
  // February 2025 has 28 days, so the last two looks are only 7 seconds apart.
  RunTicks("across a month's end",
      "00:00,23:59",
      {{At(28, 23, 58, 58, 2)},
       {At(28, 23, 59, 4, 2), true, false, 1439},
       {At(28, 23, 59, 58, 2)},
       {At(1, 0, 0, 5, 3), true, false, 0}});
}

TEST(RestartSchedule, MissedTimesDoNotFireLate) {
  // The look at 04:00:02 uses up the time although the server is stopped, so nothing is left to
  // fire when it runs again.
  RunTicks("server stopped at the time, running again after",
      "04:00",
      {{At(1, 3, 59, 55)},
       {At(1, 4, 0, 2), false},
       {At(1, 4, 0, 9)},
       {At(1, 4, 1, 0)}});
  RunTicks("PC asleep over the time",
      "04:00",
      {{At(1, 3, 50, 0)},
       {At(1, 6, 30, 0)},  // woke long after
       {At(1, 6, 30, 5)}});
  // 03:57:59 to 04:00:00 is 121 seconds, one more than the 120 allowed; the next case has exactly
  // 120 and fires.
  RunTicks("a gap just over the limit",
      "04:00", {{At(1, 3, 57, 59)}, {At(1, 4, 0, 0)}}, 120);
  RunTicks("a gap just at the limit",
      "04:00", {{At(1, 3, 58, 0)}, {At(1, 4, 0, 0), true, false, 240}}, 120);
  // The times of day are 5 seconds apart but the dates make it a day and 5 seconds, so the gap has
  // to be measured with the date.
  RunTicks("asleep a whole day",
      "04:00", {{At(1, 3, 59, 58)}, {At(2, 4, 0, 3)}, {At(2, 4, 0, 8)}});
  RunTicks("clock set back over the time does not fire it twice",
      "04:00",
      {{At(1, 3, 59, 58)},
       {At(1, 4, 0, 3), true, false, 240},
       {At(1, 3, 59, 50)},   // set back
       {At(1, 3, 59, 58)},
       {At(1, 4, 0, 4)}});   // same day: already done
}

// The status ticks as the clocks go forward for daylight saving (a time
// zone seam: the wall clock and a clock that does not jump, side by side).
TEST(RestartSchedule, ATimeDaylightSavingSkipsFiresAtTheFirstLookAfterTheJump) {
  struct Look {
    LocalTime wall;
    // Milliseconds since the first look on the clock that does not jump. Comparing its advance
    // with that of the wall clock tells a jump from a sleep.
    int64_t elapsedMs;
    std::optional<int> fires;
  };
  // In the first case the wall clock gains 3605 seconds while 5 pass, an hour's jump, so the
  // skipped 02:30 fires as 150. Four hours gained in 5 seconds is no such jump and fires nothing.
  // When the clocks go back, 02:30 comes round again on the same date and stays done.
  const struct {
    const char* name;
    const char* times;
    std::vector<Look> looks;
  } cases[] = {
      {"02:30 on the night 02:00 becomes 03:00", "02:30",
       {{At(31, 1, 59, 57, 3, 2024), 0, std::nullopt},
        {At(31, 3, 0, 2, 3, 2024), 5000, 150},
        {At(31, 3, 0, 7, 3, 2024), 10000, std::nullopt},
        {At(31, 3, 30, 0, 3, 2024), 10000 + 1793000, std::nullopt}}},
      {"02:00 itself, never shown that night", "02:00",
       {{At(31, 1, 59, 58, 3, 2024), 0, std::nullopt},
        {At(31, 3, 0, 3, 3, 2024), 5000, 120}}},
      {"03:00 and 02:30: one restart", "02:30,03:00",
       {{At(31, 1, 59, 58, 3, 2024), 0, std::nullopt},
        {At(31, 3, 0, 1, 3, 2024), 3000, 150},
        {At(31, 3, 0, 6, 3, 2024), 8000, std::nullopt}}},
      {"an ordinary night", "04:00",
       {{At(1, 3, 59, 58), 0, std::nullopt}, {At(1, 4, 0, 3), 5000, 240}}},
      {"the clock set forward by hand, hours: let go", "04:00",
       {{At(1, 1, 0, 0), 0, std::nullopt}, {At(1, 5, 0, 0), 5000, std::nullopt}}},
      {"asleep past the time, the wall clock agreeing: let go", "04:00",
       {{At(1, 3, 50, 0), 0, std::nullopt}, {At(1, 6, 30, 0), 9600000, std::nullopt}}},
      {"clocks going back: the repeated hour fires once", "02:30",
       {{At(27, 2, 29, 58, 10, 2024), 0, std::nullopt},
        {At(27, 2, 30, 3, 10, 2024), 5000, 150},
        {At(27, 2, 59, 58, 10, 2024), 1800000, std::nullopt},
        {At(27, 2, 0, 3, 10, 2024), 1805000, std::nullopt},  // back an hour
        {At(27, 2, 29, 58, 10, 2024), 3600000, std::nullopt},
        {At(27, 2, 30, 3, 10, 2024), 3605000, std::nullopt}}},
  };
  for (const auto& c : cases) {
    RestartSchedule schedule;
    schedule.SetTimes(ParseRestartTimes(c.times).minutesOfDay);
    for (size_t i = 0; i < c.looks.size(); ++i) {
      const Look& look = c.looks[i];
      EXPECT_EQ(schedule.Check(look.wall, look.elapsedMs, true, false), look.fires)
          << c.name << ", look " << i;
    }
  }
}

TEST(RestartSchedule, TimesCloseTogetherAndARestartUnderWay) {
  // The restart flag matters only at the look where a time falls due: it is set at 04:00:40 but
  // clear at 04:01:03, so 241 still fires.
  RunTicks("one minute apart, checked in between: both",
      "04:00,04:01",
      {{At(1, 3, 59, 58)},
       {At(1, 4, 0, 2), true, false, 240},
       {At(1, 4, 0, 40), true, true},  // the first restart counting down
       {At(1, 4, 1, 3), true, false, 241}});
  RunTicks("the same time written thrice fires once",
      "04:00,04:00,4:00,04:01",
      {{At(1, 3, 59, 59)},
       {At(1, 4, 0, 0), true, false, 240},
       {At(1, 4, 0, 20)}});
  // Check returns a single time, so the earlier one is reported and 04:01 is used up with it. The
  // 80-second gap is within the default limit.
  RunTicks("both inside one long-ish interval: one restart, the first",
      "04:00,04:01",
      {{At(1, 3, 59, 50)}, {At(1, 4, 1, 10), true, false, 240}, {At(1, 4, 1, 15)}});
  // The time counts as done for the day, so it does not fire once the restart is over.
  RunTicks("due while a restart is under way: served by it",
      "04:00",
      {{At(1, 3, 59, 58)},
       {At(1, 4, 0, 3), true, true},
       {At(1, 4, 0, 9)},
       {At(1, 4, 0, 15)}});
  RunTicks("no times: nothing",
      "", {{At(1, 3, 59, 58)}, {At(1, 4, 0, 3)}});
}

TEST(RestartSchedule, NewTimesCountFromTheLastLook) {
  RestartSchedule schedule;
  // A look with no times set still records the moment, which gives the times set next an interval
  // to fall into.
  EXPECT_EQ(schedule.Check(At(1, 3, 59, 58), true, false), std::nullopt);
  schedule.SetTimes({240});
  EXPECT_EQ(schedule.Check(At(1, 4, 0, 3), true, false), std::optional<int>(240));
  // Replacing the times keeps the last look, 04:00:03, so 04:01 falls between it and 04:01:02.
  // Were the look reset, this check would count as a first one and fire nothing.
  schedule.SetTimes({241});  // changed between two looks
  EXPECT_EQ(schedule.Check(At(1, 4, 1, 2), true, false), std::optional<int>(241));
  EXPECT_EQ(schedule.Times(), std::vector<int>{241});
}

}  // namespace
}  // namespace korvane
