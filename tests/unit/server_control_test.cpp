// The start/stop button, the status tick and the console checkbox, against a
// fake window, a fake clock and a fake process table.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <set>

#include "common/control_ids.h"
#include "fake_main_view.h"
#include "server_fakes.h"
#include "server/launch_command.h"
#include "server/server_control.h"
#include "server_control_fixture.h"

namespace korvane {
namespace {

using testing::FakeApi;
using testing::FakeClock;
using testing::FakeLogFolder;
using testing::FakeMainView;
using testing::FakeProcesses;
using testing::Failure;

const char* const kServerDir = testing::kFixtureServerDir;
const char kRunningText[] =
    "运行中  ···  内核版本 (Run:0.1.5.0)  ···  启动于 2024年1月25日 - 21时:05分:09秒";

// A counter for RandomInRange that gives a status period of `seconds`.
uint32_t CounterForPeriod(uint32_t seconds) {
  // The loop has no upper bound: it ends only when some counter maps to the wanted value. Pass 2
  // to 9; with 10, for example, no counter would match, c would wrap around and the test would
  // hang.
  for (uint32_t c = 0;; ++c) {
    if (RandomInRangeFrom(c, 2, 9) == seconds) return c;
  }
}

// Adds this file's defaults to the shared fixture: every feature checkbox used here is ticked, the
// status period is fixed, and the save and update hooks write into the same events list as the
// fake process table. That shared list is what lets a test compare the order of hook calls with
// runs, waits and forced ends.
class ServerControlTest : public testing::ServerControlFixture {
 protected:
  ServerControlTest() {
    view.texts[ids::kServerStatusLabel] = "等待服务端启动";
    view.texts[ids::kTimedRestartMinutesBox] = "120";
    view.texts[ids::kTimedBackupMinutesBox] = "10";
    // Tests start from everything switched on and untick what they don't want. A test that ticks
    // for a long time must therefore keep the 120 minute restart interval in mind, or untick that
    // box.
    for (int id : {ids::kHideConsoleCheckbox, ids::kCrashRestartCheckbox, ids::kTimedRestartCheckbox,
                   ids::kTimedBackupCheckbox, ids::kCommunityCheckbox}) {
      view.checks[id] = true;
    }
    // With a known 5 s period, ticks convert to time: 12 ticks are one minute. Without it each
    // start would draw its own period and the tick counts below would vary.
    UsePeriod(5);
    onSaveSettings = [this](StartOrigin) { events.push_back("save"); };
    onUpdate = [this](StartOrigin origin) {
      events.push_back("update");
      origins.push_back(origin);
      // Runs after the update is recorded and while the start is still under way, so a test can
      // call back into the control from the middle of a start.
      if (duringUpdate) duringUpdate();
    };
    onOperation = [this](ServerOperation op) { operations.push_back(op); };
  }
  // The counter source is set through a free function and outlives the fixture, so it is cleared
  // here; otherwise the next test would inherit this one's fixed period.
  ~ServerControlTest() override { SetRandomCounterSource(nullptr); }

  void UsePeriod(uint32_t seconds) {
    // The counter is searched once and captured by value, so the source stays valid after this
    // function returns and gives the same number on every draw. It takes effect at the next start,
    // not for a timer that is already running.
    const uint32_t c = CounterForPeriod(seconds);
    SetRandomCounterSource([c] { return c; });
  }
  int StatusPeriod() const { return view.TimerPeriod(ids::kStatusTimer); }
  int BackupPeriod() const { return view.TimerPeriod(ids::kBackupTimer); }
  // One button both starts and stops, so the caption is checked first: on a running server the
  // same action would ask the stop question instead. A failed ASSERT leaves only this helper, and
  // the calling test goes on.
  void Start() {
    ASSERT_EQ(Caption(), "启动服务端");
    control.StartStopAction();
    ASSERT_EQ(Caption(), "停止运行");
  }

