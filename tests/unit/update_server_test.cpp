// The automatic update before a start and the manual update of the label,
// against a fake window, a recording shell and a SteamCMD step that
// succeeds or fails on demand.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/control_ids.h"
#include "common/file_util.h"
#include "common/text.h"
#include "fake_main_view.h"
#include "temp_dir.h"
#include "update/server_update.h"
#include "update/update_scripts.h"

namespace korvane {
namespace {

using testing::FakeMainView;
using testing::TempDir;

// Drives ServerUpdater against a temporary data directory, a fake view, a recording shell and two
// callbacks, one for the SteamCMD step and one for stopping the server. The callbacks note the
// script file and the status label as they find them, and the shell keeps the script's bytes at
// the moment of the call, so the tests can check order as well as outcome. A test first sets the
// checkbox, the box answers and the results the callbacks give, then runs one update and reads
// back the records.
struct ShellCall {
  std::string kind, commandOrFile, parameters, directory;
  ShowMode show;
  WaitMode wait;
  std::string scriptAtCall;  // the bytes of the script run or opened, as they were then
};

// Takes a path with or without surrounding quotes, because the updater passes the script to
// RunCommandLine as one quoted path. Only a pair around the whole string is removed, so a command
// line with arguments after the closing quote reads as "<missing>". The size check keeps front()
// off an empty string and stops a lone quote from counting as both ends.
std::string Contents(std::string path) {
  if (path.size() > 1 && path.front() == '"' && path.back() == '"') {
    path = path.substr(1, path.size() - 2);
  }
  std::string bytes;
  return ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

class RecordingShell : public Shell {
 public:
  bool RunCommandLine(const std::string& commandLine, const std::string& workDir, ShowMode show,
                      WaitMode wait) override {
    // The script is read here, during the call, so rewriting or deleting the file later cannot
    // change what the test compares.
    calls.push_back({"run", commandLine, "", workDir, show, wait, Contents(commandLine)});
    return true;
  }
  bool Open(const std::string& file, const std::string& parameters, const std::string& directory,
            ShowMode show) override {
    calls.push_back({"open", file, parameters, directory, show, WaitMode::kNone, Contents(file)});
    return true;
  }
  std::vector<ShellCall> calls;
};

class UpdateFlow : public ::testing::Test {
 protected:
  UpdateFlow() {
    // dataDir has to end with a separator, since the tests append file names to it directly.
    paths.runDir = dir.str();
    paths.dataDir = dir.str(true);
    paths.serverDir = dir.str(true) + "steamapps/common/PalServer/";
  }
  ServerUpdater Updater() {
    // Both lambdas capture the fixture and read steamcmd and stopped when they run, so a test may
    // change these after the updater is made. The counters live in the fixture too and add up
    // across several updaters within one test.
    return ServerUpdater(
        paths, view, shell,
        [this] {
          ++ensureCalls;
          steps.push_back("ensure, script " + Read(scriptName) + ", label " +
                          view.texts[ids::kServerStatusLabel]);
          return steamcmd;
        },
        [this] {
          ++stops;
          steps.push_back("stop, script " + Read(scriptName) + ", label " +
                          view.texts[ids::kServerStatusLabel]);
          return stopped;
        });
  }
  std::string Read(const std::string& name) {
    std::string bytes;
    return ReadWholeFile(paths.dataDir + name, &bytes) ? bytes : "<missing>";
  }

  TempDir dir;
  AppPaths paths;
  FakeMainView view;
  RecordingShell shell;
  SteamCmdFetchResult steamcmd;  // in place
  int ensureCalls = 0;
  int stops = 0;
  bool stopped = true;  // what the stop answers
  // What the stop and the SteamCMD step saw of the script named here when
  // they ran, in order.
  std::string scriptName = kAutoScriptFile;
  std::vector<std::string> steps;
};

TEST_F(UpdateFlow, UntickedDoesNothing) {
  view.checks[ids::kAutoUpdateCheckbox] = false;
  Updater().AutoUpdateBeforeStart();
  EXPECT_EQ(ensureCalls, 0);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(Read(kAutoScriptFile), "<missing>");
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(UpdateFlow, TickedWritesTheScriptAndWaitsForIt) {
  view.checks[ids::kAutoUpdateCheckbox] = true;
  // An old script is planted so that the SteamCMD step's note proves the order: had the updater
  // written the file first, the note would hold the new script instead of "old script".
  ASSERT_TRUE(WriteFileAtomically(paths.dataDir + kAutoScriptFile, "old script"));
  Updater().AutoUpdateBeforeStart();
  EXPECT_EQ(ensureCalls, 1);
  // SteamCMD first, then the script is written.
  EXPECT_EQ(steps, std::vector<std::string>{"ensure, script old script, label "});
  EXPECT_EQ(Read(kAutoScriptFile), AutoUpdateScript());
  ASSERT_EQ(shell.calls.size(), 1u);
  const ShellCall& call = shell.calls[0];
  EXPECT_EQ(call.kind, "run");
  EXPECT_EQ(call.commandOrFile, "\"" + paths.dataDir + kAutoScriptFile + "\"");
  EXPECT_EQ(call.directory, "");  // inherits the run directory
  EXPECT_EQ(call.show, ShowMode::kHidden);  // its output is read, not shown
  EXPECT_EQ(call.wait, WaitMode::kExit);
  EXPECT_EQ(call.scriptAtCall, AutoUpdateScript());
  EXPECT_TRUE(view.messages.empty());
}

// An unticked box or a failed SteamCMD step ends the update before the build check is asked, even
// in the rows where an update is needed. Otherwise the check's runUpdate picks between 0 and 1
// script runs. With no check set, as in the test before this one, the script runs.
TEST_F(UpdateFlow, TheBuildCheckDecidesWhetherTheScriptRuns) {
  struct Case {
    const char* name;
    bool ticked;
    bool steamCmdPresent;
    bool updateNeeded;
    int checks;
    size_t scriptRuns;
  } cases[] = {
      {"same build: skipped", true, true, false, 1, 0},
      {"new build: runs", true, true, true, 1, 1},
      {"unticked: neither", false, true, true, 0, 0},
      {"no SteamCMD: nothing to ask with", true, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    shell.calls.clear();
    view.messages.clear();
    // Clears what an earlier row may have written; std::filesystem::remove just returns false when
    // the file is not there.
    std::filesystem::remove(PathFromUtf8(paths.dataDir + kAutoScriptFile));
    view.checks[ids::kAutoUpdateCheckbox] = c.ticked;
    steamcmd = c.steamCmdPresent ? SteamCmdFetchResult()
                                 : Failed<SteamCmdFetchResult>(ErrorCode::kUnreachable, "offline");
    int checks = 0;
    // Kept in a variable because Updater() makes a new object at each call, and the check must be
    // set on the one that runs.
    ServerUpdater updater = Updater();
    updater.SetBuildCheck([&] {
      ++checks;
      UpdateDecision decision;
      decision.runUpdate = c.updateNeeded;
      decision.reason = c.updateNeeded ? UpdateDecision::Reason::kNewBuild
                                       : UpdateDecision::Reason::kUpToDate;
      return decision;
    });
    updater.AutoUpdateBeforeStart();
    EXPECT_EQ(checks, c.checks) << c.name;
    EXPECT_EQ(shell.calls.size(), c.scriptRuns) << c.name;
    // Selects the "same build" row: a skipped update must not even write the script.
    if (c.ticked && c.steamCmdPresent && !c.updateNeeded) {
      EXPECT_EQ(Read(kAutoScriptFile), "<missing>") << c.name;
    }
  }
}

TEST_F(UpdateFlow, WithoutSteamCmdTheUserIsToldAndNoScriptRuns) {
  steamcmd =
      Failed<SteamCmdFetchResult>(ErrorCode::kHttpStatus, "下载 SteamCMD 清单失败 (HTTP 404)");
  struct Case {
    const char* what;
    bool manual;
  } cases[] = {{"automatic", false}, {"manual", true}};
  for (const Case& c : cases) {
    view.messages.clear();
    view.checks[ids::kAutoUpdateCheckbox] = true;
    // The manual update asks its question first and reaches the SteamCMD step only on Yes; the
    // automatic one asks nothing.
    view.answers = {kIdYes};
    shell.calls.clear();
    if (c.manual) {
      Updater().ManualUpdate();
    } else {
      Updater().AutoUpdateBeforeStart();
    }
    EXPECT_TRUE(shell.calls.empty()) << c.what;
    // Manual gives the question and then the error, automatic the error alone, so back() is the
    // error box in both rows.
    ASSERT_EQ(view.messages.size(), c.manual ? 2u : 1u) << c.what;
    const auto& box = view.messages.back();
    EXPECT_EQ(box.caption, " Error") << c.what;
    EXPECT_EQ(box.flags, kMbIconError) << c.what;
    EXPECT_TRUE(box.owned) << c.what;
    EXPECT_NE(box.text.find("HTTP 404"), std::string::npos) << c.what;
    EXPECT_NE(box.text.find(paths.dataDir), std::string::npos) << c.what;
  }
}

// A crash or periodic restart has nobody to click a box: the failure goes
// to the log and the start goes on (the update returns).
TEST_F(UpdateFlow, AnUnattendedUpdateWithoutSteamCmdLogsInsteadOfAskingForAClick) {
  steamcmd =
      Failed<SteamCmdFetchResult>(ErrorCode::kHttpStatus, "下载 SteamCMD 清单失败 (HTTP 404)");
  view.checks[ids::kAutoUpdateCheckbox] = true;
  std::vector<std::string> lines;
  ServerUpdater updater = Updater();
  updater.SetLog([&](const std::string& line) { lines.push_back(line); });
  // Called without this argument, the same failure brings up an error box, as the test before this
  // one shows.
  updater.AutoUpdateBeforeStart(ServerUpdater::Attended::kUnattended);
  EXPECT_EQ(ensureCalls, 1);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_TRUE(shell.calls.empty());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("HTTP 404"), std::string::npos);
}

// The stop did not finish (the program closes meanwhile, or another start
// or stop runs): nothing of the update may follow.
TEST_F(UpdateFlow, ManualUpdateGoesNoFurtherWhenTheStopDidNotFinish) {
  view.answers = {kIdYes};
  // A recognisable text, so that finding it unchanged at the end proves the status line is not
  // rewritten before the stop has succeeded.
  view.texts[ids::kServerStatusLabel] = "running text";
  stopped = false;
  Updater().ManualUpdate();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(ensureCalls, 0);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(Read(kManualScriptFile), "<missing>");
  EXPECT_EQ(view.texts[ids::kServerStatusLabel], "running text");
  EXPECT_EQ(view.messages.size(), 1u);  // only the question
}

TEST_F(UpdateFlow, ManualUpdateAnsweredNoChangesNothing) {
  view.answers = {kIdNo};
  view.texts[ids::kServerStatusLabel] = "running text";
  Updater().ManualUpdate();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " 现在开始更新游戏服务端.会终止现在的运行? ");
  EXPECT_EQ(view.messages[0].caption, " Quiz");
  EXPECT_EQ(MessageBoxFlags(view.messages[0].flags), 36u | kMbTaskModal);
  EXPECT_TRUE(view.messages[0].owned);
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(ensureCalls, 0);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(view.texts[ids::kServerStatusLabel], "running text");
  EXPECT_EQ(Read(kManualScriptFile), "<missing>");
}

TEST_F(UpdateFlow, ManualUpdateAnsweredYesStopsWritesAndRunsTheScript) {
  view.answers = {kIdYes};
  view.texts[ids::kServerStatusLabel] = "running text";
  // Points the callbacks' notes at the manual script. Both must then see it missing, which shows
  // that it is written only after the stop and the SteamCMD step.
  scriptName = kManualScriptFile;
  Updater().ManualUpdate();
  EXPECT_EQ(stops, 1);
  // In order: the stop, the status line once more, SteamCMD, the script.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "stop, script <missing>, label running text",
                       "ensure, script <missing>, label 游戏服务端版本 (等待服务端启动)"}));
  EXPECT_EQ(view.texts[ids::kServerStatusLabel], "游戏服务端版本 (等待服务端启动)");
  EXPECT_EQ(ensureCalls, 1);
  EXPECT_EQ(Read(kManualScriptFile), ManualUpdateScript());
  ASSERT_EQ(shell.calls.size(), 1u);
  const ShellCall& call = shell.calls[0];
  // Run and waited for in the data directory, as the automatic one, so its
  // outcome can be read.
  EXPECT_EQ(call.kind, "run");
  EXPECT_EQ(call.commandOrFile, "\"" + paths.dataDir + kManualScriptFile + "\"");
  EXPECT_EQ(call.directory, paths.dataDir);
  EXPECT_EQ(call.wait, WaitMode::kExit);
  EXPECT_EQ(call.scriptAtCall, ManualUpdateScript());
  EXPECT_EQ(view.messages.size(), 1u);  // only the question
}

