/*
 * Checks small helpers by comparing their results with fixed values, mostly from tables of cases.
 * They cover number and marker parsing, time display, random values, message box flags, timer
 * changes and GBK conversion. The random range is tested through RandomInRangeFrom, which takes
 * its counter as an argument and so gives repeatable results.
 */
#include "common/helpers.h"

#include <gtest/gtest.h>

#include "common/message_box.h"
#include "common/text.h"

namespace korvane {
namespace {

// Parsing stops at the first character that does not fit: "12中3" gives 12, and "- 5" gives 0
// because no digit follows the sign. A number too large for int64_t ends at INT64_MAX.
TEST(TextToNumber, ReadsLeadingNumberAfterFoldingFullWidthForms) {
  struct Case {
    const char* text;
    int64_t expected;
  } cases[] = {
      {"120", 120},      {"30abc", 30},     {"", 0},          {"abc", 0},
      {"  -5", -5},      {"+7x", 7},        {"１２０", 120},  {"\u3000\uFF0D３", -3},
      {"1 2", 1},        {"- 5", 0},        {"99999999999999999999999", INT64_MAX},
      {"12中3", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.text), c.expected) << c.text;
}

TEST(TextBetween, FindsTextBetweenMarkers) {
  EXPECT_EQ(TextBetween("x[ip/]1.2.3.4[/ip]y", "[ip/]", "[/ip]", 0, false), "1.2.3.4");
  // Both markers are present but in the wrong order, so the end marker must come after the start
  // marker to count.
  EXPECT_EQ(TextBetween("[/ip]x[ip/]", "[ip/]", "[/ip]", 0, false), "");
  EXPECT_EQ(TextBetween("[IP/]a[/IP]", "[ip/]", "[/ip]", 0, false), "");
  EXPECT_EQ(TextBetween("[IP/]a[/IP]", "[ip/]", "[/ip]", 0, true), "a");
  // The marker "#引号" stands for a double quote character.
  EXPECT_EQ(TextBetween("k=\"v\" ", "#引号", "#引号", 0, false), "v");
  // Position 5 lies beyond the two-byte text, which gives an empty result.
  EXPECT_EQ(TextBetween("ab", "a", "b", 5, false), "");
}

TEST(FormatDisplayTime, PadsTimeButNotDate) {
  EXPECT_EQ(FormatDisplayTime({2024, 1, 25, 9, 5, 30}), "2024年1月25日 - 09时:05分:30秒");
  EXPECT_EQ(FormatDisplayTime({2024, 12, 5, 0, 0, 0}), "2024年12月5日 - 00时:00分:00秒");
}

TEST(RandomInRange, StaysInRangeForEveryCounter) {
  for (uint32_t counter = 0; counter < 200000; counter += 7) {
    uint32_t v = RandomInRangeFrom(counter, 2, 9);
    ASSERT_GE(v, 2u);
    ASSERT_LE(v, 9u);
    // With both bounds 0 the raw 15-bit value comes back, hence the limit of 32767.
    ASSERT_LE(RandomInRangeFrom(counter, 0, 0), 32767u);
  }
  // One step of the generator: (0 * 214013 + 2531011) >> 16 & 0x7FFF = 38.
  EXPECT_EQ(RandomInRangeFrom(0, 0, 0), 38u);
  // The range 97 to 122 holds 26 values and 38 % 26 is 12, so the result is 109, the letter "m".
  EXPECT_EQ(RandomInRangeFrom(0, 97, 122), 97u + 38u % 26u);
}

TEST(RandomLetters, GivesLowerCaseLetters) {
  // The letters differ from run to run, so only their number and range can be checked.
  std::string s = RandomLetters(12);
  ASSERT_EQ(s.size(), 12u);
  for (char c : s) EXPECT_TRUE(c >= 'a' && c <= 'z') << c;
}

// Task-modal is the bit 0x2000: 0x10010 becomes 0x12010, and flags that already carry it do not
// change.
TEST(MessageBoxFlags, AddsTaskModalUnlessSystemModal) {
  struct Case {
    unsigned given, shown;
  } cases[] = {
      {0x10010, 0x12010},                        // OK, error icon, set foreground
      {kMbYesNo | kMbIconQuestion, 0x2024},      // a question
      {kMbSystemModal | kMbIconError, 0x1010},   // system-modal stays as it is
      {kMbTaskModal | kMbOk, kMbTaskModal},      // already task-modal
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxFlags(c.given), c.shown) << std::hex << c.given;
}

// Zero and negative periods both mean stop, which changes nothing when the timer is not running.
TEST(ApplyTimerPeriod, RestartsOnlyOnANewPositivePeriod) {
  struct Case {
    int current, requested;
    TimerChange change;
  } cases[] = {
      {0, 5000, TimerChange::kStart},    {5000, 3000, TimerChange::kStart},
      {5000, 5000, TimerChange::kNone},  // a running countdown keeps its schedule
      {5000, 0, TimerChange::kStop},     {5000, -1, TimerChange::kStop},
      {0, 0, TimerChange::kNone},        {0, -60000, TimerChange::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyTimerPeriod(c.current, c.requested), c.change)
        << c.current << " -> " << c.requested;
  }
}

TEST(CountIdeographs, CountsOnlyTheUnifiedIdeographRange) {
  EXPECT_EQ(CountIdeographs("D:\\服务器\\panel"), 3u);
  EXPECT_EQ(CountIdeographs("D:\\Game Server (1)\\panel"), 0u);
  EXPECT_EQ(CountIdeographs("D:\\ゲーム\\한국\\，（）"), 0u);
  // The range runs from U+4E00 to U+9FA5 with both ends included; the other two characters lie
  // just outside it.
  EXPECT_EQ(CountIdeographs("\u9FA5\u9FA6\u4E00\u4DFF"), 2u);
}

TEST(Gbk, RoundTripsAndReplacesWhatItCannotHold) {
  EXPECT_EQ(Utf8ToGbk("服务端"), "\xB7\xFE\xCE\xF1\xB6\xCB");
  EXPECT_EQ(GbkToUtf8("\xB7\xFE\xCE\xF1\xB6\xCB"), "服务端");
  EXPECT_EQ(Utf8ToGbk("a😀b"), "a?b");
  EXPECT_TRUE(FitsGbk("【服务器】"));
  EXPECT_FALSE(FitsGbk("😀"));
  // The emoji takes two UTF-16 units, so this also covers surrogate pairs.
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("x😀€")), "x😀€");
  // A byte that is not valid UTF-8 becomes the replacement character instead of vanishing.
  EXPECT_EQ(Utf8ToUtf16("\xFF"), u"\uFFFD");
}

}  // namespace
}  // namespace korvane
