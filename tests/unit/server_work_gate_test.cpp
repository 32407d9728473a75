// The one gate every start, update, restore and mod install asks: what may
// not run beside what, and how a refusal reaches the host.
#include "server/work_gate.h"

#include <gtest/gtest.h>

#include "fake_main_view.h"
#include "server/activity_log.h"
#include "server_fakes.h"

namespace korvane {
namespace {

using testing::FakeClock;
using testing::FakeLogFolder;
using testing::FakeMainView;

TEST(WorkGate, NothingStartsOrChangesTheServersFilesBesideAnotherChange) {
  const RunningWork none, restore{true, false, false}, update{false, true, false},
      install{false, false, true}, restoreAndUpdate{true, true, false};
  const struct {
    const char* name;
    ServerWork wanted;
    RunningWork running;
    std::string refusal;
  } cases[] = {
      {"start, nothing runs", ServerWork::kStart, none, ""},
      {"update, nothing runs", ServerWork::kUpdate, none, ""},
      {"restore, nothing runs", ServerWork::kRestore, none, ""},
      {"install, nothing runs", ServerWork::kModInstall, none, ""},
      {"start during a restore", ServerWork::kStart, restore,
       " 正在还原存档, 请等待还原完成后再启动服务端 "},
      {"update during a restore", ServerWork::kUpdate, restore,
       " 正在还原存档, 请等待还原完成后再更新服务端 "},
      {"install during a restore", ServerWork::kModInstall, restore,
       " 正在还原存档, 请等待还原完成后再安装模组 "},
      {"start during an update", ServerWork::kStart, update,
       " 正在更新游戏服务端, 请等待更新完成后再启动服务端 "},
      {"restore during an update", ServerWork::kRestore, update,
       " 正在更新游戏服务端, 请等待更新完成后再还原存档 "},
      {"start during an install", ServerWork::kStart, install,
       " 正在安装模组, 请等待安装完成后再启动服务端 "},
      {"update during an install", ServerWork::kUpdate, install,
       " 正在安装模组, 请等待安装完成后再更新服务端 "},
      {"restore during an install", ServerWork::kRestore, install,
       " 正在安装模组, 请等待安装完成后再还原存档 "},
      // Each refuses a second one of its own kind itself.
      {"a restore beside a restore", ServerWork::kRestore, restore, ""},
      {"an update beside an update", ServerWork::kUpdate, update, ""},
      {"an install beside an install", ServerWork::kModInstall, install, ""},
      // With two running, the other one still refuses.
      {"restore during a restore and an update", ServerWork::kRestore, restoreAndUpdate,
       " 正在更新游戏服务端, 请等待更新完成后再还原存档 "},
  };
  for (const auto& c : cases) EXPECT_EQ(WorkRefusal(c.wanted, c.running), c.refusal) << c.name;
}

class WorkGateTest : public ::testing::Test {
 protected:
  WorkGateTest() : log(folder, [this] { return clock.now; }), gate(view, log, [this] { return running; }) {}
  FakeMainView view;
  FakeClock clock;
  FakeLogFolder folder;
  ActivityLog log;
  RunningWork running;
  WorkGate gate;
};

TEST_F(WorkGateTest, APersonIsToldInABoxAndAnAutomaticStartOnlyInTheLog) {
  EXPECT_TRUE(gate.Allows(ServerWork::kStart, true));
  EXPECT_TRUE(gate.Free());
  EXPECT_TRUE(view.messages.empty());
  EXPECT_TRUE(folder.Kinds().empty());

  running.restoring = true;
  EXPECT_FALSE(gate.Free());
  // The tray's 启动/停止 and the button alike.
  EXPECT_FALSE(gate.Allows(ServerWork::kStart, true));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, " 正在还原存档, 请等待还原完成后再启动服务端 ");
  EXPECT_EQ(view.messages[0].caption, " Info");
  EXPECT_EQ(view.messages[0].flags, kMbIconInformation);
  // A crash restart meanwhile: nobody to click a box.
  EXPECT_FALSE(gate.Allows(ServerWork::kStart, false));
  EXPECT_EQ(view.messages.size(), 1u);
  // An update asked for by a person is logged as refused work.
  EXPECT_FALSE(gate.Allows(ServerWork::kUpdate, true));
  EXPECT_EQ(folder.Kinds(), (std::vector<std::string>{"start-failed", "start-failed", "work-refused"}));
  const std::string all = folder.All();
  EXPECT_NE(all.find("[start-failed] 正在还原存档, 请等待还原完成后再启动服务端"), std::string::npos) << all;
  EXPECT_NE(all.find("[start-failed] 自动启动服务端推迟: 正在还原存档, 完成后再启动"), std::string::npos) << all;
  EXPECT_NE(all.find("[work-refused] 正在还原存档, 请等待还原完成后再更新服务端"), std::string::npos) << all;

  running.restoring = false;
  EXPECT_TRUE(gate.Allows(ServerWork::kStart, false));
  EXPECT_EQ(folder.Kinds().size(), 3u);
}

// A crash restart during a mod install: the server would stay down for
// good, since a stopped server's status ticks no longer run. The start
// waits for the install and is made once, unless a person acts first.
TEST_F(WorkGateTest, AnAutomaticStartRefusedWaitsForTheWorkToEnd) {
  EXPECT_FALSE(gate.TakeWaitingStart()) << "nothing waits";
  running.installingMod = true;
  EXPECT_FALSE(gate.Allows(ServerWork::kStart, false));
  EXPECT_FALSE(gate.TakeWaitingStart()) << "still installing";
  // A person's start refused meanwhile does not take it away.
  EXPECT_FALSE(gate.Allows(ServerWork::kStart, true));
  EXPECT_FALSE(gate.TakeWaitingStart());
  running.installingMod = false;
  EXPECT_TRUE(gate.TakeWaitingStart());
  EXPECT_FALSE(gate.TakeWaitingStart()) << "once";

  // What a person goes ahead with first replaces it; so does a start.
  for (ServerWork first : {ServerWork::kUpdate, ServerWork::kStart}) {
    running.installingMod = true;
    EXPECT_FALSE(gate.Allows(ServerWork::kStart, false));
    running.installingMod = false;
    EXPECT_TRUE(gate.Allows(first, first == ServerWork::kUpdate));
    EXPECT_FALSE(gate.TakeWaitingStart()) << static_cast<int>(first);
  }
  // Refused updates and restores of no one waiting are not made later.
  running.restoring = true;
  EXPECT_FALSE(gate.Allows(ServerWork::kUpdate, false));
  running.restoring = false;
  EXPECT_FALSE(gate.TakeWaitingStart());
}

}  // namespace
}  // namespace korvane