  std::vector<StartOrigin> origins;
  std::vector<ServerOperation> operations;
  std::function<void()> duringUpdate;
};

TEST_F(ServerControlTest, AStartSavesUpdatesLaunchesAndEntersTheRunningState) {
  Start();
  EXPECT_EQ(events, (std::vector<std::string>{"save", "update", "run"}));
  ASSERT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(processes.runs[0].exe, std::string(kServerDir) + "PalServer.exe");
  EXPECT_EQ(processes.runs[0].dir, kServerDir);
  EXPECT_EQ(processes.runs[0].line,
            "\"PalServer.exe\" -port=8211 -queryport=27015 -publicport=8211 -EpicApp=PalServer "
            "-publiclobby -players=32 -servername=\"X\" -serverpassword=\"\" -adminpassword=");
  EXPECT_EQ(control.serverPid(), 100u);
  EXPECT_EQ(control.statusTicks(), 0);
  EXPECT_EQ(StatusPeriod(), 5000);
  EXPECT_EQ(BackupPeriod(), 600000);
  EXPECT_EQ(view.Text(ids::kServerStatusLabel), kRunningText);
  EXPECT_EQ(processes.versionPaths, (std::vector<std::string>{processes.runs[0].exe}));
  // The caption is written before the status line.
  ASSERT_GE(view.textWrites.size(), 2u);
  EXPECT_EQ(view.textWrites[0], (std::pair<int, std::string>{ids::kStartStopButton, "停止运行"}));
  // The console of the launcher's own server process is hidden.
  EXPECT_EQ(processes.shown, (std::vector<std::pair<uintptr_t, bool>>{{0x7000 + 100, true}}));
  EXPECT_TRUE(control.Running());
  EXPECT_TRUE(view.messages.empty());
}

// Settings that could not be read leave defaults in the window: neither a
// user's start nor a crash restart may launch a server with them.
TEST_F(ServerControlTest, ARefusedStartRunsNothing) {
  // Collects only the questions that were refused. The successful start in between runs with an
  // empty mayStart and so leaves no entry, which is why two origins are expected at the end.
  std::vector<StartOrigin> asked;
  mayStart = [&](StartOrigin origin) {
    asked.push_back(origin);
    return false;
  };
  // Called directly because Start() asserts that the caption changes, and here it must not.
  control.StartStopAction();
  // The permission is asked after the settings are saved but before the update, so a refusal
  // leaves "save" alone in the list.
  EXPECT_EQ(events, (std::vector<std::string>{"save"}));
  EXPECT_TRUE(processes.runs.empty());
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_FALSE(control.Running());

  mayStart = nullptr;
  Start();
  mayStart = [&](StartOrigin origin) {
    asked.push_back(origin);
    return false;
  };
  // Emptying the list of live processes is how these tests make a crash: the control finds out at
  // the next tick.
  processes.alive.clear();  // the server crashes; 崩溃自动重启 is ticked
  view.checks[ids::kCrashRestartCheckbox] = true;
  Tick();
  // Still the one allowed launch: the crash restart asks the same question as a click, with the
  // automatic origin, and gives up on a refusal.
  EXPECT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(asked, (std::vector<StartOrigin>{StartOrigin::kUser, StartOrigin::kAutomatic}));
}

// The world-settings file gets the main window's values after the update
// (which may have installed the server) and before the launch; a file that
// cannot take them stops the start with the window as it was.
TEST_F(ServerControlTest, TheWorldSettingsAreWrittenAfterTheUpdateAndCanStopTheStart) {
  bool refuse = false;
  writeWorldSettings = [&](StartOrigin) {
    events.push_back("world-settings");
    return !refuse;
  };
  Start();
  EXPECT_EQ(events, (std::vector<std::string>{"save", "update", "world-settings", "run"}));

  view.answers.push_back(kIdYes);
  control.StartStopAction();
  ASSERT_FALSE(control.Running());
  events.clear();
  operations.clear();
  refuse = true;
  control.StartStopAction();
  EXPECT_EQ(events, (std::vector<std::string>{"save", "update", "world-settings"}));
  EXPECT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_FALSE(control.OperationInProgress());
  EXPECT_EQ(operations.back(), ServerOperation::kNone);
}

// A server that is not there is installed by the update of the start (when
// the host says so), then asked after once more; a start it cannot make ends
// without a word of the control's own (the install's box is all there is).
TEST_F(ServerControlTest, AMissingServerIsInstalledByTheUpdateOrNotStartedAtAll) {
  std::vector<InstallState> answers;
  installIfMissing = [&](StartOrigin) {
    events.push_back("installed?");
    const InstallState answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  };
  answers = {InstallState::kNotInstalled};
  control.StartStopAction();
  EXPECT_EQ(events, (std::vector<std::string>{"save", "installed?"}));
  // The install that brought nothing.
  events.clear();
  answers = {InstallState::kInstall, InstallState::kNotInstalled};
  control.StartStopAction();
  EXPECT_EQ(events, (std::vector<std::string>{"save", "installed?", "update", "installed?"}));
  EXPECT_TRUE(processes.runs.empty());
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_FALSE(control.OperationInProgress());
  EXPECT_TRUE(view.messages.empty());

  events.clear();
  answers = {InstallState::kInstall, InstallState::kInstalled};
  Start();
  EXPECT_EQ(events, (std::vector<std::string>{"save", "installed?", "update", "installed?", "run"}));
  // Installed already: asked once.
  view.answers.push_back(kIdYes);
  control.StartStopAction();
  events.clear();
  answers = {InstallState::kInstalled};
  Start();
  EXPECT_EQ(events, (std::vector<std::string>{"save", "installed?", "update", "run"}));
}

TEST_F(ServerControlTest, TheStatusLineSaysUnknownWithoutAVersion) {
  processes.version = "";
  Start();
  EXPECT_EQ(view.Text(ids::kServerStatusLabel),
            "运行中  ···  内核版本 (Run:Unknown)  ···  启动于 2024年1月25日 - 21时:05分:09秒");
}

TEST_F(ServerControlTest, AFailedStartShowsTheErrorAndChangesNothing) {
  // A full start and stop come first so that the control holds a real pid. The failed start must
  // leave that 100 in place, which a fresh control could not show.
  Start();
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);
  // A value no minutes text here would give. With the box unticked a successful start would turn
  // the timer off, so finding 4000 afterwards proves that the failure came before the timers were
  // touched.
  view.timers[ids::kBackupTimer] = 4000;
  view.checks[ids::kTimedBackupCheckbox] = false;
  processes.startFails = true;
  // Drops the writes of the earlier start and stop, so that any caption or status write seen below
  // would belong to the failed start.
  view.textWrites.clear();
  control.StartStopAction();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " 启动服务端错误 - 请检查是否已经更新游戏服务端 ");
  EXPECT_EQ(view.messages[0].caption, " Error");
  EXPECT_EQ(view.messages[0].flags, 16u);
  EXPECT_TRUE(view.messages[0].owned);
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(control.serverPid(), 100u);
  EXPECT_EQ(StatusPeriod(), 0);
  EXPECT_EQ(BackupPeriod(), 4000);
  EXPECT_TRUE(view.textWrites.empty());
}

TEST_F(ServerControlTest, ADoubleQuoteInASettingIsRefusedBeforeTheUpdate) {
  // The server name is placed between double quotes on the launch line, so a quote inside it would
  // end the argument early and turn the rest into separate arguments.
  view.texts[ids::kServerNameBox] = "My \"best\" server";
  control.StartStopAction();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, kLaunchQuoteRefused);
  EXPECT_EQ(view.messages[0].caption, " Error");
  EXPECT_EQ(view.messages[0].flags, 16u);
  // Only the save ran: the check comes before the update, so the user isn't kept waiting for an
  // update whose start would be refused anyway.
  EXPECT_EQ(events, (std::vector<std::string>{"save"}));
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(StatusPeriod(), 0);
}

