// The start/stop button, the status tick and the console checkbox, against a
// fake window, a fake clock and a fake process table.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>

#include "common/control_ids.h"
#include "fake_main_view.h"
#include "server/launch_command.h"
#include "server/server_control.h"

namespace korvane {
namespace {

using testing::FakeMainView;

const char kServerDir[] = "C:\\panel\\PaLWorld_Data\\steamapps\\common\\PalServer\\";
const LocalTime kStartTime{2024, 1, 25, 21, 5, 9};
const char kRunningText[] = "运行中  ···  内核版本 (Run:0.1.5.0)  ···  2024年1月25日 - 21时:05分:09秒";

class FakeClock : public Clock {
 public:
  LocalTime Now() const override { return now; }
  LocalTime now = kStartTime;
};

// Processes as a table: each started launcher gets a server child with a
// window of its own. Every call is written to `events`.
class FakeProcesses : public ProcessControl {
 public:
  explicit FakeProcesses(std::vector<std::string>& events) : events_(events) {}

  uint32_t RunProcess(const std::string& exePath, const std::string& commandLine,
                      const std::string& workDir) override {
    events_.push_back("run");
    runs.push_back({exePath, commandLine, workDir});
    if (startFails) return 0;
    const uint32_t pid = nextPid;
    nextPid += 10;
    alive.insert(pid);
    table.push_back({pid + 1, pid, "PalServer-Win64-Shipping-Cmd.exe"});
    windows[pid + 1] = 0x7000 + pid;
    return pid;
  }
  bool IsProcessAlive(uint32_t pid) override { return alive.count(pid) > 0; }
  void EndProcessTree(uint32_t pid) override {
    events_.push_back("end " + std::to_string(pid));
    alive.erase(pid);
  }
  uint32_t FindServerProcess(uint32_t parentPid) override {
    return FindServerProcessIn(table, parentPid);
  }
  uintptr_t FindConsoleWindow(uint32_t pid) override {
    auto it = windows.find(pid);
    return it == windows.end() ? 0 : it->second;
  }
  void ShowWindowAsync(uintptr_t window, bool hide) override { shown.push_back({window, hide}); }
  std::string ReadFileVersion(const std::string& path) override {
    versionPaths.push_back(path);
    return version;
  }
  bool ResponsiveWait(int seconds) override {
    events_.push_back("wait " + std::to_string(seconds));
    if (duringWait) {
      auto f = std::move(duringWait);
      duringWait = nullptr;
      f();
    }
    return !closing;
  }

  struct Run {
    std::string exe, line, dir;
  };
  std::vector<Run> runs;
  bool startFails = false;
  uint32_t nextPid = 100;
  std::set<uint32_t> alive;
  std::vector<ProcessEntry> table;
  std::map<uint32_t, uintptr_t> windows;
  std::vector<std::pair<uintptr_t, bool>> shown;
  std::string version = "0.1.5.0";
  std::vector<std::string> versionPaths;
  std::function<void()> duringWait;  // runs once inside the next wait (a click, say)
  bool closing = false;              // the program quits during a wait

 private:
  std::vector<std::string>& events_;
};

// A counter for RandomInRange that gives a status period of `seconds`.
uint32_t CounterForPeriod(uint32_t seconds) {
  for (uint32_t c = 0;; ++c) {
    if (RandomInRangeFrom(c, 2, 9) == seconds) return c;
  }
}

class ServerControlTest : public ::testing::Test {
 protected:
  ServerControlTest()
      : processes(events),
        control(view, processes, clock, kServerDir,
                ServerHooks{[this] { events.push_back("save"); },
                            [this] { events.push_back("update"); }}) {
    view.texts[ids::kStartStopButton] = "启动服务端";
    view.texts[ids::kServerStatusLabel] = "等待服务端启动";
    view.texts[ids::kGamePortBox] = "8211";
    view.texts[ids::kQueryPortBox] = "27015";
    view.texts[ids::kMaxPlayersBox] = "88";
    view.texts[ids::kServerNameBox] = "X";
    view.texts[ids::kTimedRestartMinutesBox] = "120";
    view.texts[ids::kTimedBackupMinutesBox] = "10";
    for (int id : {ids::kHideConsoleCheckbox, ids::kCrashRestartCheckbox, ids::kTimedRestartCheckbox,
                   ids::kTimedBackupCheckbox, ids::kCommunityCheckbox}) {
      view.checks[id] = true;
    }
    UsePeriod(5);
  }
  ~ServerControlTest() override { SetRandomCounterSource(nullptr); }

  void UsePeriod(uint32_t seconds) {
    const uint32_t c = CounterForPeriod(seconds);
    SetRandomCounterSource([c] { return c; });
  }
  std::string Caption() const { return view.Text(ids::kStartStopButton); }
  int StatusPeriod() const { return view.TimerPeriod(ids::kStatusTimer); }
  int BackupPeriod() const { return view.TimerPeriod(ids::kBackupTimer); }
  void Start() {
    ASSERT_EQ(Caption(), "启动服务端");
    control.StartStopAction();
    ASSERT_EQ(Caption(), "停止运行");
  }
  void Tick(int times = 1) {
    for (int i = 0; i < times; ++i) control.OnStatusTick();
  }

