/*
 * Feeds captured-style SteamCMD text and app manifests to the build id readers, then checks how
 * the two ids decide whether an update runs. The readers are tested on plain strings first. The
 * query and the build check are then driven through a lambda in place of the program runner, so no
 * SteamCMD starts and the lambda can record when and how it was called. Tests that touch the disk
 * work in their own temporary folder, where the manifest or the cache file has to be laid down
 * before the call under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "common/file_util.h"
#include "update/build_id.h"
#include "temp_dir.h"

namespace korvane {
namespace {

// SteamCMD's console around the answer, in the shape it prints.
const char kNoiseBefore[] =
    "Redirecting stderr to 'C:\\PaLWorld_Data\\logs\\stderr.txt'\n"
    "[  0%] Checking for available updates...\n"
    "[----] Verifying installation...\n"
    "Steam Console Client (c) Valve Corporation - version 1733265492\n"
    "-- type 'quit' to exit --\n"
    "Loading Steam API...OK\n"
    "\n"
    "Connecting anonymously to Steam Public...OK\n"
    "Waiting for client config...OK\n"
    "Waiting for user info...OK\n"
    "AppID : 2394010, change number : 26231034/0, last change : Tue Dec 10 07:12:35 2024\n";
// Follows the closing brace of the app block, so a reader has to stop at the end of the block and
// not expect the text to end there.
const char kNoiseAfter[] = "Unloading Steam API...OK\n";

// Builds an app block with the given text as the public branch's build id, inserted as it stands,
// so "latest" gives a block with a non-numeric id. The rest holds traps: a "public" block under a
// depot's manifests that has no build id, a "beta" branch with build 99999999, and an argument
// string with escaped quotes and braces that would upset a reader counting braces without regard
// to strings.
std::string AppInfo(const std::string& publicBuild) {
  return std::string(
             "\"2394010\"\n"
             "{\n"
             "\t\"appid\"\t\t\"2394010\"\n"
             "\t\"common\"\n\t{\n"
             "\t\t\"name\"\t\t\"Palworld Dedicated Server\"\n"
             "\t\t\"type\"\t\t\"Tool\"\n"
             "\t\t\"oslist\"\t\t\"windows,linux\"\n"
             "\t}\n"
             "\t\"config\"\n\t{\n"
             "\t\t\"installdir\"\t\t\"PalServer\"\n"
             "\t\t\"launch\"\n\t\t{\n"
             "\t\t\t\"0\"\n\t\t\t{\n"
             "\t\t\t\t\"executable\"\t\t\"PalServer.exe\"\n"
             "\t\t\t\t\"arguments\"\t\t\"-log \\\"x\\\" {braces}\"\n"
             "\t\t\t}\n"
             "\t\t}\n"
             "\t}\n"
             "\t\"depots\"\n\t{\n"
             "\t\t\"2394012\"\n\t\t{\n"
             "\t\t\t\"manifests\"\n\t\t\t{\n"
             "\t\t\t\t\"public\"\n\t\t\t\t{\n"
             "\t\t\t\t\t\"gid\"\t\t\"5216893546457263420\"\n"
             "\t\t\t\t\t\"size\"\t\t\"4283658384\"\n"
             "\t\t\t\t}\n"
             "\t\t\t}\n"
             "\t\t}\n"
             "\t\t\"branches\"\n\t\t{\n"
             "\t\t\t\"public\"\n\t\t\t{\n"
             "\t\t\t\t\"buildid\"\t\t\"") +
         publicBuild +
         "\"\n"
         "\t\t\t\t\"timeupdated\"\t\t\"1733814755\"\n"
         "\t\t\t}\n"
         "\t\t\t\"beta\"\n\t\t\t{\n"
         "\t\t\t\t\"buildid\"\t\t\"99999999\"\n"
         "\t\t\t}\n"
         "\t\t}\n"
         "\t}\n"
         "}\n";
}

// The text is accepted when it holds a block for app 2394010 with a numeric build id under depots,
// branches, public. Anything short of that must give no value, so that a caller can tell "unknown"
// from a real build.
TEST(SteamBuildId, ReadsThePublicBranchAmidSteamCmdOutput) {
  struct Case {
    const char* name;
    std::string output;
    // No value means the output holds no usable answer. For the cut-off case, the first 300
    // characters end just inside "depots", before "branches" is reached, so the block is both
    // unterminated and without a build id. For the noise-first case, the quoted app id in the
    // sentence has no block after it, and the search must go on to the real one.
    std::optional<std::string> expected;
  } cases[] = {
      {"recorded shape", kNoiseBefore + AppInfo("16855220") + kNoiseAfter, "16855220"},
      {"CR LF line ends", [] {
         // Puts a carriage return before each newline of the recorded shape, so the expected id
         // stays 16855220 and must come out without a stray carriage return.
         std::string text = kNoiseBefore + AppInfo("16855220") + kNoiseAfter;
         std::string crlf;
         for (char c : text) {
           if (c == '\n') crlf += '\r';
           crlf += c;
         }
         return crlf;
       }(), "16855220"},
      {"the app id named in the noise first", "Looking up \"2394010\" now\n" +
                                                  AppInfo("17000001"), "17000001"},
      {"nothing printed (SteamCMD's known silence)", kNoiseBefore, std::nullopt},
      {"no public branch", kNoiseBefore + std::string("\"2394010\"\n{\n\"depots\"\n{\n}\n}\n"),
       std::nullopt},
      {"block cut off", kNoiseBefore + AppInfo("16855220").substr(0, 300), std::nullopt},
      {"build id no number", kNoiseBefore + AppInfo("latest"), std::nullopt},
      {"another app's block", "\"2394011\"\n{\n\"depots\"\n{\n\"branches\"\n{\n\"public\"\n"
                              "{\n\"buildid\" \"5\"\n}\n}\n}\n}\n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SteamBuildIdFromAppInfo(c.output), c.expected) << c.name;
  }
}

// The string reader is checked first, then the reader that finds the manifest below a data folder.
// Both report an unknown build as no value.
TEST(InstalledBuildId, ReadsTheAppManifest) {
  const std::string manifest =
      "\"AppState\"\n{\n\t\"appid\"\t\t\"2394010\"\n\t\"Universe\"\t\t\"1\"\n"
      "\t\"name\"\t\t\"Palworld Dedicated Server\"\n\t\"StateFlags\"\t\t\"4\"\n"
      "\t\"installdir\"\t\t\"PalServer\"\n\t\"buildid\"\t\t\"16855220\"\n"
      "\t\"InstalledDepots\"\n\t{\n\t\t\"2394012\"\n"
      "\t\t{\n\t\t\t\"manifest\"\t\t\"1\"\n\t\t}\n\t}\n}\n";
  EXPECT_EQ(InstalledBuildIdFromManifest(manifest), std::optional<std::string>("16855220"));
  // Build 0 counts as unknown, although it is a number. The next lines do the same for a missing
  // id, for text that ends before the value, and for a root block with another name.
  EXPECT_EQ(InstalledBuildIdFromManifest("\"AppState\" { \"buildid\" \"0\" }"), std::nullopt);
  EXPECT_EQ(InstalledBuildIdFromManifest("\"AppState\" { \"appid\" \"2394010\" }"), std::nullopt);
  EXPECT_EQ(InstalledBuildIdFromManifest("\"AppState\" { \"buildid\" "), std::nullopt);
  EXPECT_EQ(InstalledBuildIdFromManifest("\"Other\" { \"buildid\" \"5\" }"), std::nullopt);

  testing::TempDir dir;
  EXPECT_EQ(InstalledBuildId(dir.str(true)), std::nullopt);  // no manifest
  // The stream below does not create folders, so the parent has to exist before the file is
  // opened.
  std::filesystem::create_directories(dir.path() / "steamapps");
  // The stream is a temporary, closed and flushed at the end of this statement, so the manifest is
  // complete when the next line reads it.
  std::ofstream(dir.path() / "steamapps" / "appmanifest_2394010.acf") << manifest;
  EXPECT_EQ(InstalledBuildId(dir.str(true)), std::optional<std::string>("16855220"));
}

// Checks the order of the query's two steps, the command it builds and how it sorts the outcome. A
// usable answer outweighs exit code 7, but a timeout outweighs a usable answer.
TEST(SteamBuildId, QueryRemovesTheCacheThenAsksSteamCmd) {
  testing::TempDir dir;
  const std::string dataDir = dir.str(true);
  const std::filesystem::path cache = dir.path() / "appcache" / "appinfo.vdf";
  struct Case {
    const char* name;
    // The values are, in order: whether the program started, whether it timed out, its exit code
    // and its output.
    ProgramRun run;
    std::optional<std::string> buildId;
    SteamBuildQuery::Failure failure;
  } cases[] = {
      {"answers", {true, false, 0, kNoiseBefore + AppInfo("17000001") + kNoiseAfter},
       "17000001", SteamBuildQuery::Failure::kNone},
      {"answers with an exit code", {true, false, 7, AppInfo("17000001")}, "17000001",
       SteamBuildQuery::Failure::kNone},
      {"prints nothing useful", {true, false, 0, kNoiseBefore}, std::nullopt,
       SteamBuildQuery::Failure::kNoBuildId},
      {"does not start", {false, false, -1, ""}, std::nullopt,
       SteamBuildQuery::Failure::kNotStarted},
      {"hangs", {true, true, -1, AppInfo("17000001")}, std::nullopt,
       SteamBuildQuery::Failure::kTimedOut},
  };
  for (const Case& c : cases) {
    // The query deletes the cache file, so each round has to put a stale one back.
    std::filesystem::create_directories(cache.parent_path());
    std::ofstream(cache) << "stale";
    // Stays false if the runner is never called, so the check below fails in that case too.
    bool cacheGoneWhenRun = false;
    std::string program, arguments, workingDir;
    int timeout = 0;
    const RunProgramFn run = [&](const std::string& p, const std::string& a,
                                 const std::string& w, int t) {
      // Looked up while the runner is being called. A look after the query returned could not tell
      // whether the cache went before or after SteamCMD ran.
      cacheGoneWhenRun = !std::filesystem::exists(cache);
      program = p, arguments = a, workingDir = w, timeout = t;
      return c.run;
    };
    const SteamBuildQuery query = QuerySteamBuildId(dataDir, run);
    EXPECT_EQ(query.buildId, c.buildId) << c.name;
    EXPECT_EQ(query.failure, c.failure) << c.name;
    EXPECT_TRUE(cacheGoneWhenRun) << c.name;
    EXPECT_EQ(program, PathToUtf8(dir.path() / "Steamcmd.exe")) << c.name;
    EXPECT_EQ(arguments, "+login anonymous +app_info_update 1 +app_info_print 2394010 +quit");
    EXPECT_EQ(workingDir, dataDir);
    // Pins just that there is a time limit, not its length.
    EXPECT_GT(timeout, 0);
  }
}

TEST(SteamBuildId, ACacheThatCannotGoMeansNoAnswer) {
  // A folder where the cache file should be cannot be removed as a file.
  testing::TempDir dir;
  // The child folder "x" makes this a folder with content, which a plain file removal refuses to
  // delete.
  std::filesystem::create_directories(dir.path() / "appcache" / "appinfo.vdf" / "x");
  bool ran = false;
  const SteamBuildQuery query =
      QuerySteamBuildId(dir.str(true), [&](const std::string&, const std::string&,
                                           const std::string&, int) {
        ran = true;
        // The runner would give a readable build 1, so the missing id below comes from stopping
        // early and not from poor output.
        return ProgramRun{true, false, 0, AppInfo("1")};
      });
  EXPECT_FALSE(ran);
  EXPECT_EQ(query.buildId, std::nullopt);
  EXPECT_EQ(query.failure, SteamBuildQuery::Failure::kCacheNotRemoved);
}

// An update is skipped when both ids are known and equal and validation is not forced. Every other
// row runs it, which makes a missing id cost an extra run and not a missed update.
TEST(UpdateDecision, SkipsOnlyWhenBothBuildsAreKnownAndEqual) {
  using Reason = UpdateDecision::Reason;
  const std::optional<std::string> none;
  struct Case {
    std::optional<std::string> installed, steam;
    bool always;
    bool run;
    // Tells which rule decided. With both ids missing the installed one is named, so it is tested
    // first, and forced validation is named even when the builds are equal. Going from 101 to 100
    // still counts as a new build, because the ids are compared for equality and not for order.
    Reason reason;
  } cases[] = {
      {std::string("100"), std::string("100"), false, false, Reason::kUpToDate},
      {std::string("100"), std::string("101"), false, true, Reason::kNewBuild},
      {std::string("101"), std::string("100"), false, true, Reason::kNewBuild},  // rolled back
      {none, std::string("100"), false, true, Reason::kInstalledUnknown},
      {std::string("100"), none, false, true, Reason::kSteamUnknown},
      {none, none, false, true, Reason::kInstalledUnknown},
      {std::string("100"), std::string("100"), true, true, Reason::kAlwaysValidate},
  };
  for (const Case& c : cases) {
    const UpdateDecision d = DecideUpdate(c.installed, c.steam, c.always);
    EXPECT_EQ(d.runUpdate, c.run) << c.installed.value_or("?") << "/" << c.steam.value_or("?");
    EXPECT_EQ(d.reason, c.reason) << c.installed.value_or("?") << "/" << c.steam.value_or("?");
  }
}

// With forced validation Steam's answer could not change the decision, so the slow question is
// left out. The installed build is still read and reported.
TEST(UpdateDecision, CheckBuildAsksSteamOnlyWhenItCanSkip) {
  testing::TempDir dir;
  const std::string dataDir = dir.str(true);
  std::filesystem::create_directories(dir.path() / "steamapps");
  std::ofstream(dir.path() / "steamapps" / "appmanifest_2394010.acf")
      << "\"AppState\" { \"buildid\" \"16855220\" }";
  struct Case {
    const char* name;
    bool always;
    std::string steamBuild;
    // Expected number of runner calls. It also selects the expectation for Steam's build id below:
    // with 0 calls there must be none.
    int asks;
    bool runUpdate;
  } cases[] = {
      {"same build", false, "16855220", 1, false},
      {"newer build", false, "17000001", 1, true},
      {"Always_Validate: Steam not asked", true, "16855220", 0, true},
  };
  for (const Case& c : cases) {
    int asks = 0;
    const BuildCheck check =
        CheckBuild(dataDir, c.always, [&](const std::string&, const std::string&,
                                          const std::string&, int) {
          ++asks;
          return ProgramRun{true, false, 0, kNoiseBefore + AppInfo(c.steamBuild)};
        });
    EXPECT_EQ(asks, c.asks) << c.name;
    EXPECT_EQ(check.decision.runUpdate, c.runUpdate) << c.name;
    EXPECT_EQ(check.installed, std::optional<std::string>("16855220")) << c.name;
    EXPECT_EQ(check.steam.buildId,
              c.asks ? std::optional<std::string>(c.steamBuild) : std::nullopt)
        << c.name;
  }
}

}  // namespace
}  // namespace korvane