// Minutes times 60000, so "0.05" gives 3000 ms and " 5 " gives 300000 with its blanks ignored.
// 1440 is accepted, while 1441 falls back to the 30-minute default instead of being cut down to
// 1440. Trailing text as in "5min" spoils the whole value, and nan and inf, which a parser such as
// strtod would accept as numbers, get the default too.
TEST(UpdateTimeout, MinutesFromTheSettingWithTheDefaultForAnythingElse) {
  const struct {
    const char* text;
    int64_t ms;
  } cases[] = {{"30", 1800000}, {" 5 ", 300000}, {"0.05", 3000}, {"1440", 86400000},
               {"", 1800000},   {"0", 1800000},   {"-1", 1800000}, {"abc", 1800000},
               {"5min", 1800000}, {"1441", 1800000}, {"nan", 1800000}, {"inf", 1800000}};
  for (const auto& c : cases) EXPECT_EQ(ParseUpdateTimeoutMs(c.text), c.ms) << c.text;
}

// The script's wait is bounded by Update_Timeout_Minutes; a run ended at the
// bound is reported for the host, and the start it came before goes on.
class BoundedShell : public RecordingShell {
 public:
  // Notes the bound, then goes through RunCommandLine so that the run also lands in calls with its
  // script bytes. No time really passes: timedOut decides whether the run looks ended at the
  // bound, and in that case exitCode is left as WaitedRun has it.
  WaitedRun RunAndWait(const std::string& commandLine, const std::string& workDir, ShowMode show,
                       int64_t timeoutMs) override {
    bounds.push_back(timeoutMs);
    RunCommandLine(commandLine, workDir, show, WaitMode::kExit);
    WaitedRun run;
    run.started = true;
    run.timedOut = timedOut;
    if (!timedOut) run.exitCode = 0;  // ended by itself, and well
    return run;
  }
  std::vector<int64_t> bounds;
  bool timedOut = false;
};