TEST_F(ServerControlTest, EqualPortsAreRefusedNamingBothBoxesAndStartNothing) {
  view.texts[ids::kGamePortBox] = "27015";
  view.texts[ids::kQueryPortBox] = "27015";
  control.StartStopAction();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, kLaunchPortsEqualRefused);
  // The wording is also checked by its parts, so changing the constant can't silently drop the
  // name of either box.
  EXPECT_NE(view.messages[0].text.find("开服游戏端口"), std::string::npos);
  EXPECT_NE(view.messages[0].text.find("列表查询端口"), std::string::npos);
  EXPECT_EQ(view.messages[0].caption, " Error");
  EXPECT_EQ(events, (std::vector<std::string>{"save"}));
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_TRUE(processes.runs.empty());
}

TEST_F(ServerControlTest, EachStartDrawsItsOwnStatusPeriodOfWholeSeconds) {
  std::set<int> periods;
  for (uint32_t counter = 0; counter < 64; ++counter) {
    // Sixty-four different counters are enough to reach all eight periods. The source is set
    // before Start() because the period is drawn during the start.
    SetRandomCounterSource([counter] { return counter * 7919u; });
    Start();
    // The draw is in whole seconds and the timer in milliseconds: a draw of 7 arms it with 7000.
    EXPECT_EQ(StatusPeriod(), static_cast<int>(RandomInRangeFrom(counter * 7919u, 2, 9)) * 1000);
    periods.insert(StatusPeriod());
    ASSERT_EQ(control.StopServer(), StopResult::kStopped);
    EXPECT_EQ(StatusPeriod(), 0);
  }
  // Both ends of the range occur, so 2 and 9 are inclusive.
  EXPECT_EQ(periods, (std::set<int>{2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));
}

TEST_F(ServerControlTest, TheBackupTimerIsArmedFromTheMinutesBox) {
  struct Case {
    bool ticked;
    const char* minutes;
    int period;
  } cases[] = {
      {true, "10", 600000}, {true, "３", 180000},   {true, " 2", 120000},
      {true, "35791", 2147460000}, {false, "10", 0}, {false, "abc", 0},
  };
  for (const Case& c : cases) {
    view.timers[ids::kBackupTimer] = 777;  // running before the start
    view.checks[ids::kTimedBackupCheckbox] = c.ticked;
    view.texts[ids::kTimedBackupMinutesBox] = c.minutes;
    Start();
    EXPECT_EQ(BackupPeriod(), c.period) << c.minutes << " ticked " << c.ticked;
    ASSERT_EQ(control.StopServer(), StopResult::kStopped);
    // A stop leaves the backup timer alone.
    EXPECT_EQ(BackupPeriod(), c.period) << c.minutes;
  }
  // A ticked count out of range starts nothing and leaves the timer as it was.
  for (const char* minutes : {"30abc", "0", "-5", "", "abc", "35792", "99999999999999999999"}) {
    view.timers[ids::kBackupTimer] = 777;
    view.checks[ids::kTimedBackupCheckbox] = true;
    view.texts[ids::kTimedBackupMinutesBox] = minutes;
    view.messages.clear();
    control.StartStopAction();
    EXPECT_EQ(Caption(), "启动服务端") << minutes;
    EXPECT_EQ(BackupPeriod(), 777) << minutes;
    ASSERT_EQ(view.messages.size(), 1u) << minutes;
    EXPECT_NE(view.messages[0].text.find("「自动备份间隔分钟数」"), std::string::npos);
  }
}

TEST_F(ServerControlTest, ARestartWithTheSameMinutesKeepsTheBackupSchedule) {
  Start();
  // The fake counts how often a timer is started. The period alone couldn't tell a timer left
  // running from one armed again with the same value.
  EXPECT_EQ(view.timerStarts[ids::kBackupTimer], 1);
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);
  Start();
  // Still one: arming it again would begin the ten minutes anew, and a server restarted more often
  // than that would never get its timed backup.
  EXPECT_EQ(view.timerStarts[ids::kBackupTimer], 1);
  view.texts[ids::kTimedBackupMinutesBox] = "11";
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);
  Start();
  EXPECT_EQ(view.timerStarts[ids::kBackupTimer], 2);
  EXPECT_EQ(BackupPeriod(), 660000);
}

TEST_F(ServerControlTest, TheStopQuestionStopsOnlyOnYesAndSavesEitherWay) {
  // With the API on the question is the plain one without the hint, and a confirmed stop goes
  // through save and shutdown requests rather than Ctrl+C.
  apiSettings.enabled = true;
  Start();
  events.clear();
  view.answers = {kIdNo};
  control.StartStopAction();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " 是否结束游戏服务端运行? ");
  EXPECT_EQ(view.messages[0].caption, " Kill");
  EXPECT_EQ(view.messages[0].flags, 52u);
  EXPECT_TRUE(view.messages[0].owned);
  // The settings are saved even when the answer is no. This "save" is the settings hook; the world
  // save is an API request and is listed by api.Names() instead.
  EXPECT_EQ(events, (std::vector<std::string>{"save"}));
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_EQ(StatusPeriod(), 5000);
  EXPECT_TRUE(api.requests.empty());

  events.clear();
  view.answers = {kIdYes};
  // Starts at -1 so that a wait that never ran can't be taken for a timer that was off.
  int periodDuringWait = -1;
  processes.duringWait = [&] { periodDuringWait = StatusPeriod(); };
  control.StartStopAction();
  // The status timer is off before the wait; the server is asked to save
  // and shut down and ends by itself: nothing is ended by force.
  EXPECT_EQ(periodDuringWait, 0);
  EXPECT_EQ(api.Names(), (std::vector<std::string>{"save", "shutdown"}));
  // Three waits of one second, because the fake server exits 3 s after it is told to shut down. No
  // "end" entry means no forced end.
  EXPECT_EQ(events, (std::vector<std::string>{"save", "wait 1", "wait 1", "wait 1"}));
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(view.Text(ids::kServerStatusLabel), "游戏服务端版本 (等待服务端启动)");
  EXPECT_FALSE(control.Running());
  // The pid is kept after a stop, so it says which server was last launched, not that one is
  // running; Running() answers that.
  EXPECT_EQ(control.serverPid(), 100u);
  EXPECT_EQ(BackupPeriod(), 600000);
  EXPECT_EQ(logFolder.Kinds(), (std::vector<std::string>{"start", "stop-requested", "saved",
                                                         "shutdown-sent", "exited"}));
}

