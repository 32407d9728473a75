// What the unattended schedule asks of the server control and the activity
// log: a graceful restart on demand, and the log's lines handed on to
// whoever notifies.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/control_ids.h"
#include "fake_main_view.h"
#include "server/server_control.h"
#include "server_control_fixture.h"
#include "server_fakes.h"

namespace korvane {
namespace {

using testing::FakeClock;
using testing::FakeLogFolder;
using testing::FakeMainView;
using testing::FakeProcesses;

class RestartGracefullyTest : public testing::ServerControlFixture {
 protected:
  RestartGracefullyTest() {
    // No periodic restart: only the one asked for happens.
    view.checks[ids::kTimedRestartCheckbox] = false;
    view.checks[ids::kCrashRestartCheckbox] = true;
    warnMinutes = 1;
    onUpdate = [this](StartOrigin origin) {
      events.push_back(origin == StartOrigin::kAutomatic ? "update (auto)" : "update");
    };
  }
};

TEST_F(RestartGracefullyTest, RefusedWhileStoppedOrWhileAnotherRestartRuns) {
  EXPECT_FALSE(control.RestartGracefully(StopReason::kSchedule, "计划重启: 04:00"));
  EXPECT_TRUE(logFolder.Kinds().empty());
  EXPECT_EQ(processes.runs.size(), 0u);

  apiSettings.enabled = true;
  api.players = {PlayerInfo{}};
  control.StartStopAction();
  ASSERT_EQ(Caption(), "停止运行");
  ASSERT_TRUE(control.RestartGracefully(StopReason::kSchedule, "计划重启: 04:00"));
  EXPECT_EQ(control.Operation(), ServerOperation::kStopping);
  // A second cause (memory, an update) while the countdown runs is served by it.
  EXPECT_FALSE(control.RestartGracefully(StopReason::kSchedule, "内存重启"));
  EXPECT_EQ(logFolder.Kinds(),
            (std::vector<std::string>{"start", "restart", "stop-requested", "announce"}));
  EXPECT_NE(logFolder.All().find("[restart] 计划重启: 04:00"), std::string::npos);
  EXPECT_NE(logFolder.All().find("[stop-requested] 计划任务"), std::string::npos);
}

TEST_F(RestartGracefullyTest, CountsDownStopsAndStartsAgainUnattended) {
  apiSettings.enabled = true;
  api.players = {PlayerInfo{}};
  control.StartStopAction();
  const uint32_t first = control.serverPid();
  events.clear();
  ASSERT_TRUE(control.RestartGracefully(StopReason::kSchedule, "更新重启: build 1 → 2"));
  EXPECT_EQ(view.TimerPeriod(ids::kStatusTimer), 1000);  // the countdown runs on ticks
  Tick(59);
  EXPECT_EQ(Caption(), "停止运行");
  EXPECT_EQ(events, std::vector<std::string>{});
  Tick(5);  // save, shutdown, the server's exit, the 2 s wait
  EXPECT_EQ(events, (std::vector<std::string>{"wait 2", "update (auto)", "run"}));
  EXPECT_NE(control.serverPid(), first);
  EXPECT_EQ(control.Operation(), ServerOperation::kNone);
  std::vector<std::string> names = api.Names();
  EXPECT_EQ(std::count(names.begin(), names.end(), "save"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "shutdown"), 1);
  EXPECT_GE(std::count(names.begin(), names.end(), "announce"), 2);
}

TEST(ActivityLogObserver, SeesEveryLineAsWrittenWithSecretsMasked) {
  FakeLogFolder folder;
  ActivityLog log(folder, [] { return LocalTime{2026, 12, 16, 3, 4, 0}; });
  log.AddSecret("https://chat.example/api/webhooks/1/tok");
  std::vector<std::pair<std::string, std::string>> seen;
  log.AddObserver([&](const std::string& kind, const std::string& text) {
    seen.emplace_back(kind, text);
  });
  log.Write("crash", "gone\r\nfor good");
  log.Write("webhook", "failed: https://chat.example/api/webhooks/1/tok");
  folder.failWrites = true;
  log.Write("backup-failed", "disk full");  // told even when the file could not take it
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"crash", "gone  for good"}, {"webhook", "failed: ***"},
                      {"backup-failed", "disk full"}}));
}

}  // namespace
}  // namespace korvane
