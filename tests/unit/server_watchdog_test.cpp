// The server control's watch over what ends or outlives it: a server left
// running in this folder is taken back, a crash's cause is logged, and
// crashes in a row stop the automatic restarts until a person starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/control_ids.h"
#include "server/server_control.h"
#include "server_control_fixture.h"

namespace korvane {
namespace {

const std::string kDir = testing::kFixtureServerDir;

class ServerWatchdogTest : public testing::ServerControlFixture {
 protected:
  ServerWatchdogTest() {
    view.texts[ids::kTimedRestartMinutesBox] = "120";
    view.checks[ids::kCrashRestartCheckbox] = true;
    // Another panel's server elsewhere, and ours: launcher 40, server 41.
    processes.table = {{7, 1, "PalServer-Win64-Shipping-Cmd.exe", 5},
                       {40, 2, "PalServer.exe", 10},
                       {41, 40, "PalServer-Win64-Shipping-Cmd.exe", 11}};
    processes.imagePaths = {{7, "E:\\other\\PalServer\\PalServer-Win64-Shipping-Cmd.exe"},
                            {40, kDir + "PalServer.exe"},
                            {41, kDir + "Pal\\Binaries\\Win64\\PalServer-Win64-Shipping-Cmd.exe"}};
    processes.running = {7, 40, 41};
  }
  int Runs() const { return static_cast<int>(processes.runs.size()); }
  void Crash() {
    processes.alive.erase(control.serverPid());
    Tick();
  }
};

TEST_F(ServerWatchdogTest, AServerLeftRunningIsTakenBackWatchedAndStoppedGracefully) {
  ASSERT_TRUE(control.AdoptLeftServer());
  EXPECT_EQ(control.serverPid(), 40u);  // the launcher, which still lives
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_GT(view.TimerPeriod(ids::kStatusTimer), 0);
  EXPECT_NE(logFolder.All().find("已接管服务端进程 41 (启动器 40)"), std::string::npos);
  EXPECT_EQ(Runs(), 0);
  // Taken once: a second look finds the panel running already.
  EXPECT_FALSE(control.AdoptLeftServer());

  // The stop is the graceful one: Ctrl+C to the server, then its exit.
  events.clear();
  EXPECT_EQ(control.StopServer(), StopResult::kStopped);
  EXPECT_EQ(events.front(), "ctrlc 40");
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(Runs(), 0);
}

// Its start was not seen: the file as it was when the server was taken
// back is what it is asked with, whatever is saved later.
TEST_F(ServerWatchdogTest, AServerTakenBackIsStoppedOnThePortItWasTakenBackWith) {
  apiSettings.enabled = true;
  apiSettings.port = 8300;
  ASSERT_TRUE(control.AdoptLeftServer());
  apiSettings.port = 8400;
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);
  ASSERT_FALSE(api.ports.empty());
  EXPECT_EQ(api.ports, std::vector<int>(api.ports.size(), 8300));
  EXPECT_EQ(api.Names().back(), "shutdown");
}

// The status line tells when the server started, not when it was taken
// back: the server's own process creation; the launcher's when the server's
// cannot be read; the take-over's only when neither can.
TEST_F(ServerWatchdogTest, AServerTakenBackShowsItsOwnStartTime) {
  const LocalTime serverStart{2024, 1, 24, 7, 3, 1};
  const LocalTime launcherStart{2024, 1, 24, 7, 3, 0};
  struct Case {
    const char* name;
    std::map<uint32_t, LocalTime> times;
    LocalTime shown;
  } cases[] = {
      {"the server's own", {{40, launcherStart}, {41, serverStart}}, serverStart},
      {"the launcher's", {{40, launcherStart}}, launcherStart},
      {"neither readable", {}, clock.now},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    processes.startTimes = c.times;
    ASSERT_TRUE(control.AdoptLeftServer());
    EXPECT_NE(view.Text(ids::kServerStatusLabel).find("启动于 " + FormatDisplayTime(c.shown)),
              std::string::npos)
        << view.Text(ids::kServerStatusLabel);
    ASSERT_TRUE(control.StartedAt());
    EXPECT_EQ(FormatDisplayTime(*control.StartedAt()), FormatDisplayTime(c.shown));
    ASSERT_EQ(control.StopServer(), StopResult::kStopped);
    processes.running = {7, 40, 41};
    processes.alive.clear();
  }
}

TEST_F(ServerWatchdogTest, WithoutItsLauncherTheServerItselfIsWatchedAndACrashRestarts) {
  processes.table.erase(processes.table.begin() + 1);  // the launcher has gone
  processes.running.erase(40);
  ASSERT_TRUE(control.AdoptLeftServer());
  EXPECT_EQ(control.serverPid(), 41u);
  EXPECT_NE(logFolder.All().find("(启动器已不在)"), std::string::npos);
  // It crashes: the ordinary crash restart starts a server of our own.
  processes.running.clear();
  processes.table.clear();
  Crash();
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(Caption(), "停止运行");
}

TEST_F(ServerWatchdogTest, AStartIsRefusedWhileALeftServerRunsAndThatServerIsTakenBack) {
  control.StartStopAction();
  EXPECT_EQ(Runs(), 0);  // never a second server on the same world
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_NE(view.messages[0].text.find("已在运行 (进程 41)"), std::string::npos);
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_EQ(control.serverPid(), 40u);
  EXPECT_NE(logFolder.All().find("启动被拒绝"), std::string::npos);
}

// The game's ban list is written only for a server that is stopped: a
// server of this folder that runs unwatched keeps it in memory too.
TEST_F(ServerWatchdogTest, TheServersFilesAreWrittenOnlyWhileNothingOfOursRuns) {
  EXPECT_FALSE(control.StoppedForFiles()) << "a server of this folder runs, unwatched";
  EXPECT_EQ(Caption(), "启动服务端") << "and nothing was taken back by asking";
  processes.table.clear();
  EXPECT_TRUE(control.StoppedForFiles());
  control.StartStopAction();
  EXPECT_FALSE(control.StoppedForFiles()) << "started here";
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);
  EXPECT_TRUE(control.StoppedForFiles());
  onOperation = [&](ServerOperation op) {
    if (op == ServerOperation::kStarting) {
      EXPECT_FALSE(control.StoppedForFiles()) << "starting";
    }
  };
  control.StartStopAction();
}