  std::vector<std::string> events;
  FakeMainView view;
  FakeClock clock;
  FakeProcesses processes;
  ServerControl control;
};

TEST_F(ServerControlTest, AStartSavesUpdatesLaunchesAndEntersTheRunningState) {
  Start();
  EXPECT_EQ(events, (std::vector<std::string>{"save", "update", "run"}));
  ASSERT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(processes.runs[0].exe, std::string(kServerDir) + "PalServer.exe");
  EXPECT_EQ(processes.runs[0].dir, kServerDir);
  EXPECT_EQ(processes.runs[0].line,
            "\"PalServer.exe\" -port=8211 -publicip=0.0.0.0 -publicport=27015 -EpicApp=PalServer "
            "-publiclobby -players=88 -servername=\"X\" -serverpassword=\"\" -adminpassword=");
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

TEST_F(ServerControlTest, TheStatusLineSaysUnknownWithoutAVersion) {
  processes.version = "";
  Start();
  EXPECT_EQ(view.Text(ids::kServerStatusLabel),
            "运行中  ···  内核版本 (Run:Unknown)  ···  2024年1月25日 - 21时:05分:09秒");
}

TEST_F(ServerControlTest, AFailedStartShowsTheErrorAndChangesNothing) {
  Start();
  control.StopServer();
  view.timers[ids::kBackupTimer] = 4000;
  view.checks[ids::kTimedBackupCheckbox] = false;
  processes.startFails = true;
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
  view.texts[ids::kServerNameBox] = "My \"best\" server";
  control.StartStopAction();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, kLaunchQuoteRefused);
  EXPECT_EQ(view.messages[0].caption, " Error");
  EXPECT_EQ(view.messages[0].flags, 16u);
  EXPECT_EQ(events, (std::vector<std::string>{"save"}));
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(StatusPeriod(), 0);
}

TEST_F(ServerControlTest, EachStartDrawsItsOwnStatusPeriodOfWholeSeconds) {
  std::set<int> periods;
  for (uint32_t counter = 0; counter < 64; ++counter) {
    SetRandomCounterSource([counter] { return counter * 7919u; });
    Start();
    EXPECT_EQ(StatusPeriod(), static_cast<int>(RandomInRangeFrom(counter * 7919u, 2, 9)) * 1000);
    periods.insert(StatusPeriod());
    control.StopServer();
    EXPECT_EQ(StatusPeriod(), 0);
  }
  EXPECT_EQ(periods, (std::set<int>{2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));
}

TEST_F(ServerControlTest, TheBackupTimerIsArmedFromTheMinutesBox) {
  struct Case {
    bool ticked;
    const char* minutes;
    int period;
  } cases[] = {
      {true, "10", 600000},      {true, "30abc", 1800000}, {true, "３", 180000},
      {true, " 2", 120000},      {true, "0", 0},           {true, "-5", 0},
      {true, "", 0},             {true, "abc", 0},         {true, "35791", 2147460000},
      {true, "35792", INT_MAX},  {true, "99999999999999999999", INT_MAX},
      {false, "10", 0},
  };
  for (const Case& c : cases) {
    view.timers[ids::kBackupTimer] = 777;  // running before the start
    view.checks[ids::kTimedBackupCheckbox] = c.ticked;
    view.texts[ids::kTimedBackupMinutesBox] = c.minutes;
    Start();
    EXPECT_EQ(BackupPeriod(), c.period) << c.minutes << " ticked " << c.ticked;
    control.StopServer();
    // A stop leaves the backup timer alone.
    EXPECT_EQ(BackupPeriod(), c.period) << c.minutes;
  }
}

TEST_F(ServerControlTest, ARestartWithTheSameMinutesKeepsTheBackupSchedule) {
  Start();
  EXPECT_EQ(view.timerStarts[ids::kBackupTimer], 1);
  control.StopServer();
  Start();
  EXPECT_EQ(view.timerStarts[ids::kBackupTimer], 1);
  view.texts[ids::kTimedBackupMinutesBox] = "11";
  control.StopServer();
  Start();
  EXPECT_EQ(view.timerStarts[ids::kBackupTimer], 2);
  EXPECT_EQ(BackupPeriod(), 660000);
}

TEST_F(ServerControlTest, TheStopQuestionStopsOnlyOnYesAndSavesEitherWay) {
  Start();
  events.clear();
  view.answers = {kIdNo};
  control.StartStopAction();
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " 是否结束游戏服务端运行? ");
  EXPECT_EQ(view.messages[0].caption, " Kill");
  EXPECT_EQ(view.messages[0].flags, 52u);
  EXPECT_TRUE(view.messages[0].owned);
  EXPECT_EQ(events, (std::vector<std::string>{"save"}));
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_EQ(StatusPeriod(), 5000);

  events.clear();
  view.answers = {kIdYes};
  int periodDuringWait = -1;
  processes.duringWait = [&] { periodDuringWait = StatusPeriod(); };
  control.StartStopAction();
  // The status timer is off before the wait; the tree is ended after it.
  EXPECT_EQ(periodDuringWait, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"save", "wait 1", "end 100"}));
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(view.Text(ids::kServerStatusLabel), "游戏服务端版本 (等待服务端启动)");
  EXPECT_FALSE(control.Running());
  EXPECT_EQ(control.serverPid(), 100u);
  EXPECT_EQ(BackupPeriod(), 600000);
}

