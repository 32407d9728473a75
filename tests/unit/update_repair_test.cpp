// A failed SteamCMD update repaired and run again, and the build held
// against Steam's afterwards: the reading of SteamCMD's output, and the
// updater's runs against a shell whose SteamCMD fails on demand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/control_ids.h"
#include "common/file_util.h"
#include "fake_main_view.h"
#include "temp_dir.h"
#include "update/server_update.h"
#include "update/steamcmd_outcome.h"

namespace korvane {
namespace {

using testing::FakeMainView;
using testing::TempDir;

// Kept without indent or line end, because the verdict is expected to give this line back trimmed,
// as its reason, and the log lines are searched for it whole.
constexpr char kState6[] = "Error! App '2394010' state is 0x6 after update job.";
constexpr char kInstalled[] = "Success! App '2394010' fully installed.";

WaitedRun Ended(int exitCode) {
  WaitedRun run;
  run.started = true;
  run.exitCode = exitCode;
  return run;
}

// The rows fix an order of precedence. A run that timed out is reported as such even when its
// output holds an error line. An error or state line beats both a success line and exit code 0,
// and a success line beats a non-zero exit code. Only a run with none of these lines is judged by
// its exit code.
TEST(SteamCmdVerdict, ErrorLinesAndExitCodesAgainstTheSuccessLine) {
  using Kind = SteamCmdVerdict::Kind;
  WaitedRun timedOut = Ended(-1);
  timedOut.timedOut = true;
  WaitedRun closing = Ended(-1);
  closing.closing = true;
  const struct {
    const char* name;
    WaitedRun run;
    std::string output;
    Kind kind;
    std::string reason;
  } cases[] = {
      {"installed", Ended(0), std::string("Waiting for user info...OK\r\n") + kInstalled + "\r\n",
       Kind::kSucceeded, ""},
      {"already current", Ended(0), "Success! App '2394010' already up to date.\r\n",
       Kind::kSucceeded, ""},
      {"quiet, exit 0", Ended(0), "", Kind::kSucceeded, ""},
      {"state 0x6 with exit 8", Ended(8),
       std::string(" Update state (0x0) unknown, progress: 0.00 (0 / 0)\r\n") + kState6 +
           "\r\nUnloading Steam API...OK\r\n",
       Kind::kFailed, kState6},
      // The script's own exit code need not be SteamCMD's.
      {"state line, exit 0", Ended(0), std::string("  ") + kState6 + "\n", Kind::kFailed, kState6},
      {"upper-case ERROR!", Ended(0),
       "ERROR! Failed to install app '2394010' (Missing file permissions)\r\n", Kind::kFailed,
       "ERROR! Failed to install app '2394010' (Missing file permissions)"},
      {"state without Error!", Ended(0), "App '2394010' state is 0x202 after update job.",
       Kind::kFailed, "App '2394010' state is 0x202 after update job."},
      {"error beats success", Ended(0), std::string(kInstalled) + "\r\n" + kState6, Kind::kFailed,
       kState6},
      {"silent non-zero exit", Ended(7), "Loading Steam API...OK\r\n", Kind::kFailed,
       "SteamCMD 退出代码 7"},
      {"success line outweighs exit 7", Ended(7), kInstalled, Kind::kSucceeded, ""},
      {"timed out", timedOut, kState6, Kind::kTimedOut, "超时"},
      {"closing", closing, "", Kind::kClosing, "程序正在关闭"},
      {"not started", WaitedRun(), "", Kind::kNotStarted, "更新脚本未能启动"},
  };
  for (const auto& c : cases) {
    const SteamCmdVerdict verdict = JudgeSteamCmdRun(c.run, c.output);
    EXPECT_EQ(verdict.kind, c.kind) << c.name;
    EXPECT_EQ(verdict.reason, c.reason) << c.name;
  }
}

TEST(SteamCmdVerdict, OnlyFailuresAreRetriedAndOnlyOnce) {
  const SteamCmdVerdict failed{SteamCmdVerdict::Kind::kFailed, kState6};
  // The second argument counts the retries already made: 0 lets the failure run once more, 1 does
  // not.
  EXPECT_TRUE(ShouldRetrySteamCmd(failed, 0));
  EXPECT_FALSE(ShouldRetrySteamCmd(failed, 1));
  for (const auto kind : {SteamCmdVerdict::Kind::kSucceeded, SteamCmdVerdict::Kind::kTimedOut,
                          SteamCmdVerdict::Kind::kClosing, SteamCmdVerdict::Kind::kNotStarted}) {
    EXPECT_FALSE(ShouldRetrySteamCmd({kind, ""}, 0)) << static_cast<int>(kind);
  }
}

TEST(SteamCmdVerdict, TheLastProgressLineSkipsBlanksAndTheScriptsGbkLines) {
  EXPECT_EQ(LastSteamCmdLine(" Update state (0x61) downloading, progress: 12.47 (1 / 8)\r\n\r\n"),
            "Update state (0x61) downloading, progress: 12.47 (1 / 8)");
  // Three pieces follow the wanted line, one with bytes outside ASCII, one of blanks and an empty
  // one, and all must be passed over.
  EXPECT_EQ(LastSteamCmdLine(std::string("Loading Steam API...OK\r\n\xb1\xbe\xc9\xed\r\n  \r\n")),
            "Loading Steam API...OK");
  EXPECT_EQ(LastSteamCmdLine(""), "");
}

TEST(BuildAfterUpdate, BehindOnlyWhenTheInstalledBuildIsLower) {
  using Kind = BuildAfterUpdate::Kind;
  const struct {
    // As texts, "9999" would sort above "10000" and "100000" below "99999", which would turn both
    // rows round. With neither build known, the missing Steam build decides the kind.
    std::optional<std::string> installed, steam;
    Kind kind;
  } cases[] = {
      {"20000", "20000", Kind::kCurrent},
      {"19999", "20000", Kind::kBehind},
      {"9999", "10000", Kind::kBehind},        // numbers, not texts
      {"100000", "99999", Kind::kCurrent},     // Steam's build learnt before a newer one
      {std::nullopt, "20000", Kind::kInstalledUnknown},
      {"x", "20000", Kind::kInstalledUnknown},
      {"19999", std::nullopt, Kind::kSteamUnknown},
      {std::nullopt, std::nullopt, Kind::kSteamUnknown},
  };
  for (const auto& c : cases) {
    const BuildAfterUpdate result = CompareBuildAfterUpdate(c.installed, c.steam);
    const std::string name = c.installed.value_or("-") + " vs " + c.steam.value_or("-");
    EXPECT_EQ(result.kind, c.kind) << name;
    // A current build and an unknown Steam build both leave the text empty, so only the kind tells
    // them apart.
    const bool said = c.kind == Kind::kBehind || c.kind == Kind::kInstalledUnknown;
    EXPECT_EQ(!result.text.empty(), said) << name;
    if (c.kind == Kind::kBehind) {
      EXPECT_NE(result.text.find("build " + *c.installed), std::string::npos) << result.text;
      EXPECT_NE(result.text.find("build " + *c.steam), std::string::npos) << result.text;
    }
  }
}

// SteamCMD as a script run: each run prints the next of `outputs` (the last
// one again when they run out) with its exit code, notes whether the app
// manifest was there, and (when it succeeds) installs `installs`.
class ScriptedSteamCmd : public Shell {
 public:
  struct Run {
    std::string output;
    int exitCode;
    int64_t tookMs = 0;  // how long SteamCMD works before it ends
  };
  explicit ScriptedSteamCmd(std::string dataDir) : dataDir_(std::move(dataDir)) {}
  // Refused, as is Open below, so an updater that took either way instead of RunAndWaitCaptured
  // would leave calls at 0.
  bool RunCommandLine(const std::string&, const std::string&, ShowMode, WaitMode) override {
    return false;
  }
  bool Open(const std::string&, const std::string&, const std::string&, ShowMode) override {
    return false;
  }
  // Plays one entry of runs without starting a process or waiting: time passes only by moving
  // nowMs, which the fixture gives the updater as its clock. The output file is complete before
  // everySecond is called, so the updater can read its last line then.
  WaitedRun RunAndWaitCaptured(const std::string&, const std::string&, int64_t timeoutMs,
                               const std::string& outputPath,
                               const std::function<void()>& everySecond) override {
    // Clamped to the last entry: with one entry, the retry has calls at 1 and min(1, 0) gives
    // entry 0 again. A test must therefore fill runs before it starts the updater.
    const Run& run = runs[std::min(calls, runs.size() - 1)];
    ++calls;
    timeouts.push_back(timeoutMs);
    // As the real wait: ended at the bound, with all it started.
    if (run.tookMs > timeoutMs) {
      // A run that needs exactly the bound still ends by itself, since only a longer one comes
      // here. This branch leaves no output file and no entry in manifestSeen, but its bound is
      // already in timeouts.
      nowMs += timeoutMs;
      WaitedRun ended = Ended(-1);
      ended.timedOut = true;
      return ended;
    }
    nowMs += run.tookMs;
    std::error_code ec;
    // Noted before this run can write a manifest of its own, so the entry tells what the updater
    // left in place for it.
    manifestSeen.push_back(std::filesystem::exists(PathFromUtf8(AppManifestPath(dataDir_)), ec));
    EXPECT_TRUE(WriteFileAtomically(outputPath, run.output));
    if (everySecond) everySecond();
    // With installs empty, a run with exit code 0 succeeds but leaves the manifest as it was.
    if (run.exitCode == 0 && !installs.empty()) {
      EXPECT_TRUE(WriteFileAtomically(AppManifestPath(dataDir_),
                                      "\"AppState\"\n{\n\t\"buildid\"\t\t\"" + installs + "\"\n}\n"));
    }
    return Ended(run.exitCode);
  }

