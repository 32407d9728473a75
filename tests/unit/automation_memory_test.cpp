/*
 * Checks the rule that asks for a restart when a server's memory stays too high, and the reading
 * it relies on. MemoryWatch gets a limit and a number of checks, then one reading at a time, and
 * answers whether to fire. Its count carries over between calls, so the order of calls decides
 * each result. The last test measures the test process itself.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "automation/memory_watch.h"
#include "platform/process_memory.h"

#include <unistd.h>

namespace korvane {
namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// A reading must be above the limit to count; one at or below it, or an unreadable one, sets the
// count back to zero. Firing does so too: with two checks, five high readings fire at the second
// and the fourth.
TEST(MemoryWatch, FiresAfterTheGivenChecksInARowAboveTheLimit) {
  const std::optional<uint64_t> high = 9 * kGiB, low = 7 * kGiB, limit = 8 * kGiB,
                                unreadable = std::nullopt;
  struct Case {
    const char* name;
    double limitGb;
    int checks;
    std::vector<std::optional<uint64_t>> readings;
    std::vector<bool> fires;
  } cases[] = {
      {"three in a row", 8, 3, {high, high, high}, {false, false, true}},
      {"a dip starts again", 8, 3, {high, high, low, high, high, high},
       {false, false, false, false, false, true}},
      {"at the limit is not above it", 8, 3, {limit, limit, limit}, {false, false, false}},
      {"an unreadable check breaks the run", 8, 2, {high, unreadable, high, high},
       {false, false, false, true}},
      {"staying high fires once per run", 8, 2, {high, high, high, high, high},
       {false, true, false, true, false}},
      {"one check", 8, 1, {low, high}, {false, true}},
      {"checks below 1 count as 1", 8, 0, {high}, {true}},
      {"off at 0 GB", 0, 1, {high, high}, {false, false}},
      {"fractional limit", 7.5, 1, {7 * kGiB + kGiB / 2 + 1}, {true}},
  };
  for (const Case& c : cases) {
    MemoryWatch watch;
    watch.Configure(GigabytesToBytes(c.limitGb), c.checks);
    std::vector<bool> fired;
    for (const auto& reading : c.readings) fired.push_back(watch.Observe(reading));
    EXPECT_EQ(fired, c.fires) << c.name;
  }
}

// Traces one watch through its whole life, so each step depends on the count the earlier ones
// left.
TEST(MemoryWatch, ANewRuleOrANewProcessCountsAfresh) {
  MemoryWatch watch;
  watch.Configure(GigabytesToBytes(1), 3);
  EXPECT_FALSE(watch.Observe(2 * kGiB));
  EXPECT_FALSE(watch.Observe(2 * kGiB));
  watch.Configure(GigabytesToBytes(1), 3);  // unchanged: keeps counting
  EXPECT_TRUE(watch.Observe(2 * kGiB));

  // The count began again when the watch fired, so these two readings reach only two of three.
  EXPECT_FALSE(watch.Observe(2 * kGiB));
  EXPECT_FALSE(watch.Observe(2 * kGiB));
  watch.Reset();  // the server was restarted
  EXPECT_EQ(watch.Streak(), 0);
  EXPECT_FALSE(watch.Observe(2 * kGiB));

  // One reading was counted since the reset. The new limit drops it, although 2 GiB is above 1.5
  // as well.
  watch.Configure(GigabytesToBytes(1.5), 3);  // changed: from zero
  EXPECT_EQ(watch.Streak(), 0);
}

// The last readings are kept whether or not the restart is on: a crash is
// told by them (memory near the machine's limit).
TEST(MemoryWatch, KeepsTheLastReadingsWithTheRestartOff) {
  MemoryWatch watch;
  // Three readings are kept, so the fourth pushes out the oldest. Note() works without
  // Configure(), and Reset() clears these readings along with the count.
  for (uint64_t bytes : {1u, 2u, 3u, 4u}) watch.Note(bytes);
  watch.Note(std::nullopt);  // a failed reading adds nothing
  EXPECT_EQ(watch.RecentReadings(), (std::vector<uint64_t>{2, 3, 4}));
  EXPECT_FALSE(watch.Enabled());
  watch.Reset();
  EXPECT_TRUE(watch.RecentReadings().empty());
}

// A negative size gives 0, the value that turns the watch off, not a huge unsigned limit.
TEST(MemoryWatch, GigabytesAreBinary) {
  EXPECT_EQ(GigabytesToBytes(8), 8 * kGiB);
  EXPECT_EQ(GigabytesToBytes(0.5), kGiB / 2);
  EXPECT_EQ(GigabytesToBytes(0), 0u);
  EXPECT_EQ(GigabytesToBytes(-3), 0u);
}

TEST(ProcessMemory, ReadsThisProcessAndGrowsWithWhatItHolds) {
  const uint32_t self = static_cast<uint32_t>(getpid());
  const std::optional<uint64_t> before = ProcessPrivateBytes(self);
  ASSERT_TRUE(before.has_value());
  EXPECT_GT(*before, 0u);
  // 64 MiB written to, so the pages are really ours.
  std::vector<char> block(64 * 1024 * 1024);
  for (size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(i);
  const std::optional<uint64_t> after = ProcessPrivateBytes(self);
  ASSERT_TRUE(after.has_value());
  // Asks for 48 of the 64 MiB, which leaves room for other memory the process gives back between
  // the two readings.
  EXPECT_GE(*after, *before + 48u * 1024 * 1024);
  // Uses the block after the second reading, so it has to stay in place until then.
  EXPECT_EQ(block[4096], static_cast<char>(4096));

  EXPECT_EQ(ProcessPrivateBytes(0x7FFFFFF0u), std::nullopt);  // no such process
}

}  // namespace
}  // namespace korvane
