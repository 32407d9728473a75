// The graceful stop against a scripted API and a process table that acts
// like the real server, driven second by second with a fake clock.
#include <gtest/gtest.h>

#include "server/graceful_stop.h"
#include "server_fakes.h"

namespace korvane {
namespace {

using testing::FakeApiServer;
using testing::FakeLogFolder;
using testing::FakeProcesses;
using testing::Failure;

// Fixture that runs one stop in simulated time. The stop and the fakes share processes.nowMs, so
// exit delays, request times and forced ends all follow one counter and no test sleeps.
class GracefulStopTest : public ::testing::Test {
 protected:
  // The log gets a constant time, so its line stamps never move while processes.nowMs does; tests
  // measure time from the requests, not from the log.
  GracefulStopTest() : processes(events), api(processes), log(folder, [] { return testing::kStartTime; }) {
    pid = processes.RunProcess("PalServer.exe", "", "");
    // RunProcess has just recorded "run". Clearing it lets tests compare events with exactly what
    // the stop did to the process, such as "ctrlc 100", where 100 is the first pid the fake hands
    // out.
    events.clear();
  }
  // Runs the stop to its end, one step a second; returns the seconds taken.
  // A password is set by default: the game answers no call without one.
  int Run(StopPlan plan, bool apiEnabled = true, std::string filePassword = "",
          std::string windowPassword = "window-pw") {
    ServerApiSettings settings{apiEnabled, 8212, filePassword};
    // The stop receives session.get(), a bare pointer, so a session has to exist before its stop
    // and stay alive as long as that stop is stepped.
    session = std::make_unique<ApiSession>(
        [this](int port, const std::string& pw) { return api.Make(port, pw); }, settings,
        windowPassword, &log);
    stop = std::make_unique<GracefulStop>(plan, session.get(), processes, pid, &log,
                                          [this](const std::string& s) { status.push_back(s); });
    // The clock is not reset between runs of one test, so each run remembers its own start for
    // SecondsIn.
    startMs = processes.nowMs;
    for (int second = 0; second < 3600; ++second) {
      // The step comes before the clock moves, so a stop that finishes on its first step returns
      // 0. A server asked to exit at second 0 with the 3000 ms delay is found gone by the step at
      // second 3, which returns 3.
      if (stop->Step(processes.nowMs)) return second;
      processes.nowMs += 1000;
    }
    // The 3600 simulated seconds keep a stop that never finishes from hanging the test run.
    // ADD_FAILURE does not leave the function, so a value must still be returned, and -1 matches
    // no expected duration.
    ADD_FAILURE() << "the stop never ended";
    return -1;
  }
  int64_t SecondsIn(int64_t atMs) const { return (atMs - startMs) / 1000; }

