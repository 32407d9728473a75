// The server control's watch over what ends or outlives it: a server left
// running in this folder is taken back, a crash's cause is logged, and
// crashes in a row stop the automatic restarts until a person starts.
#include <gtest/gtest.h>

#include <algorithm>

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

TEST_F(ServerWatchdogTest, NothingOfOursRunning) {
  processes.imagePaths.erase(41);  // its path cannot be read: not taken for ours
  EXPECT_FALSE(control.AdoptLeftServer());
  EXPECT_EQ(Caption(), "启动服务端");
  control.StartStopAction();
  EXPECT_EQ(Runs(), 1);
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
