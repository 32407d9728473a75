// The portable rules of the process table: the server's image names, the
// launcher's own server process, and a process tree.
#include <gtest/gtest.h>

#include "platform/process.h"

namespace korvane {
namespace {

TEST(ServerImageName, MatchesEitherNameIgnoringOnlyAsciiCase) {
  struct Case {
    const char* name;
    bool matches;
  } cases[] = {
      {"PalServer-Win64-Shipping-Cmd.exe", true},
      {"PalServer-Win64-Test-Cmd.exe", true},
      {"PALSERVER-WIN64-TEST-CMD.EXE", true},
      {"palserver-win64-shipping-cmd.EXE", true},
      {"PalServer-Win64-Test-Cmd.exe.bak", false},
      {"PalServer_Win64-Test-Cmd.exe", false},
      {"PalServer-Win64-Shipping.exe", false},
      {"PalServer.exe", false},
      {" PalServer-Win64-Test-Cmd.exe", false},
      {"", false},
      // Full-width letters are not ASCII letters.
      {"ＰalServer-Win64-Test-Cmd.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsServerImageName(c.name), c.matches) << c.name;
}

TEST(FindServerProcess, TakesOnlyTheChildOfTheGivenLauncher) {
  const std::vector<ProcessEntry> table = {
      {4, 0, "System"},
      {10, 4, "PalServer.exe"},
      {20, 4, "PalServer-Win64-Shipping-Cmd.exe"},  // a stray one, started by hand
      {30, 10, "notepad.exe"},                     // another child of the launcher
      {40, 10, "PALSERVER-WIN64-SHIPPING-CMD.EXE"},
      {50, 10, "PalServer-Win64-Test-Cmd.exe"},
      {60, 11, "PalServer-Win64-Test-Cmd.exe"},
  };
  EXPECT_EQ(FindServerProcessIn(table, 10), 40u);
  EXPECT_EQ(FindServerProcessIn(table, 11), 60u);
  EXPECT_EQ(FindServerProcessIn(table, 4), 20u);
  EXPECT_EQ(FindServerProcessIn(table, 12), 0u);
  EXPECT_EQ(FindServerProcessIn(table, 0), 0u);
  EXPECT_EQ(FindServerProcessIn({}, 10), 0u);
  // Processes whose parent id is 0 are never taken for a launcher's.
  EXPECT_EQ(FindServerProcessIn({{5, 0, "PalServer-Win64-Test-Cmd.exe"}}, 0), 0u);
}

TEST(FindServerProcess, PassesOverAProcessOlderThanTheLauncher) {
  // Id 10 belonged to another process before the launcher (created at 100)
  // got it; that process's server child is not the launcher's.
  const std::vector<ProcessEntry> table = {
      {20, 10, "PalServer-Win64-Test-Cmd.exe", 50},
      {30, 10, "PalServer-Win64-Shipping-Cmd.exe", 150},
  };
  EXPECT_EQ(FindServerProcessIn(table, 10, 100), 30u);
  EXPECT_EQ(FindServerProcessIn(table, 10, 0), 20u);
  EXPECT_EQ(FindServerProcessIn({table[0]}, 10, 100), 0u);
}

TEST(ProcessTree, CollectsDescendantsParentsFirstAndNothingElse) {
  const std::vector<ProcessEntry> table = {
      {1, 0, "init", 5},
      {300, 200, "grandchild.exe", 130},
      {100, 1, "PalServer.exe", 100},
      {200, 100, "PalServer-Win64-Shipping-Cmd.exe", 120},
      {400, 1, "other.exe", 90},
      {500, 400, "other-child.exe", 95},
      {600, 100, "second-child.exe", 125},
  };
  EXPECT_EQ(ProcessTreeOf(table, 100, 100), (std::vector<uint32_t>{100, 200, 600, 300}));
  EXPECT_EQ(ProcessTreeOf(table, 400, 90), (std::vector<uint32_t>{400, 500}));
  EXPECT_TRUE(ProcessTreeOf(table, 0, 0).empty());
  EXPECT_TRUE(ProcessTreeOf(table, 999, 0).empty());
}

TEST(ProcessTree, FindsOrphansOfAnEndedRootButNotAReusedId) {
  // The launcher (100, created at 100) has ended; its child lives on. An
  // older process (170) names 100 as its parent because that id belonged to
  // another process before the launcher: it and its child are not the
  // launcher's.
  const std::vector<ProcessEntry> table = {
      {150, 100, "PalServer-Win64-Shipping-Cmd.exe", 110},
      {160, 150, "helper.exe", 115},
      {170, 100, "older-than-launcher.exe", 50},
      {180, 170, "its-child.exe", 60},
  };
  EXPECT_EQ(ProcessTreeOf(table, 100, 100), (std::vector<uint32_t>{150, 160}));
  // Unknown creation times are taken on trust.
  EXPECT_EQ(ProcessTreeOf({{150, 100, "a", 0}, {160, 150, "b", 0}}, 100, 0),
            (std::vector<uint32_t>{150, 160}));
}

TEST(ProcessTree, SurvivesCyclesAndSelfParents) {
  // Ids are reused: a table may hold a loop of parent ids.
  const std::vector<ProcessEntry> table = {
      {10, 20, "a", 0}, {20, 10, "b", 0}, {30, 30, "c", 0}, {40, 30, "d", 0}};
  EXPECT_EQ(ProcessTreeOf(table, 10, 0), (std::vector<uint32_t>{10, 20}));
  EXPECT_EQ(ProcessTreeOf(table, 30, 0), (std::vector<uint32_t>{30, 40}));
}

}  // namespace
}  // namespace korvane