TEST_F(UpdateFlow, TheScriptsWaitIsBoundedAndARunEndedAtTheBoundIsReported) {
  view.checks[ids::kAutoUpdateCheckbox] = true;
  BoundedShell bounded;
  std::vector<std::string> failures;
  for (const char* setting : {"", "0.05"}) {
    if (*setting) {
      ASSERT_TRUE(WriteFileAtomically(paths.dataDir + "PaLWorld_Tools.ini",
                                      Utf8ToGbk(std::string("[计划任务]\r\nUpdate_Timeout_Minutes=") +
                                                setting + "\r\n")));
    }
    bounded.timedOut = *setting != 0;
    ServerUpdater updater(paths, view, bounded, [] { return SteamCmdFetchResult(); },
                          [] { return true; });
    updater.SetFailureLog([&](const std::string& line) { failures.push_back(line); });
    // A still clock: the bound handed to the run is what is left of the
    // timeout, and on a busy machine a real one has moved on by then.
    updater.SetMonotonicClock([] { return int64_t{0}; });
    updater.AutoUpdateBeforeStart(ServerUpdater::Attended::kUnattended);
  }
  EXPECT_EQ(bounded.bounds, (std::vector<int64_t>{1800000, 3000}));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("0.05 分钟"), std::string::npos) << failures[0];
  EXPECT_TRUE(view.messages.empty());
}