TEST_F(ServerWatchdogTest, NothingOfOursRunning) {
  processes.imagePaths.erase(41);  // its path cannot be read: not taken for ours
  EXPECT_FALSE(control.AdoptLeftServer());
  EXPECT_EQ(Caption(), "启动服务端");
  control.StartStopAction();
  EXPECT_EQ(Runs(), 1);
}

// The server was started through another spelling of this folder than the
// panel's (or the panel through another than the server's): the final
// paths are compared, and it is still taken back.
TEST_F(ServerWatchdogTest, AServerStartedThroughASubstDriveShortNameOrJunctionIsOurs) {
  const std::string exe = "Pal\\Binaries\\Win64\\PalServer-Win64-Shipping-Cmd.exe";
  const std::string real = "E:\\Games\\Korvane\\PaLWorld_Data\\steamapps\\common\\PalServer\\";
  const struct {
    const char* how;
    std::string image;  // the folder as the server's image path names it
    std::map<std::string, std::string> finalPaths;
  } cases[] = {
      {"the server through a subst drive", "S:\\PalServer\\", {{"S:\\PalServer\\", kDir}}},
      {"the server through short names", "C:\\PANEL\\PALWOR~1\\STEAMA~1\\common\\PALSER~1\\",
       {{"C:\\PANEL\\PALWOR~1\\STEAMA~1\\common\\PALSER~1\\", kDir}}},
      {"the panel's folder a junction", real, {{kDir, real}}},
      {"both through other spellings", "S:\\PalServer\\",
       {{"S:\\PalServer\\", real}, {kDir, real}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    view.texts[ids::kStartStopButton] = "启动服务端";
    processes.finalPaths = c.finalPaths;
    processes.imagePaths[40] = c.image + "PalServer.exe";
    processes.imagePaths[41] = c.image + exe;
    ASSERT_TRUE(control.AdoptLeftServer());
    EXPECT_EQ(control.serverPid(), 40u) << "with its launcher";
  }
  // Another folder resolved is still another folder.
  view.texts[ids::kStartStopButton] = "启动服务端";
  processes.finalPaths = {{"S:\\PalServer\\", "E:\\other\\PalServer\\"}};
  processes.imagePaths[41] = "S:\\PalServer\\" + exe;
  EXPECT_FALSE(control.AdoptLeftServer());
}

TEST_F(ServerWatchdogTest, ACrashIsLoggedWithItsExitCodeAndTheEndOfTheServerLog) {
  processes.running.clear();
  processes.table.clear();
  control.StartStopAction();
  const uint32_t pid = control.serverPid();
  processes.exitCodes[pid] = 0xC0000005u;
  serverLogTail = "LogWorld: saving\nFatal error: access violation";
  Crash();
  const std::string log = logFolder.All();
  EXPECT_NE(log.find("[crash] 服务端进程 " + std::to_string(pid) +
                     " 已意外结束, 退出代码 0xC0000005 (内存访问冲突)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[crash-log] PalServer.log: LogWorld: saving"), std::string::npos);
  EXPECT_NE(log.find("[crash-log] PalServer.log: Fatal error: access violation"),
            std::string::npos);
}

// The server's log may echo its command line or its settings: neither
// password reaches the activity log from it, the join password included.
TEST_F(ServerWatchdogTest, TheCrashTailCarriesNeitherPassword) {
  processes.running.clear();
  processes.table.clear();
  view.texts[ids::kAdminPasswordBox] = "adm1n";
  view.texts[ids::kJoinPasswordBox] = "joinme";
  control.StartStopAction();
  serverLogTail = "LogInit: Command Line: -serverpassword=joinme -adminpassword=adm1n\n"
                  "LogNet: Login request: ?Password=joinme?Name=Pal userId: 1\n"
                  "LogPal: rejected joinme from 10.0.0.2";
  Crash();
  const std::string log = logFolder.All();
  EXPECT_EQ(log.find("joinme"), std::string::npos) << log;
  EXPECT_EQ(log.find("adm1n"), std::string::npos) << log;
  EXPECT_NE(log.find("[crash-log] PalServer.log: LogPal: rejected *** from 10.0.0.2"),
            std::string::npos)
      << log;
}

// The 1.0 server's fatal error on a clock that went back, far above the end
// of a log that the panel's polling fills with access lines.
TEST_F(ServerWatchdogTest, AKnownCauseIsNamedWithItsRemedyAndThePollingLinesAreLeftOut) {
  processes.running.clear();
  processes.table.clear();
  view.checks[ids::kCrashRestartCheckbox] = false;
  control.StartStopAction();
  const uint32_t pid = control.serverPid();
  processes.exitCodes[pid] = 0xC0000005u;
  serverLogTail = "LogPal: world loaded\n"
                  "LowLevelFatalError [File:C:/works/Pal-UE-App/Source/PalEngine/PalGameEngine.cpp] "
                  "[Line: 42]\n"
                  "Detected negative delta time - DeltaTime:-0.110101 FApp::GetDeltaTime : 0.016772\n";
  for (int i = 0; i < 200; ++i) serverLogTail += "REST accessed endpoint /v1/api/players OK\n";
  Crash();
  const std::string log = logFolder.All();
  EXPECT_NE(log.find("退出代码 0xC0000005 (内存访问冲突). 原因: 服务端因「负 DeltaTime」错误崩溃"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("处理: 在启动参数中加入 Pal.AllowNegativeDeltaTime=1 并重新启动"),
            std::string::npos);
  EXPECT_NE(log.find("[crash-log] PalServer.log: Detected negative delta time"), std::string::npos);
  EXPECT_EQ(log.find("REST accessed endpoint"), std::string::npos);
  EXPECT_EQ(view.Text(ids::kServerStatusLabel),
            "已停止  ···  上次崩溃: 负 DeltaTime 错误  ···  点此加入 AllowNegativeDeltaTime 并重启");
  // The click takes the remedy once.
  EXPECT_EQ(control.TakeCrashRemedy(), CrashRemedy::kAllowNegativeDeltaTime);
  EXPECT_EQ(control.TakeCrashRemedy(), CrashRemedy::kNone);
}

// Restarted on its own after such a crash, the status line still offers the
// remedy; a person's start clears it.
TEST_F(ServerWatchdogTest, TheRemedyStaysOfferedAcrossTheCrashRestartUntilAPersonStarts) {
  processes.running.clear();
  processes.table.clear();
  control.StartStopAction();
  processes.exitCodes[control.serverPid()] = 0xC0000135u;
  Crash();
  EXPECT_EQ(Runs(), 2);
  EXPECT_EQ(view.Text(ids::kServerStatusLabel),
            "运行中  ···  上次崩溃: 缺少 VC++ 运行库  ···  点此打开 VC++ 运行库下载");
  EXPECT_EQ(control.PendingCrashCause().remedy, CrashRemedy::kOpenRuntimeDownload);
  view.answers.push_back(kIdYes);  // the stop question
  control.StartStopAction();
  control.StartStopAction();
  EXPECT_FALSE(control.PendingCrashCause());
}

// Crashes in a row of a known cause: the stop says the cause and offers its
// remedy, in the log (and so the webhook) and on the status line.
TEST_F(ServerWatchdogTest, TheCrashLoopStopNamesTheCauseAndOffersTheRemedy) {
  processes.running.clear();
  processes.table.clear();
  crashFacts = [](CrashFacts& facts) {
    facts.scriptOrPakMods = true;
    facts.buildChanged = true;
  };
  control.StartStopAction();
  for (int crash = 0; crash < 3; ++crash) {
    processes.exitCodes[control.serverPid()] = 0xC0000005u;
    processes.nowMs += 5000;  // seconds after each start
    Crash();
  }
  ASSERT_TRUE(control.CrashLoopStopped());
  EXPECT_EQ(view.Text(ids::kServerStatusLabel),
            "已停止自动重启: 10 分钟内崩溃 3 次  ···  上次崩溃: 模组与新版本不兼容  ···  点此不加载模组启动");
  const std::string log = logFolder.All();
  EXPECT_NE(log.find(std::string("[crash-loop] ") + kCrashLoopStatus +
                     ". 原因: 服务端更新后启动不到一分钟就崩溃"),
            std::string::npos)
      << log;
  EXPECT_EQ(control.TakeCrashRemedy(), CrashRemedy::kStartWithoutMods);
}

TEST_F(ServerWatchdogTest, ThreeQuickCrashesStopTheRestartsUntilAPersonStarts) {
  processes.running.clear();
  processes.table.clear();
  control.StartStopAction();
  Crash();  // 1: restarted
  Crash();  // 2: restarted
  EXPECT_EQ(Runs(), 3);
  EXPECT_FALSE(control.CrashLoopStopped());
  Crash();  // 3 within ten minutes: no more
  EXPECT_EQ(Runs(), 3);
  EXPECT_TRUE(control.CrashLoopStopped());
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(view.Text(ids::kServerStatusLabel), kCrashLoopStatus);
  EXPECT_EQ(crashLoopChanges, (std::vector<bool>{true}));
  EXPECT_NE(logFolder.All().find("[crash-loop]"), std::string::npos);

  // A person's start lifts it; the next crash restarts again.
  control.StartStopAction();
  EXPECT_EQ(Runs(), 4);
  EXPECT_FALSE(control.CrashLoopStopped());
  EXPECT_EQ(crashLoopChanges, (std::vector<bool>{true, false}));
  Crash();
  EXPECT_EQ(Runs(), 5);
}

TEST_F(ServerWatchdogTest, CrashesFarApartNeverStopTheRestarts) {
  processes.running.clear();
  processes.table.clear();
  control.StartStopAction();
  for (int i = 0; i < 5; ++i) {
    processes.nowMs += 6 * 60 * 1000;  // six minutes between crashes
    Crash();
  }
  EXPECT_EQ(Runs(), 6);
  EXPECT_FALSE(control.CrashLoopStopped());
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST_F(ServerWatchdogTest, AHungServerIsEndedAndGoesTheCrashWay) {
  processes.running.clear();
  processes.table.clear();
  control.StartStopAction();
  const uint32_t hung = control.serverPid();
  events.clear();
  ASSERT_TRUE(control.EndHungServer("服务端无响应"));
  EXPECT_EQ(events[0], "end " + std::to_string(hung));
  EXPECT_NE(control.serverPid(), hung);  // started again by crash restart
  EXPECT_EQ(Runs(), 2);
  const std::string log = logFolder.All();
  EXPECT_LT(log.find("[hang] 服务端无响应"), log.find("[crash]"));

  // Never while a stop is under way.
  processes.duringWait = [this] { EXPECT_FALSE(control.EndHungServer("x")); };
  EXPECT_EQ(control.StopServer(), StopResult::kStopped);
  EXPECT_FALSE(control.EndHungServer("x"));  // nor with no server
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// What the next panel learns: a server runs that nobody stopped, until a
// person stops it or a crash is not restarted.
TEST_F(ServerWatchdogTest, WhetherAServerShouldBeRunningFollowsWhoEndedIt) {
  processes.running.clear();
  processes.table.clear();
  control.StartStopAction();
  EXPECT_EQ(wantedChanges, (std::vector<bool>{true}));
  Crash();  // restarted: still wanted
  EXPECT_EQ(wantedChanges, (std::vector<bool>{true, true}));
  // A periodic restart keeps it wanted too.
  ASSERT_TRUE(control.RestartGracefully(StopReason::kPeriodicRestart, "test"));
  for (int i = 0; i < 60 && Runs() < 3; ++i) Tick();
  ASSERT_EQ(Runs(), 3);
  EXPECT_EQ(std::count(wantedChanges.begin(), wantedChanges.end(), false), 0);
  // A person's stop: not wanted.
  EXPECT_EQ(control.StopServer(StopReason::kUser), StopResult::kStopped);
  EXPECT_EQ(wantedChanges.back(), false);

  // A crash that is not restarted: not wanted either.
  control.StartStopAction();
  EXPECT_EQ(wantedChanges.back(), true);
  view.checks[ids::kCrashRestartCheckbox] = false;
  Crash();
  EXPECT_EQ(wantedChanges.back(), false);
}

TEST_F(ServerWatchdogTest, ATakenBackServerIsWanted) {
  ASSERT_TRUE(control.AdoptLeftServer());
  EXPECT_EQ(wantedChanges, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

TEST_F(ServerWatchdogTest, AnAutomaticStartBesideALeftServerTakesItBackWithoutABox) {
  control.StartStopAction(StartOrigin::kAutomatic);
  EXPECT_EQ(Runs(), 0);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(control.serverPid(), 40u);
}

}  // namespace
}  // namespace korvane
