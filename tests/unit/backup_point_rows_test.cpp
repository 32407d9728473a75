// The manager list's rows: folders shown before their info files are read,
// times read when first asked for or taken from the scan, non-points
// dropped with the selection kept on its point; and the scan's thread.
#include "backups/point_rows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace korvane::testing {
namespace {

// Folders "a".."e"; those in `none` hold no point, those in `busy` fail
// their first read only (a file held for a moment), the others show their
// own name upper-cased as their time. Counts the reads.
struct Reader {
  std::set<std::string> none, busy;
  std::map<std::string, int> reads;
  PointTimeReader Function() {
    return [this](const std::string& name) -> std::optional<std::string> {
      ++reads[name];
      if (none.count(name)) return std::nullopt;
      if (busy.count(name) && reads[name] == 1) return std::nullopt;
      std::string time = name;
      for (char& c : time) c = static_cast<char>(c - 'a' + 'A');
      return time;
    };
  }
};

TEST(PointRows, RowsShowAtOnceAndEachTimeIsReadOnceWhenFirstAsked) {
  Reader reader;
  PointRows rows(reader.Function());
  rows.Reset({"c", "b", "a"});
  ASSERT_EQ(rows.Count(), 3u);
  EXPECT_EQ(rows.Name(0), "c");
  EXPECT_TRUE(reader.reads.empty());  // names only so far
  EXPECT_FALSE(rows.Settled());

  EXPECT_EQ(rows.Time(1), "B");
  EXPECT_EQ(rows.Time(1), "B");
  EXPECT_EQ(reader.reads, (std::map<std::string, int>{{"b", 1}}));
  // The scan's answers: a row read already keeps its time; the others
  // need no read of their own.
  rows.Take(1, std::string("late"));
  rows.Take(0, std::string("C from the scan"));
  rows.Take(2, std::string("A from the scan"));
  EXPECT_EQ(rows.Time(1), "B");
  EXPECT_EQ(rows.Time(0), "C from the scan");
  EXPECT_EQ(reader.reads, (std::map<std::string, int>{{"b", 1}}));
  int selected = 0;
  EXPECT_FALSE(rows.Drop(&selected));
  EXPECT_TRUE(rows.Settled());
  EXPECT_EQ(rows.Names(), (std::vector<std::string>{"c", "b", "a"}));

  rows.Reset({});
  EXPECT_EQ(rows.Count(), 0u);
  EXPECT_TRUE(rows.Settled());
}

TEST(PointRows, DroppedFoldersLeaveAndTheSelectionStaysOnItsPoint) {
  struct Case {
    const char* what;
    std::set<std::string> none;
    int selected;
    std::vector<std::string> rows;
    int selectedAfter;
    std::set<std::string> busy = {};
  } cases[] = {
      {"a point whose first read failed stays", {"c"}, 1, {"e", "d", "b", "a"}, 1, {"d", "b"}},
      {"a row above the selection goes", {"e"}, 2, {"d", "c", "b", "a"}, 1},
      {"a row below the selection goes", {"b"}, 1, {"e", "d", "c", "a"}, 1},
      {"the selected top row goes: the next takes its place", {"e"}, 0, {"d", "c", "b", "a"}, 0},
      {"the selected last row goes: the new last", {"a", "b"}, 4, {"e", "d", "c"}, 2},
      {"the selected row and those after it go", {"c", "b", "a"}, 2, {"e", "d"}, 1},
      {"nothing selected stays so", {"c"}, -1, {"e", "d", "b", "a"}, -1},
      {"every row goes", {"a", "b", "c", "d", "e"}, 3, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reader reader;
    reader.none = c.none;
    reader.busy = c.busy;
    PointRows rows(reader.Function());
    rows.Reset({"e", "d", "c", "b", "a"});
    for (size_t row = 0; row < 5; ++row) rows.Time(row);
    EXPECT_FALSE(rows.Settled());  // read, but not yet dropped
    int selected = c.selected;
    EXPECT_TRUE(rows.Drop(&selected));
    EXPECT_EQ(rows.Names(), c.rows);
    EXPECT_EQ(selected, c.selectedAfter);
    EXPECT_TRUE(rows.Settled());
    EXPECT_FALSE(rows.Drop(&selected));
  }
}

TEST(PointRows, TheScansIndexesStayThoseOfTheFoldersAfterADrop) {
  Reader reader;
  reader.none = {"d", "c"};
  PointRows rows(reader.Function());
  rows.Reset({"e", "d", "c", "b"});
  rows.Take(1, std::nullopt);  // "d"
  int selected = 0;
  ASSERT_TRUE(rows.Drop(&selected));
  EXPECT_EQ(rows.Names(), (std::vector<std::string>{"e", "c", "b"}));
  rows.Take(2, std::nullopt);  // "c", now row 1
  rows.Take(3, std::string("B"));
  rows.Take(0, std::string("E"));
  rows.Take(7, std::string("no such folder"));
  ASSERT_TRUE(rows.Drop(&selected));
  EXPECT_EQ(rows.Names(), (std::vector<std::string>{"e", "b"}));
  EXPECT_EQ(rows.Time(1), "B");
  EXPECT_TRUE(rows.Settled());
  // Only the second reads of the folders that left: the rest came from the
  // scan.
  EXPECT_EQ(reader.reads, (std::map<std::string, int>{{"c", 1}, {"d", 1}}));
}

// Takes until the scan says it has read every folder (or 10 s pass).
PointTimeScan::Found TakeAll(PointTimeScan& scan) {
  PointTimeScan::Found all;
  for (int i = 0; i < 10000 && !all.finished; ++i) {
    PointTimeScan::Found found = scan.Take();
    for (auto& t : found.times) all.times.push_back(std::move(t));
    all.finished = found.finished;
    if (!all.finished) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return all;
}

TEST(PointTimeScan, ReadsEveryFolderInOrder) {
  Reader reader;
  reader.none = {"b"};
  PointTimeScan scan;
  scan.Start({"c", "b", "a"}, reader.Function());
  const PointTimeScan::Found found = TakeAll(scan);
  ASSERT_TRUE(found.finished);
  EXPECT_EQ(found.times, (std::vector<std::pair<size_t, std::optional<std::string>>>{
                             {0, "C"}, {1, std::nullopt}, {2, "A"}}));
  EXPECT_TRUE(scan.Take().times.empty());
}

// A refill starts over while a scan runs, and a closing window stops it:
// nothing read for the old folders is taken afterwards, and the reader is
// never called once Stop has returned.
TEST(PointTimeScan, AScanStartedOverOrStoppedLeavesNothingOfTheOldOne) {
  std::atomic<int> calls{0};
  std::atomic<bool> stopped{false};
  std::atomic<bool> calledAfterStop{false};
  auto slow = [&](const std::string& name) -> std::optional<std::string> {
    if (stopped.load()) calledAfterStop.store(true);
    ++calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return "old " + name;
  };
  std::vector<std::string> many;
  for (int i = 0; i < 2000; ++i) many.push_back("p" + std::to_string(i));

  PointTimeScan scan;
  scan.Start(many, slow);
  while (calls.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  scan.Start({"x", "y"}, [](const std::string& name) -> std::optional<std::string> {
    return "new " + name;
  });
  const PointTimeScan::Found found = TakeAll(scan);
  ASSERT_TRUE(found.finished);
  EXPECT_EQ(found.times, (std::vector<std::pair<size_t, std::optional<std::string>>>{
                             {0, "new x"}, {1, "new y"}}));
  EXPECT_LT(calls.load(), 2000);

  calls = 0;
  scan.Start(many, slow);
  while (calls.load() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  scan.Stop();
  stopped = true;
  const int callsAtStop = calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls.load(), callsAtStop);
  EXPECT_FALSE(calledAfterStop.load());
  EXPECT_FALSE(scan.Take().finished);  // stopped before its end
}

}  // namespace
}  // namespace korvane::testing