  // Members are built in this order and destroyed in reverse: processes keeps a reference to
  // events and api one to processes, so each must come after what it refers to. Likewise stop goes
  // before session and log, which it was given by pointer.
  std::vector<std::string> events;
  FakeProcesses processes;
  FakeApiServer api;
  FakeLogFolder folder;
  ActivityLog log;
  uint32_t pid = 0;
  std::unique_ptr<ApiSession> session;
  std::unique_ptr<GracefulStop> stop;
  std::vector<std::string> status;
  int64_t startMs = 0;
};

// Each row fixes what the API answers and whether Ctrl+C can work, then lists the full trace:
// requests, process events, duration and log kinds. A failed save already turns the stop to Ctrl+C
// without a shutdown request, while a failed shutdown does so after a successful save.
TEST_F(GracefulStopTest, EachWayToStopTheServerEndsItAndForcesOnlyWhatIsLeft) {
  using C = ErrorCode;
  struct Case {
    const char* name;
    bool apiEnabled;
    std::map<std::string, ApiResult> results;
    bool hasConsole, hung;
    std::vector<std::string> requests;
    std::vector<std::string> events;
    bool forced;
    int seconds;  // how long the stop took
    std::vector<std::string> kinds;
  } cases[] = {
      {"api answers", true, {}, true, false, {"save", "shutdown"}, {}, false, 3,
       {"saved", "shutdown-sent", "exited"}},
      {"api off, Ctrl+C", false, {}, true, false, {}, {"ctrlc 100"}, false, 3,
       {"ctrl-c", "exited"}},
      {"api unreachable, Ctrl+C", true, {{"save", Failure(C::kUnreachable)}}, true, false,
       {"save"}, {"ctrlc 100"}, false, 3, {"api-error", "ctrl-c", "exited"}},
      {"shutdown refused, Ctrl+C", true, {{"shutdown", Failure(C::kHttpStatus, 500)}}, true,
       false, {"save", "shutdown"}, {"ctrlc 100"}, false, 3,
       {"saved", "api-error", "ctrl-c", "exited"}},
      {"hung after shutdown: forced after waittime + 60 s", true, {}, true, true,
       {"save", "shutdown"}, {"end 100"}, true, 70, {"saved", "shutdown-sent", "forced-end"}},
      {"Ctrl+C ignored: forced after 30 s", false, {}, true, true, {}, {"ctrlc 100", "end 100"},
       true, 30, {"ctrl-c", "forced-end"}},
      {"no API, no console: forced at once", false, {}, false, false, {}, {"end 100"}, true, 0,
       {"forced-end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    api.requests.clear();
    // Requests missing from the row's results are answered with success, so an empty map means a
    // fully working API.
    api.results = c.results;
    folder.files.clear();
    // The previous row ended the server, so the same pid is put back to life without RunProcess,
    // which would hand out a new pid and record "run".
    processes.alive = {pid};
    processes.hasConsole = c.hasConsole;
    processes.hung = c.hung;
    EXPECT_EQ(Run(StopPlan{}, c.apiEnabled), c.seconds);
    EXPECT_EQ(api.Names(), c.requests);
    // With no console the fake's SendCtrlC returns false before recording anything, which is why
    // the last row expects "end 100" alone.
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(stop->forced(), c.forced);
    EXPECT_FALSE(processes.IsTreeAlive(pid));
    EXPECT_EQ(folder.Kinds(), c.kinds);
  }
}

TEST_F(GracefulStopTest, TheShutdownCarriesAShortWaitAndAChineseMessage) {
  Run(StopPlan{});
  // ASSERT rather than EXPECT, because the next line indexes the second request and must not run
  // if it is absent.
  ASSERT_EQ(api.requests.size(), 2u);
  EXPECT_EQ(api.requests[1].body, std::string("10|") + kShutdownMessage);
  // A single port entry also shows that one client served both requests, since Make records the
  // port each time it is called.
  EXPECT_EQ(api.ports, (std::vector<int>{8212}));
  // The status line says what happens while the server is waited for.
  ASSERT_FALSE(status.empty());
  // The 70 seconds are the shutdown's 10 second wait plus the 60 second allowance, the same limit
  // after which the hung server in the table above is forced.
  EXPECT_NE(status.back().find("最多 70 秒"), std::string::npos);
}

TEST_F(GracefulStopTest, AnAutomaticRestartWarnsOnlinePlayersAtFiveOneAndTenSecondsBefore) {
  api.players = {PlayerInfo{}, PlayerInfo{}};
  StopPlan plan;
  plan.automaticRestart = true;
  Run(plan);
  std::vector<std::pair<int64_t, std::string>> announced;
  for (const auto& r : api.requests) {
    if (r.what == "announce") announced.push_back({SecondsIn(r.atMs), r.body});
  }
  // warnMinutes keeps its default, and the times fit a 300 second countdown: the notices fall at
  // 300 - 300 = 0, 300 - 60 = 240 and 300 - 10 = 290.
  EXPECT_EQ(announced, (std::vector<std::pair<int64_t, std::string>>{
                           {0, "服务器将在 5 分钟后重启, 请尽快下线或前往安全地点"},
                           {240, "服务器将在 1 分钟后重启, 请尽快下线或前往安全地点"},
                           {290, "服务器将在 10 秒后重启, 请尽快下线或前往安全地点"}}));
  // players first, then the three announcements, the save at the restart
  // time, and the shutdown.
  ASSERT_EQ(api.Names(), (std::vector<std::string>{"players", "announce", "announce", "announce",
                                                   "save", "shutdown"}));
  EXPECT_EQ(SecondsIn(api.requests[4].atMs), 300);
  EXPECT_FALSE(stop->forced());
}

// The request lists show which condition ended the countdown: players are asked for only in the
// automatic row with a nonzero warning time, so the other two rows go straight to the save.
TEST_F(GracefulStopTest, NoCountdownWithoutPlayersOrWithZeroMinutesOrForAUserStop) {
  struct Case {
    const char* name;
    bool automatic;
    int warnMinutes;
    size_t players;
    std::vector<std::string> requests;
  } cases[] = {
      {"nobody online", true, 5, 0, {"players", "save", "shutdown"}},
      {"0 minutes", true, 0, 3, {"save", "shutdown"}},
      {"a user's stop", false, 5, 3, {"save", "shutdown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api.requests.clear();
    processes.alive = {pid};
    api.players.assign(c.players, PlayerInfo{});
    StopPlan plan;
    plan.automaticRestart = c.automatic;
    plan.warnMinutes = c.warnMinutes;
    Run(plan);
    EXPECT_EQ(api.Names(), c.requests);
    // The last request is the shutdown, so time 0 proves that no countdown ran before it.
    EXPECT_EQ(SecondsIn(api.requests.back().atMs), 0);
  }
}

TEST_F(GracefulStopTest, AShortCountdownStartsAtItsOwnLengthAndKeepsASecondBetweenAnnouncements) {
  api.players = {PlayerInfo{}};
  StopPlan plan;
  plan.automaticRestart = true;
  plan.warnMinutes = 1;
  Run(plan);
  std::vector<int64_t> at;
  std::vector<std::string> texts;
  for (const auto& r : api.requests) {
    if (r.what == "announce") {
      at.push_back(SecondsIn(r.atMs));
      // Keeps the text up to the ASCII comma, leaving just the part that names the remaining time.
      texts.push_back(r.body.substr(0, r.body.find(',')));
    }
  }
  // With 60 seconds in total the five minute notice has no place: the one minute notice goes out
  // at 0 and the ten second one at 60 - 10 = 50.
  EXPECT_EQ(at, (std::vector<int64_t>{0, 50}));
  EXPECT_EQ(texts, (std::vector<std::string>{"服务器将在 1 分钟后重启", "服务器将在 10 秒后重启"}));
}

TEST_F(GracefulStopTest, SkippingTheCountdownSavesAtOnceAndHurryingWaitsForNothing) {
  api.players = {PlayerInfo{}};
  StopPlan plan;
  plan.automaticRestart = true;
  ServerApiSettings settings{true, 8212, "file-pw"};
  // Built by hand instead of through Run, which would step to the end and leave no chance to call
  // SkipCountdown and Hurry in between.
  ApiSession s([this](int port, const std::string& pw) { return api.Make(port, pw); }, settings,
               "", &log);
  GracefulStop g(plan, &s, processes, pid, &log, nullptr);
  EXPECT_FALSE(g.Step(processes.nowMs));
  EXPECT_EQ(g.phase(), GracefulStop::Phase::kCountdown);
  // At 30 seconds the next notice, due at 240, is still far off, so the single "announce" expected
  // below is the one from the first step.
  processes.nowMs += 30000;
  g.SkipCountdown();
  // One step sends both the save and the shutdown, yet returns false because the fake server needs
  // another 3 seconds to exit.
  EXPECT_FALSE(g.Step(processes.nowMs));
  EXPECT_EQ(api.Names(), (std::vector<std::string>{"players", "announce", "save", "shutdown"}));
  EXPECT_EQ(g.phase(), GracefulStop::Phase::kWaitExit);
  // The program closes: the server was asked and is left to end by itself.
  g.Hurry();
  // The clock has not moved since the shutdown, so the server is still alive here; the step
  // returns true because of Hurry, not because of an exit.
  EXPECT_TRUE(g.Step(processes.nowMs));
  EXPECT_FALSE(g.forced());
  // Neither Ctrl+C nor a forced end was recorded, so the API shutdown is all the server received.
  EXPECT_TRUE(events.empty());
}

// The game refuses every call while AdminPassword is empty: with no password
// in the file nor on the launch line, the stop asks the API nothing and goes
// the way of a server without an API (Ctrl+C).
TEST_F(GracefulStopTest, WithoutAnyPasswordTheApiIsNotAskedAndCtrlCStops) {
  Run(StopPlan{}, true, "", "");
  EXPECT_TRUE(api.requests.empty());
  EXPECT_EQ(events, (std::vector<std::string>{"ctrlc 100"}));
  EXPECT_TRUE(session->lacksPassword());
  EXPECT_FALSE(session->usable());
}

TEST_F(GracefulStopTest, ARefusedPasswordIsRetriedOnceWithTheOtherAndNeverLogged) {
  // The fake looks up the request name first and this password key second, so every request made
  // with the file's password is refused while other passwords still succeed.
  api.results["password:file-secret"] = testing::Failure(ErrorCode::kUnauthorized, 401);
  Run(StopPlan{}, true, "file-secret", "window-secret");
  // The three are the refused save, the same save repeated with the window's password, and the
  // shutdown, which keeps the password that worked instead of trying the file's again.
  ASSERT_EQ(api.requests.size(), 3u);
  EXPECT_EQ(api.requests[0].password, "file-secret");
  EXPECT_EQ(api.requests[1].password, "window-secret");
  EXPECT_EQ(api.requests[1].what, "save");
  EXPECT_EQ(api.requests[2].password, "window-secret");
  EXPECT_FALSE(stop->forced());
  // Both passwords contain "secret", so one search of the whole log covers the two.
  EXPECT_EQ(folder.All().find("secret"), std::string::npos);

  // Without a password in the file the window's is used; both refused:
  // logged with the status, then Ctrl+C.
  api.requests.clear();
  folder.files.clear();
  processes.alive = {pid};
  api.results["password:window-secret"] = testing::Failure(ErrorCode::kUnauthorized, 401);
  Run(StopPlan{}, true, "", "window-secret");
  // With no second password to try, the refused save is not repeated and no shutdown is requested.
  EXPECT_EQ(api.requests.size(), 1u);
  EXPECT_EQ(events.back(), "ctrlc 100");
  EXPECT_NE(folder.All().find("[api-error] save: 密码被拒绝 (HTTP 401)"), std::string::npos);
}

}  // namespace
}  // namespace korvane