TEST_F(ServerControlTest, WithTheApiOffTheQuestionCarriesAHintAndCtrlCStopsTheServer) {
  Start();
  events.clear();
  view.answers = {kIdYes};
  control.StartStopAction();
  ASSERT_EQ(view.messages.size(), 1u);
  // rfind with position 0 can match only at the start of the text, so this checks the prefix
  // without fixing the wording of the hint after it.
  EXPECT_EQ(view.messages[0].text.rfind(" 是否结束游戏服务端运行? \n", 0), 0u);
  EXPECT_NE(view.messages[0].text.find("RESTAPIEnabled"), std::string::npos);
  EXPECT_NE(view.messages[0].text.find("配置开服设置"), std::string::npos);
  // No client is even made while the setting is off.
  EXPECT_TRUE(api.ports.empty());
  EXPECT_EQ(events, (std::vector<std::string>{"save", "ctrlc 100", "wait 1", "wait 1", "wait 1"}));
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(logFolder.Kinds(),
            (std::vector<std::string>{"start", "stop-requested", "ctrl-c", "exited"}));
}

TEST_F(ServerControlTest, StopServerWorksInAnyStateAndTellsTheCallerWhenTheProgramCloses) {
  // Stopping with nothing running succeeds, and still writes the stopped status line over the
  // initial label, but asks no question and touches no process.
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);  // before any start
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(view.Text(ids::kServerStatusLabel), "游戏服务端版本 (等待服务端启动)");
  EXPECT_TRUE(events.empty());

  // Closing during the wait after Ctrl+C: the server was asked and ends by
  // itself; the caller learns that the program is closing.
  Start();
  events.clear();
  processes.closing = true;
  EXPECT_EQ(control.StopServer(StopReason::kUpdate), StopResult::kClosing);
  // The closing state is noticed after the first one-second wait, so there is no second one. The
  // result differs from kStopped so that the caller can give up its own follow-up work.
  EXPECT_EQ(events, (std::vector<std::string>{"ctrlc 100", "wait 1"}));
  EXPECT_EQ(Caption(), "启动服务端");

  // Neither API nor console: the tree is ended even while closing (the user
  // asked for the stop).
  processes.closing = false;
  Start();
  processes.closing = true;
  processes.hasConsole = false;
  events.clear();
  // The result is kStopped although the program is closing: ending the tree needs no wait, and so
  // nothing cuts it short.
  EXPECT_EQ(control.StopServer(StopReason::kRestore), StopResult::kStopped);
  EXPECT_EQ(events, (std::vector<std::string>{"end 110"}));
  EXPECT_FALSE(processes.IsProcessAlive(110));
}

TEST_F(ServerControlTest, ACrashRestartsAfterTwoSecondsOnlyWhenAsked) {
  Start();
  Tick(3);
  EXPECT_EQ(control.statusTicks(), 3);
  EXPECT_TRUE(view.messages.empty());

  // Unticked: the stopped look, a status line that says the server ended
  // (not the running text), nothing started; what is left of the
  // launcher's tree is ended.
  view.checks[ids::kCrashRestartCheckbox] = false;
  processes.alive.clear();
  events.clear();
  Tick();
  EXPECT_EQ(StatusPeriod(), 0);
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(view.Text(ids::kServerStatusLabel), "服务端意外退出, 未自动重启  ···  2024年1月25日 - 21时:05分:09秒");
  EXPECT_FALSE(control.StartedAt());
  EXPECT_EQ(events, (std::vector<std::string>{"end 100"}));

  // Ticked: wait 2 s, then an ordinary start.
  view.checks[ids::kCrashRestartCheckbox] = true;
  Start();
  const uint32_t second = control.serverPid();
  Tick(2);
  processes.alive.clear();
  events.clear();
  UsePeriod(7);
  clock.now.minute = 30;
  // While the restart waits, the status says so (not 运行中 beside a
  // button greyed by the start).
  std::string statusDuringWait;
  processes.duringWait = [&] { statusDuringWait = view.Text(ids::kServerStatusLabel); };
  Tick();
  processes.duringWait = nullptr;
  EXPECT_EQ(statusDuringWait, "服务端意外退出, 正在自动重启  ···  2024年1月25日 - 21时:30分:09秒");
  EXPECT_EQ(events, (std::vector<std::string>{"end " + std::to_string(second), "wait 2", "save",
                                              "update", "run"}));
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_NE(control.serverPid(), second);
  EXPECT_EQ(control.statusTicks(), 0);
  EXPECT_EQ(StatusPeriod(), 7000);
  EXPECT_EQ(view.Text(ids::kServerStatusLabel),
            "运行中  ···  内核版本 (Run:0.1.5.0)  ···  启动于 2024年1月25日 - 21时:30分:09秒");
}