  std::vector<Run> runs;
  std::string installs;
  size_t calls = 0;
  std::vector<int64_t> timeouts;  // the bound of each run
  int64_t nowMs = 5000000;        // the updater's clock, moved on by the runs
  std::vector<bool> manifestSeen;

 private:
  std::string dataDir_;
};

class UpdateRepair : public ::testing::Test {
 protected:
  UpdateRepair() : shell(dir.str(true)) {
    paths.runDir = dir.str();
    paths.dataDir = dir.str(true);
    paths.serverDir = dir.str(true) + "steamapps/common/PalServer/";
    std::filesystem::create_directories(PathFromUtf8(paths.dataDir + "steamapps"));
    // Without the tick AutoUpdateBeforeStart would do nothing. The label text is a marker that
    // shows whether the status line is put back.
    view.checks[ids::kAutoUpdateCheckbox] = true;
    view.texts[ids::kServerStatusLabel] = "status before";
  }
  void PlaceStuckManifest() {
    ASSERT_TRUE(WriteFileAtomically(AppManifestPath(paths.dataDir),
                                    "\"AppState\"\n{\n\t\"StateFlags\"\t\t\"6\"\n}\n"));
  }
  // Builds an updater whose SteamCMD is in place and whose stop succeeds. Its callbacks point to
  // the fixture and read steam and shell.nowMs when called, so a test can change them between two
  // updates, and the updater must not outlive the fixture.
  ServerUpdater Updater() {
    ServerUpdater updater(paths, view, shell, [] { return SteamCmdFetchResult(); },
                          [] { return true; });
    updater.SetLog([this](const std::string& line) { log.push_back(line); });
    updater.SetFailureLog([this](const std::string& line) { failures.push_back(line); });
    updater.SetSteamBuild([this] { return steam; });
    updater.SetMonotonicClock([this] { return shell.nowMs; });
    return updater;
  }