// A folder without a server: the host is asked; on yes the update of the
// start runs whatever the box says, and the look after it says whether the
// server came, telling the host once why not.
class InstallingShell : public RecordingShell {
 public:
  bool RunCommandLine(const std::string& commandLine, const std::string& workDir, ShowMode show,
                      WaitMode wait) override {
    RecordingShell::RunCommandLine(commandLine, workDir, show, wait);
    if (!serverDir.empty()) {
      std::filesystem::create_directories(PathFromUtf8(serverDir));
      WriteFileAtomically(serverDir + "PalServer.exe", "MZ");
    }
    return true;
  }
  std::string serverDir;  // empty: the run installs nothing
};

TEST_F(UpdateFlow, AMissingServerIsOfferedInstalledAndToldOnceWhenItDidNotCome) {
  using Step = ServerUpdater::InstallStep;
  InstallingShell installing;
  ServerUpdater updater(paths, view, installing, [this] { return steamcmd; }, [] { return true; });
  view.checks[ids::kAutoUpdateCheckbox] = false;
  ASSERT_TRUE(WriteFileAtomically(paths.dataDir + "Steamcmd.exe", "MZ"));

  // Unattended: not made, nothing asked.
  EXPECT_EQ(updater.CheckInstall(ServerUpdater::Attended::kUnattended), Step::kNotInstalled);
  EXPECT_TRUE(view.messages.empty());
  // The host says no: nothing runs.
  view.answers.push_back(kIdNo);
  EXPECT_EQ(updater.CheckInstall(ServerUpdater::Attended::kUser), Step::kNotInstalled);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, kInstallQuestion);
  updater.AutoUpdateBeforeStart();
  EXPECT_TRUE(installing.calls.empty());

  // Yes, and SteamCMD brings nothing: the script ran unticked, one box says why.
  view.messages.clear();
  view.answers.push_back(kIdYes);
  EXPECT_EQ(updater.CheckInstall(ServerUpdater::Attended::kUser), Step::kInstall);
  updater.AutoUpdateBeforeStart();
  ASSERT_EQ(installing.calls.size(), 1u);
  EXPECT_EQ(installing.calls[0].scriptAtCall, AutoUpdateScript());
  EXPECT_EQ(updater.CheckInstall(ServerUpdater::Attended::kUser), Step::kNotInstalled);
  ASSERT_EQ(view.messages.size(), 2u);
  EXPECT_NE(view.messages[1].text.find(kSteamCmdOutputFile), std::string::npos);
  // That install is over: the next start asks again.
  updater.AutoUpdateBeforeStart();
  EXPECT_EQ(installing.calls.size(), 1u);

  // Yes, and it comes.
  installing.serverDir = paths.serverDir;
  view.messages.clear();
  view.answers.push_back(kIdYes);
  EXPECT_EQ(updater.CheckInstall(ServerUpdater::Attended::kUser), Step::kInstall);
  updater.AutoUpdateBeforeStart();
  EXPECT_EQ(updater.CheckInstall(ServerUpdater::Attended::kUser), Step::kInstalled);
  EXPECT_EQ(view.messages.size(), 1u);  // the question only
  EXPECT_TRUE(ServerInstalled(paths.serverDir));
}

TEST_F(UpdateFlow, AnInstallWithoutSteamCmdSaysSoOnceOnly) {
  using Step = ServerUpdater::InstallStep;
  steamcmd = Failed<SteamCmdFetchResult>(ErrorCode::kUnreachable, "无法连接");
  ServerUpdater updater = Updater();
  view.answers.push_back(kIdYes);
  ASSERT_EQ(updater.CheckInstall(ServerUpdater::Attended::kUser), Step::kInstall);
  updater.AutoUpdateBeforeStart();
  EXPECT_EQ(updater.CheckInstall(ServerUpdater::Attended::kUser), Step::kNotInstalled);
  ASSERT_EQ(view.messages.size(), 2u);  // the question, then SteamCMD's box
  EXPECT_NE(view.messages[1].text.find("Steamcmd.exe"), std::string::npos) << view.messages[1].text;
  EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
}  // namespace korvane
