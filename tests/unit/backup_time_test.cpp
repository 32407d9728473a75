/*
 * Checks the two texts made from a LocalTime, a ten-character stamp and a Chinese date-time.
 * Stamps are compared with fixed strings. The date-time is written by FormatBackupTime, read back
 * by ParseBackupTime, and must also come out of BackupDisplayTime in its padded form.
 */
#include "backups/backup_time.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The clock counts as UTC+8, and the milliseconds follow the seconds as three digits: 08:00:07
// with 42 ms gives "7", then "7042", then zeros up to ten characters.
TEST(BackupStamp, SecondsSince1970At8OClockCutAndPaddedToTen) {
  struct Case {
    LocalTime now;
    int ms;
    const char* expected;
  } cases[] = {
      // UTC+8 wall clock of Unix time 1706162415.
      {{2024, 1, 25, 14, 0, 15}, 123, "1706162415"},
      {{2001, 9, 9, 9, 46, 40}, 5, "1000000000"},  // first ten-digit second
      // Nine digits before 2001-09-09: the first millisecond digit follows.
      {{2000, 1, 1, 0, 0, 0}, 789, "9466560007"},
      {{2000, 1, 1, 0, 0, 0}, 5, "9466560000"},  // "005": padded before the cut
      // Few digits: padded on the right with "0".
      {{1970, 1, 1, 8, 0, 7}, 42, "7042000000"},
      {{2024, 2, 29, 23, 59, 59}, 999, "1709222399"},  // leap day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeBackupStamp(c.now, c.ms), c.expected) << c.expected;
  }
}

TEST(BackupTimeText, WritesTheFourShapesAndReadsThemBack) {
  struct Case {
    LocalTime time;
    const char* text;
  } cases[] = {
      {{2024, 1, 25, 9, 5, 30}, "2024年1月25日9时5分30秒"},
      {{2024, 1, 25, 9, 0, 30}, "2024年1月25日9时0分30秒"},
      {{2024, 1, 25, 0, 0, 1}, "2024年1月25日0时0分1秒"},
      {{2024, 12, 5, 23, 59, 0}, "2024年12月5日23时59分"},
      {{2024, 12, 5, 0, 7, 0}, "2024年12月5日0时7分"},
      {{2024, 1, 25, 9, 0, 0}, "2024年1月25日9时"},
      {{2024, 1, 25, 0, 0, 0}, "2024年1月25日"},  // midnight
  };
  for (const Case& c : cases) {
    // Zero parts are dropped only from the end: 9:00:00 stops at the hour, while 9:00:30 keeps its
    // zero minute.
    EXPECT_EQ(FormatBackupTime(c.time), c.text);
    LocalTime back;
    ASSERT_TRUE(ParseBackupTime(c.text, &back)) << c.text;
    // Compared through the display form, which shows all six fields, so a part missing from the
    // text must read back as zero.
    EXPECT_EQ(FormatDisplayTime(back), FormatDisplayTime(c.time)) << c.text;
  }
}

TEST(BackupTimeText, RefusesTextsThatAreNoDateTime) {
  // 2023 has no 29 February, and the trailing "x" shows that the whole text must match, not just
  // its start.
  for (const char* text : {"", "hello", "2024年1月", "2024年13月1日", "2023年2月29日",
                           "2024年1月25日25时", "2024年1月25日9时61分", "2024年1月25日9时5分30秒x",
                           "年1月25日", "2024-01-25 09:05:30"}) {
    LocalTime t;
    EXPECT_FALSE(ParseBackupTime(text, &t)) << text;
  }
}

TEST(BackupTimeText, DisplayFormPadsTheTimeAndKeepsUnreadableTextAsItIs) {
  EXPECT_EQ(BackupDisplayTime("2024年1月25日9时5分30秒"), "2024年1月25日 - 09时:05分:30秒");
  EXPECT_EQ(BackupDisplayTime("2024年1月25日"), "2024年1月25日 - 00时:00分:00秒");
  EXPECT_EQ(BackupDisplayTime("2024年1月25日9时"), "2024年1月25日 - 09时:00分:00秒");
  EXPECT_EQ(BackupDisplayTime("edited by hand"), "edited by hand");
}

}  // namespace
}  // namespace korvane