TEST_F(ServerControlTest, AClickDuringTheCrashWaitStartsAndTheRestartThenAsks) {
  apiSettings.enabled = true;
  Start();
  processes.alive.clear();
  // The wait lets the window handle input, so a click can start the server before the restart gets
  // its turn. The control must cope with being entered again here.
  processes.duringWait = [&] { control.StartStopAction(); };  // the user starts it
  view.answers = {kIdNo};
  Tick();
  // The first start and the click's; the restart adds none. It acts as a press of the button,
  // which now reads stop, so it asks the question, and the scripted No leaves the new server
  // running.
  EXPECT_EQ(processes.runs.size(), 2u);
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " 是否结束游戏服务端运行? ");
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_TRUE(processes.IsProcessAlive(control.serverPid()));
}

TEST_F(ServerControlTest, NothingRestartsWhenTheProgramClosesDuringTheWait) {
  Start();
  processes.alive.clear();
  processes.closing = true;
  events.clear();
  Tick();
  // Closing is looked at after the wait, so the wait is listed but no save, update or run follows
  // it.
  EXPECT_EQ(events, (std::vector<std::string>{"end 100", "wait 2"}));
  EXPECT_EQ(Caption(), "启动服务端");

  // The same for a due periodic restart: the tree is ended, nothing started.
  processes.closing = false;
  Start();
  processes.closing = true;
  // An interval of 0 makes the restart due at the first tick after the start.
  view.texts[ids::kTimedRestartMinutesBox] = "0";
  events.clear();
  Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"ctrlc 110"}));
  Tick(3);  // the server exits 3 s after Ctrl+C
  EXPECT_EQ(events, (std::vector<std::string>{"ctrlc 110", "wait 2"}));
  EXPECT_EQ(Caption(), "启动服务端");
}

TEST_F(ServerControlTest, APeriodicRestartIsDueWhenTicksTimesPeriodReachTheInterval) {
  struct Case {
    const char* minutes;
    uint32_t periodSeconds;
    int dueTick;  // 0: never within the ticks tried
  } cases[] = {
      {"1", 5, 12},  {"30abc", 5, 360}, {"1", 7, 9},    {"２", 9, 14}, {"0", 5, 1},
      {"-3", 5, 1},  {"", 5, 1},        {"abc", 2, 1},  {"99999999999999999999", 2, 0},
      {"120", 2, 3600},
  };
  for (const Case& c : cases) {
    UsePeriod(c.periodSeconds);
    if (Caption() != "启动服务端") {
      ASSERT_EQ(control.StopServer(), StopResult::kStopped);
    }
    view.texts[ids::kTimedRestartMinutesBox] = "120";
    Start();
    // Typed while the server runs (a start refuses a count out of range):
    // each tick reads the box.
    view.texts[ids::kTimedRestartMinutesBox] = c.minutes;
    const uint32_t pid = control.serverPid();
    const int limit = c.dueTick ? c.dueTick - 1 : 5000;
    Tick(limit);
    EXPECT_EQ(control.serverPid(), pid) << c.minutes << " not yet";
    EXPECT_EQ(control.statusTicks(), limit) << c.minutes;
    if (!c.dueTick) continue;
    events.clear();
    Tick();
    // Due: Ctrl+C (the API is off), then the ticks wait for the exit.
    EXPECT_EQ(events, (std::vector<std::string>{"ctrlc " + std::to_string(pid)})) << c.minutes;
    EXPECT_EQ(Caption(), "停止运行") << c.minutes;
    Tick(3);
    EXPECT_EQ(events, (std::vector<std::string>{"ctrlc " + std::to_string(pid), "wait 2", "save",
                                                "update", "run"}))
        << c.minutes;
    EXPECT_NE(control.serverPid(), pid) << c.minutes;
    EXPECT_EQ(control.statusTicks(), 0) << c.minutes;
    EXPECT_EQ(Caption(), "停止运行") << c.minutes;
  }
}

TEST_F(ServerControlTest, NoPeriodicRestartWhileItsBoxIsUnticked) {
  view.checks[ids::kTimedRestartCheckbox] = false;
  view.texts[ids::kTimedRestartMinutesBox] = "0";
  Start();
  events.clear();
  // Ticks are still counted while the box is unticked. That is why the next tick, number 101 at 5
  // s, is already past the one minute set below.
  Tick(100);
  EXPECT_TRUE(events.empty());
  // Ticking it late makes the restart due at the next tick.
  view.checks[ids::kTimedRestartCheckbox] = true;
  view.texts[ids::kTimedRestartMinutesBox] = "1";
  Tick();
  EXPECT_EQ(events.front(), "ctrlc 100");
}

TEST_F(ServerControlTest, TheConsoleCheckboxTouchesOnlyTheLaunchersOwnServer) {
  // Before any start: nothing to find.
  view.checks[ids::kHideConsoleCheckbox] = false;
  control.OnConsoleCheckbox();
  EXPECT_TRUE(processes.shown.empty());

  // A stray server process, started by hand, is never touched.
  processes.table.push_back({9000, 1, "PalServer-Win64-Test-Cmd.exe"});
  // The stray process has a window that could be found by name alone, so leaving it out of the
  // results shows that the search goes by the launcher's process tree.
  processes.windows[9000] = 0x9999;
  Start();
  // The flag means hide, so the unticked box gives false. The window handle is 0x7000 plus the pid
  // 100, which is the 0x7064 written out below.
  EXPECT_EQ(processes.shown, (std::vector<std::pair<uintptr_t, bool>>{{0x7000 + 100, false}}));
  view.checks[ids::kHideConsoleCheckbox] = true;
  control.OnConsoleCheckbox();
  view.checks[ids::kHideConsoleCheckbox] = false;
  control.OnConsoleCheckbox();
  EXPECT_EQ(processes.shown, (std::vector<std::pair<uintptr_t, bool>>{
                                 {0x7064, false}, {0x7064, true}, {0x7064, false}}));

  // An older server's name, any letter case, matches; a child without a
  // window is passed over quietly.
  processes.table = {{555, 100, "PALSERVER-WIN64-TEST-CMD.EXE"}};
  processes.windows = {{555, 0x5555}};
  control.ApplyConsoleVisibility(true);
  EXPECT_EQ(processes.shown.back(), (std::pair<uintptr_t, bool>{0x5555, true}));
  processes.windows.clear();
  const size_t before = processes.shown.size();
  control.ApplyConsoleVisibility(true);
  EXPECT_EQ(processes.shown.size(), before);
}