  // Declared before shell, whose constructor takes its path: members are built in order of
  // declaration, so moving it below would read it unbuilt.
  TempDir dir;
  AppPaths paths;
  FakeMainView view;
  ScriptedSteamCmd shell;
  std::optional<std::string> steam;
  std::vector<std::string> log, failures;
};

TEST_F(UpdateRepair, AFailureIsRepairedByRemovingTheManifestAndTheRetryTakes) {
  PlaceStuckManifest();
  shell.runs = {{kState6, 8}, {kInstalled, 0}};
  shell.installs = "20000";
  steam = "20000";
  ServerUpdater updater = Updater();
  // Run 1 ends with exit code 8 and the manifest is deleted; run 2 finds none, succeeds and writes
  // build 20000, which equals Steam's. Hence three log lines, in this order: the repair, the
  // success, the comparison.
  updater.AutoUpdateBeforeStart();
  EXPECT_EQ(shell.calls, 2u);
  // The stuck manifest was there for the first run only.
  EXPECT_EQ(shell.manifestSeen, (std::vector<bool>{true, false}));
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find(kState6), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("已删除 steamapps\\appmanifest_2394010.acf"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("第 1/1 次重试"), std::string::npos) << log[0];
  EXPECT_EQ(log[1], "SteamCMD 更新成功 (重试 1 次后)");
  EXPECT_NE(log[2].find("build 20000 与 Steam 上的相同"), std::string::npos) << log[2];
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(updater.FailuresReported(), 0u);
  EXPECT_EQ(updater.StatusNote(), "");
  EXPECT_EQ(view.texts[ids::kServerStatusLabel], "status before");
}

TEST_F(UpdateRepair, AfterItsRetryTheFailureIsReportedAndTheStartGoesOn) {
  const std::string installed = "\"AppState\"\n{\n\t\"buildid\"\t\t\"16000000\"\n}\n";
  ASSERT_TRUE(WriteFileAtomically(AppManifestPath(paths.dataDir), installed));
  shell.runs = {{kState6, 8}};
  ServerUpdater updater = Updater();
  updater.AutoUpdateBeforeStart();
  EXPECT_EQ(shell.calls, 2u);  // the run and its retry
  EXPECT_EQ(shell.manifestSeen, (std::vector<bool>{true, false}));
  // Nothing helped: the manifest goes back, and with it the installed build
  // the update checks read.
  std::string back;
  ASSERT_TRUE(ReadWholeFile(AppManifestPath(paths.dataDir), &back));
  EXPECT_EQ(back, installed);
  EXPECT_EQ(InstalledBuildId(paths.dataDir), std::optional<std::string>("16000000"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find("已放回原来的"), std::string::npos) << log[1];
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("已重试 1 次"), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find(kState6), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("服务端照常启动"), std::string::npos) << failures[0];
  EXPECT_EQ(updater.StatusNote(), failures[0]);
  // After a failure the label keeps the report instead of going back to its earlier text, and the
  // failure log, the note and the label share one wording.
  EXPECT_EQ(view.texts[ids::kServerStatusLabel], failures[0]);
}

TEST_F(UpdateRepair, ASuccessThatLeftTheOldBuildIsSaidPlainlyAndANewerUpdateClearsIt) {
  shell.runs = {{kInstalled, 0}};
  // SteamCMD claims success, yet the manifest it writes names 19999 against Steam's 20000: no run
  // failed, but the comparison afterwards reports a failure.
  shell.installs = "19999";
  steam = "20000";
  ServerUpdater updater = Updater();
  updater.AutoUpdateBeforeStart();
  EXPECT_EQ(shell.calls, 1u);  // a success is not run again
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("仍为 build 19999, Steam 上为 build 20000"), std::string::npos)
      << failures[0];
  EXPECT_EQ(view.texts[ids::kServerStatusLabel], failures[0]);
  EXPECT_EQ(updater.StatusNote(), failures[0]);
  EXPECT_EQ(updater.FailuresReported(), 1u);