TEST_F(ServerControlTest, StopServerWorksInAnyStateAndGoesOnWhenTheProgramCloses) {
  control.StopServer();  // before any start
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(view.Text(ids::kServerStatusLabel), "游戏服务端版本 (等待服务端启动)");
  Start();
  events.clear();
  processes.closing = true;
  control.StopServer();
  EXPECT_EQ(events, (std::vector<std::string>{"wait 1", "end 100"}));
  EXPECT_FALSE(processes.IsProcessAlive(100));
}

TEST_F(ServerControlTest, ACrashRestartsAfterTwoSecondsOnlyWhenAsked) {
  Start();
  Tick(3);
  EXPECT_EQ(control.statusTicks(), 3);
  EXPECT_TRUE(view.messages.empty());

  // Unticked: the stopped look, the old status line, nothing started; what
  // is left of the launcher's tree is ended.
  view.checks[ids::kCrashRestartCheckbox] = false;
  processes.alive.clear();
  events.clear();
  Tick();
  EXPECT_EQ(StatusPeriod(), 0);
  EXPECT_EQ(Caption(), "启动服务端");
  EXPECT_EQ(view.Text(ids::kServerStatusLabel), kRunningText);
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
  Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"end " + std::to_string(second), "wait 2", "save",
                                              "update", "run"}));
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_NE(control.serverPid(), second);
  EXPECT_EQ(control.statusTicks(), 0);
  EXPECT_EQ(StatusPeriod(), 7000);
  EXPECT_EQ(view.Text(ids::kServerStatusLabel),
            "运行中  ···  内核版本 (Run:0.1.5.0)  ···  2024年1月25日 - 21时:30分:09秒");
}

TEST_F(ServerControlTest, AClickDuringTheCrashWaitStartsAndTheRestartThenAsks) {
  Start();
  processes.alive.clear();
  processes.duringWait = [&] { control.StartStopAction(); };  // the user starts it
  view.answers = {kIdNo};
  Tick();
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
  EXPECT_EQ(events, (std::vector<std::string>{"end 100", "wait 2"}));
  EXPECT_EQ(Caption(), "启动服务端");

  // The same for a due periodic restart: the tree is ended, nothing started.
  processes.closing = false;
  Start();
  processes.closing = true;
  view.texts[ids::kTimedRestartMinutesBox] = "0";
  events.clear();
  Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"end 110", "wait 2"}));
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
    view.texts[ids::kTimedRestartMinutesBox] = c.minutes;
    if (Caption() != "启动服务端") control.StopServer();
    Start();
    const uint32_t pid = control.serverPid();
    const int limit = c.dueTick ? c.dueTick - 1 : 5000;
    Tick(limit);
    EXPECT_EQ(control.serverPid(), pid) << c.minutes << " not yet";
    EXPECT_EQ(control.statusTicks(), limit) << c.minutes;
    if (!c.dueTick) continue;
    events.clear();
    Tick();
    EXPECT_EQ(events, (std::vector<std::string>{"end " + std::to_string(pid), "wait 2", "save",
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
  Tick(100);
  EXPECT_TRUE(events.empty());
  // Ticking it late makes the restart due at the next tick.
  view.checks[ids::kTimedRestartCheckbox] = true;
  view.texts[ids::kTimedRestartMinutesBox] = "1";
  Tick();
  EXPECT_EQ(events.front(), "end 100");
}

TEST_F(ServerControlTest, TheConsoleCheckboxTouchesOnlyTheLaunchersOwnServer) {
  // Before any start: nothing to find.
  view.checks[ids::kHideConsoleCheckbox] = false;
  control.OnConsoleCheckbox();
  EXPECT_TRUE(processes.shown.empty());

  // A stray server process, started by hand, is never touched.
  processes.table.push_back({9000, 1, "PalServer-Win64-Test-Cmd.exe"});
  processes.windows[9000] = 0x9999;
  Start();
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

TEST(ServerRunningState, AnyCaptionButTheStartCaptionMeansRunning) {
  FakeMainView view;
  std::vector<std::string> events;
  FakeProcesses processes(events);
  FakeClock clock;
  ServerControl control(view, processes, clock, kServerDir, {});
  for (const char* caption : {"停止运行", "", "启动服务端 ", "x"}) {
    view.texts[ids::kStartStopButton] = caption;
    EXPECT_TRUE(control.Running()) << caption;
  }
  view.texts[ids::kStartStopButton] = "启动服务端";
  EXPECT_FALSE(control.Running());
}

}  // namespace
}  // namespace korvane