TEST_F(ServerControlTest, APeriodicRestartCountsDownOnTicksAndIsLoggedAsARestartNotACrash) {
  apiSettings.enabled = true;
  // One player online is what makes the countdown worth announcing.
  api.players = {PlayerInfo{}};
  view.texts[ids::kTimedRestartMinutesBox] = "1";
  Start();
  // Eleven ticks of 5 s are 55 s, just short of the one-minute interval; the twelfth reaches 60 s.
  Tick(11);
  events.clear();
  Tick();  // due: the countdown begins; nothing waits inside the tick
  EXPECT_EQ(api.Names(), (std::vector<std::string>{"players", "announce"}));
  EXPECT_TRUE(events.empty());
  // The countdown needs finer steps than the drawn period, so the timer switches to one second;
  // each Tick() from here on is 1 s.
  EXPECT_EQ(StatusPeriod(), 1000);
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_EQ(control.Operation(), ServerOperation::kStopping);
  EXPECT_EQ(view.Text(ids::kServerStatusLabel), "定时重启: 服务器将在 5 分钟后重启");
  // A user's click meanwhile starts no second operation.
  control.StartStopAction();
  EXPECT_TRUE(view.messages.empty());

  // The countdown lasts 5 * 60 = 300 s, so the announcements fall at 240 s and 290 s, and at 299 s
  // nothing has been saved yet.
  Tick(299);  // one announcement at 1 min, one at 10 s
  EXPECT_EQ(api.Names(), (std::vector<std::string>{"players", "announce", "announce", "announce"}));
  EXPECT_TRUE(events.empty());
  Tick();  // 300 s: save and shutdown
  EXPECT_EQ(api.Names(), (std::vector<std::string>{"players", "announce", "announce", "announce",
                                                   "save", "shutdown"}));
  // The server goes by itself 3 s later: not a crash, no forced end.
  Tick(3);
  // There is no "end" entry: an exit during a stop is the expected outcome and doesn't take the
  // crash path, which would end the old tree first.
  EXPECT_EQ(events, (std::vector<std::string>{"wait 2", "save", "update", "run"}));
  EXPECT_EQ(origins.back(), StartOrigin::kAutomatic);
  EXPECT_EQ(control.serverPid(), 110u);
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_EQ(control.Operation(), ServerOperation::kNone);
  EXPECT_EQ(logFolder.Kinds(),
            (std::vector<std::string>{"start", "restart", "stop-requested", "announce", "saved",
                                      "shutdown-sent", "exited", "start"}));
}

TEST_F(ServerControlTest, AnUpdateDuringARestartsCountdownStopsAtOnceAndCancelsTheRestart) {
  apiSettings.enabled = true;
  api.players = {PlayerInfo{}};
  Start();
  view.texts[ids::kTimedRestartMinutesBox] = "0";
  Tick();
  ASSERT_EQ(control.Operation(), ServerOperation::kStopping);
  events.clear();
  EXPECT_EQ(control.StopServer(StopReason::kUpdate), StopResult::kStopped);
  EXPECT_EQ(api.Names(), (std::vector<std::string>{"players", "announce", "save", "shutdown"}));
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(StatusPeriod(), 0);
  EXPECT_EQ(control.Operation(), ServerOperation::kNone);
  // Nothing is started afterwards: the caller decides what comes next.
  EXPECT_EQ(processes.runs.size(), 1u);
  EXPECT_FALSE(processes.IsProcessAlive(100));
  EXPECT_EQ(logFolder.Kinds().back(), "exited");
}

// A restart asked for now (after the world settings were saved) runs like a
// periodic one from the ticks: countdown, save, shutdown, start again. It
// is refused while the server is stopped or another stop is under way.
TEST_F(ServerControlTest, ARestartAskedForNowCountsDownAndStartsAgain) {
  apiSettings.enabled = true;
  api.players = {PlayerInfo{}};
  warnMinutes = 0;
  // With the periodic restart off, the restart below can come only from the direct request, and
  // none can follow once the new server runs.
  view.checks[ids::kTimedRestartCheckbox] = false;
  EXPECT_FALSE(control.RestartGracefully()) << "not running";
  EXPECT_TRUE(api.Names().empty());
  Start();
  events.clear();
  ASSERT_TRUE(control.RestartGracefully());
  EXPECT_EQ(control.Operation(), ServerOperation::kStopping);
  EXPECT_EQ(StatusPeriod(), 1000);
  EXPECT_FALSE(control.RestartGracefully()) << "a stop is under way";
  // More ticks than the stop needs. After the new start they simply count on the new server, which
  // no timed restart can reach.
  Tick(10);
  EXPECT_EQ(events, (std::vector<std::string>{"wait 2", "save", "update", "run"}));
  EXPECT_EQ(origins.back(), StartOrigin::kAutomatic);
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_EQ(control.Operation(), ServerOperation::kNone);
  const std::vector<std::string> names = api.Names();
  // Only the presence of the two requests is checked, so this test doesn't fix how many
  // announcements a zero-minute warning makes.
  EXPECT_NE(std::find(names.begin(), names.end(), "save"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "shutdown"), names.end());
  const std::vector<std::string> kinds = logFolder.Kinds();
  EXPECT_EQ(kinds.front(), "start");
  EXPECT_EQ(kinds[1], "restart");
  EXPECT_EQ(kinds.back(), "start");
}