  // The same updater goes on, so its note and count carry over. calls is 1 by now and the clamp
  // picks the success entry again, this time with Steam's build.
  shell.installs = "20000";
  updater.AutoUpdateBeforeStart();
  EXPECT_EQ(failures.size(), 1u);
  EXPECT_EQ(updater.FailuresReported(), 1u);  // a count of reports, not cleared by a success
  EXPECT_EQ(updater.StatusNote(), "");
}

TEST_F(UpdateRepair, TheManualUpdateIsRepairedTheSameWayAndNeverSaysTheServerStarts) {
  shell.runs = {{kState6, 8}, {kInstalled, 0}};
  view.answers = {kIdYes};
  ServerUpdater updater = Updater();
  updater.ManualUpdate();
  EXPECT_EQ(shell.calls, 2u);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "SteamCMD 更新成功 (重试 1 次后)");
  EXPECT_TRUE(failures.empty());  // Steam's build unknown: nothing to compare

  // Back to 0 so that the count below covers this second update alone.
  shell.calls = 0;
  shell.runs = {{"", 8}};
  view.answers = {kIdYes};
  updater.ManualUpdate();
  EXPECT_EQ(shell.calls, 2u);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("SteamCMD 退出代码 8"), std::string::npos) << failures[0];
  // Equality with npos means the words are absent: the report of an automatic update has them,
  // that of a manual one must not.
  EXPECT_EQ(failures[0].find("照常启动"), std::string::npos) << failures[0];
}