// The server reads PalWorldSettings.ini only as it starts. A port or
// password saved while it runs must not be used until the next start: the
// stop (and with it the restart) would otherwise knock on a port nobody
// answers, and the server would be ended by force without a save.
TEST_F(ServerControlTest, ARunningServerIsAskedOnThePortAndPasswordItStartedWith) {
  apiSettings.enabled = true;
  apiSettings.port = 8212;
  apiSettings.adminPassword = "at-start";
  view.texts[ids::kAdminPasswordBox] = "window-at-start";
  warnMinutes = 0;
  view.checks[ids::kTimedRestartCheckbox] = false;
  Start();
  // Saved while it runs: the file and the window's box.
  apiSettings.port = 9999;
  apiSettings.adminPassword = "saved-later";
  view.texts[ids::kAdminPasswordBox] = "window-later";
  ASSERT_TRUE(control.RestartGracefully());
  Tick(10);
  ASSERT_EQ(processes.runs.size(), 2u) << "started again";
  ASSERT_FALSE(api.requests.empty());
  for (int port : api.ports) EXPECT_EQ(port, 8212);
  for (const auto& r : api.requests) EXPECT_EQ(r.password, "at-start") << r.what;
  EXPECT_EQ(std::count(events.begin(), events.end(), "end 100"), 0) << "never ended by force";

  // The next run took the file as it was at its start.
  api.ports.clear();
  api.requests.clear();
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);
  ASSERT_FALSE(api.ports.empty());
  for (int port : api.ports) EXPECT_EQ(port, 9999);
  for (const auto& r : api.requests) EXPECT_EQ(r.password, "saved-later") << r.what;
}

TEST_F(ServerControlTest, StopServerRefusesWhileAStartIsInProgress) {
  // Set to a value the call must not return, so that kBusy can come only from the call made inside
  // the hook.
  StopResult during = StopResult::kStopped;
  bool inProgress = false;
  // The update hook is the point where a start is half done: the process isn't launched yet. A
  // stop accepted here would have nothing to end, and the launch would still follow it.
  duringUpdate = [&] {
    inProgress = control.OperationInProgress();
    during = control.StopServer(StopReason::kRestore);
  };
  Start();
  EXPECT_TRUE(inProgress);
  EXPECT_EQ(during, StopResult::kBusy);
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_TRUE(processes.IsProcessAlive(100));
}

TEST_F(ServerControlTest, OtherWindowsAreToldWhileAStartOrStopIsInProgress) {
  Start();
  EXPECT_EQ(operations, (std::vector<ServerOperation>{ServerOperation::kStarting,
                                                      ServerOperation::kNone}));
  operations.clear();
  processes.duringWait = [&] { EXPECT_TRUE(control.OperationInProgress()); };
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);
  EXPECT_EQ(operations, (std::vector<ServerOperation>{ServerOperation::kStopping,
                                                      ServerOperation::kNone}));
  // A failed start ends its operation too.
  operations.clear();
  processes.startFails = true;
  control.StartStopAction();
  // The end of an operation is reported on the failure path too; without it, windows that lock
  // themselves during a start would stay locked.
  EXPECT_EQ(operations, (std::vector<ServerOperation>{ServerOperation::kStarting,
                                                      ServerOperation::kNone}));
  EXPECT_FALSE(control.OperationInProgress());
}

TEST_F(ServerControlTest, TheUpdateHookLearnsWhetherTheStartIsUnattended) {
  Start();
  processes.alive.clear();  // a crash
  Tick();
  // A count of 0 makes the restart due now; the automatic start then goes on
  // with it, and the log says it is out of range.
  view.texts[ids::kTimedRestartMinutesBox] = "0";
  Tick();                   // a periodic restart: Ctrl+C, the exit 3 s later
  Tick(3);
  EXPECT_EQ(origins, (std::vector<StartOrigin>{StartOrigin::kUser, StartOrigin::kAutomatic,
                                               StartOrigin::kAutomatic}));
  EXPECT_EQ(logFolder.Kinds(),
            (std::vector<std::string>{"start", "crash", "start", "restart", "stop-requested",
                                      "ctrl-c", "exited", "bad-value", "start"}));
}

TEST_F(ServerControlTest, ALateConsoleIsLookedForAtEachTickForTwoMinutes) {
  view.checks[ids::kTimedRestartCheckbox] = false;
  // With the 5 s period the ticks fall at 5, 10 and 15 s, so the third is the first one after the
  // console opens at 12 s.
  processes.consoleAfterMs = 12000;  // the real server opens it seconds later
  Start();
  EXPECT_TRUE(processes.shown.empty());
  Tick(2);
  EXPECT_TRUE(processes.shown.empty());
  Tick();  // 15 s: found and hidden, once
  EXPECT_EQ(processes.shown, (std::vector<std::pair<uintptr_t, bool>>{{0x7000 + 100, true}}));
  // Once the window is found the count of looks must stand still; a further look at each tick
  // would also undo a change the user made to the window.
  const int looks = processes.consoleLooks;
  Tick(10);
  EXPECT_EQ(processes.consoleLooks, looks);
  EXPECT_EQ(processes.shown.size(), 1u);

  // Never appearing: looked for until two minutes after the start, then no more.
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);
  processes.consoleAfterMs = 3600000;
  Start();
  Tick(24);  // 120 s
  const int looksAt120 = processes.consoleLooks;
  // At least one look for each of the 24 ticks; the comparison is open upwards because the start
  // may look as well.
  EXPECT_GE(looksAt120, looks + 24);
  Tick(10);
  EXPECT_EQ(processes.consoleLooks, looksAt120);

  // Unticked meanwhile: the search stops and nothing is hidden.
  ASSERT_EQ(control.StopServer(), StopResult::kStopped);
  processes.consoleAfterMs = 12000;
  Start();
  view.checks[ids::kHideConsoleCheckbox] = false;
  Tick(5);
  // The single entry is from the first part of the test: by 25 s the console has opened, but the
  // unticked box has ended the search.
  EXPECT_EQ(processes.shown.size(), 1u);
}