TEST_F(UpdateRepair, WhileItRunsTheStatusLineShowsSteamCmdsLatestLine) {
  // Neither an error nor a success line, but exit code 0 counts as success, so the status text is
  // put back at the end.
  shell.runs = {{"Loading Steam API...OK\r\n Update state (0x61) downloading, progress: 5.00\r\n", 0}};
  Updater().AutoUpdateBeforeStart();
  std::vector<std::string> shown;
  for (const auto& write : view.textWrites) {
    if (write.first == ids::kServerStatusLabel) shown.push_back(write.second);
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(),
            "正在更新游戏服务端 (SteamCMD): Update state (0x61) downloading, progress: 5.00");
  EXPECT_EQ(shown.back(), "status before");
}

// The whole repair of one update is bounded by Update_Timeout_Minutes: a
// run that fails late leaves its retry only what is left, and one retry
// at most. An unattended restart's server is then started on the build
// that is there, and the host is told.
TEST_F(UpdateRepair, TheWholeRepairIsBoundedByTheUpdateTimeoutOnce) {
  constexpr int64_t kMinute = 60000;
  const struct {
    const char* name;
    std::vector<ScriptedSteamCmd::Run> runs;
    // The expected bounds, told here in minutes. In the first row 25 of 30 are used up, so the
    // retry gets 5, would need 60 and is ended there: 25 + 5 = 30. In the second, 1 is used, the
    // retry gets 29 and fails after 1 more, 2 in all. In the third, 30 - 30 leaves nothing, so
    // there is no second run.
    std::vector<int64_t> timeouts;
    int64_t tookMs;
    const char* told;  // in the failure reported
  } cases[] = {
      {"fails late, the retry hangs",
       {{kState6, 8, 25 * kMinute}, {"", 0, 60 * kMinute}},
       {30 * kMinute, 5 * kMinute},
       30 * kMinute,
       "超过 30 分钟 (Update_Timeout_Minutes) 仍未结束"},
      {"fails again and again, quickly",
       {{kState6, 8, 1 * kMinute}},
       {30 * kMinute, 29 * kMinute},
       2 * kMinute,
       "已重试 1 次"},
      {"fails at the bound: no time is left for a retry",
       {{kState6, 8, 30 * kMinute}},
       {30 * kMinute},
       30 * kMinute,
       kState6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The shell and the lists outlive each case, so what the last one left is cleared; calls at 0
    // also makes the new runs start from their first entry.
    shell.runs = c.runs;
    shell.calls = 0;
    shell.timeouts.clear();
    failures.clear();
    // The clock is not set back between cases, so only the difference counts.
    const int64_t started = shell.nowMs;
    ServerUpdater updater = Updater();
    updater.AutoUpdateBeforeStart(ServerUpdater::Attended::kUnattended);
    EXPECT_EQ(shell.timeouts, c.timeouts);
    EXPECT_EQ(shell.nowMs - started, c.tookMs);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find(c.told), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("服务端照常启动"), std::string::npos) << failures[0];
    EXPECT_FALSE(updater.Updating());
  }
}

}  // namespace
}  // namespace korvane