// The control learns that the save is done only by seeing the stamp from the callback change,
// checking once a second up to the limit given, here 3. No server is started, so each result
// depends only on the API setting, its answer, the stamps and whether the program is closing.
TEST_F(ServerControlTest, ABackupOfARunningServerWaitsForTheSaveToRewriteLevelSav) {
  struct Case {
    const char* name;
    bool apiEnabled;
    std::map<std::string, ApiResult> results;
    int rewrittenAfterSeconds;  // -1: never
    bool closing;
    SaveBeforeCopy expected;
    std::vector<std::string> waits;
  } cases[] = {
      {"saved at once", true, {}, 0, false, SaveBeforeCopy::kSaved, {}},
      {"saved after 2 s", true, {}, 2, false, SaveBeforeCopy::kSaved, {"wait 1", "wait 1"}},
      {"never rewritten", true, {}, -1, false, SaveBeforeCopy::kNotRewritten,
       std::vector<std::string>(3, "wait 1")},
      {"api off", false, {}, 0, false, SaveBeforeCopy::kApiOff, {}},
      {"api fails", true, {{"save", Failure(ErrorCode::kTimeout)}}, 0, false,
       SaveBeforeCopy::kApiFailed, {}},
      {"closing", true, {}, -1, true, SaveBeforeCopy::kClosing, {"wait 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apiSettings.enabled = c.apiEnabled;
    api.results = c.results;
    api.requests.clear();
    processes.closing = c.closing;
    events.clear();
    // The time at which the callback first sees a request. The delay is counted from there, since
    // the clock isn't reset between cases.
    int64_t saveAsked = -1;
    const SaveBeforeCopy r = control.SaveWorldBeforeBackup(
        [&]() -> int64_t {
          // A callback made before the save request still returns the old stamp, 111. The "saved
          // at once" case can succeed only if the control reads that stamp before it asks for the
          // save; read afterwards, 222 would look unchanged.
          if (saveAsked < 0 && !api.requests.empty()) saveAsked = processes.nowMs;
          if (saveAsked < 0 || c.rewrittenAfterSeconds < 0) return 111;
          // With a delay of 2 s the stamp is 111 at 0 and 1 s and 222 at 2 s, which gives the two
          // waits in the table.
          return processes.nowMs - saveAsked >= c.rewrittenAfterSeconds * 1000 ? 222 : 111;
        },
        3);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(events, c.waits);
    // With the API off no request is sent at all; when it fails, the one request isn't repeated.
    EXPECT_EQ(api.Names(), c.apiEnabled ? std::vector<std::string>{"save"}
                                        : std::vector<std::string>{});
  }
}

// Empty or unreadable text gives the default 5, but a number that was read is only held to 0 to
// 60: "-2" becomes 0, not 5, and 61 becomes 60. Zero is a valid choice, not a missing value.
TEST(ServerRunControlSettings, RestartWarnMinutesDefaultsToFiveAndStaysWithinAnHour) {
  struct Case {
    const char* text;
    int minutes;
  } cases[] = {{"", 5}, {"abc", 5}, {"5", 5}, {"0", 0}, {"-2", 0}, {"３", 3}, {"10分钟", 10},
               {"61", 60}, {"99999999999999999999", 60}};
  for (const Case& c : cases) EXPECT_EQ(ParseRestartWarnMinutes(c.text), c.minutes) << c.text;
}

// The same split between default and limits: unreadable text gives 60, while "0" and "-2" are
// numbers below the range and become 5, and 601 becomes 600.
TEST(ServerRunControlSettings, StopExitWaitDefaultsToAMinuteWithinFiveSecondsToTenMinutes) {
  struct Case {
    const char* text;
    int seconds;
  } cases[] = {{"", 60}, {"abc", 60}, {"30", 30}, {"0", 5}, {"-2", 5}, {"601", 600},
               {"99999999999999999999", 600}};
  for (const Case& c : cases) EXPECT_EQ(ParseStopExitWaitSeconds(c.text), c.seconds) << c.text;
}

TEST(ServerStopQuestion, TheHintAppearsOnlyWhileTheApiIsOff) {
  EXPECT_EQ(StopQuestionText(true), " 是否结束游戏服务端运行? ");
  // The hint follows the plain question after a blank line, so the question itself reads the same
  // in both cases.
  EXPECT_EQ(StopQuestionText(false),
            std::string(" 是否结束游戏服务端运行? \n\n ") + kApiOffHint + " ");
}

// Once the main window is gone its button reads as empty text: a server
// feature asked then (a shut-down save, a timer left over) must not act as
// if the server ran.
TEST(ServerRunningState, OnlyTheStopCaptionMeansRunning) {
  FakeMainView view;
  std::vector<std::string> events;
  FakeProcesses processes(events);
  FakeClock clock;
  // Built without any hooks: Running() needs only the button's caption, so it must work on a
  // control that was given none.
  ServerControl control(view, processes, clock, kServerDir, ServerHooks{});
  view.texts[ids::kStartStopButton] = "停止运行";
  EXPECT_TRUE(control.Running());
  // The comparison is with the exact stop caption, so everything else counts as not running,
  // including empty text and unknown words.
  for (const char* caption : {"启动服务端", "", "启动服务端 ", "x"}) {
    view.texts[ids::kStartStopButton] = caption;
    EXPECT_FALSE(control.Running()) << caption;
  }
  view.texts.erase(ids::kStartStopButton);  // the window is gone
  EXPECT_FALSE(control.Running());
}

}  // namespace
}  // namespace korvane
