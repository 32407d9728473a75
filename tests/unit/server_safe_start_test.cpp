// The start without mods through the server control: -NoMods on the launch
// line of that run only (its crash restarts included), ~mods set aside
// while it runs and back after every end, the status line saying so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mods/safe_start.h"
#include "server_control_fixture.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

class ServerSafeStartTest : public testing::ServerControlFixture {
 protected:
  ServerSafeStartTest() {
    fs::create_directories(mods_);
    std::ofstream(mods_ / "Big_P.pak") << "pak";
    view.checks[ids::kCrashRestartCheckbox] = true;
    beforeLaunch = [this](StartOrigin origin, std::string* line) {
      const SafeStart::Launch launch = safe_.BeforeLaunch(origin == StartOrigin::kUser);
      if (!launch.ok) {
        view.ShowMessage(launch.refusal, " Error", kMbIconError, true);
        return false;
      }
      if (launch.noMods) *line += std::string(" ") + kNoModsOption;
      aside_.push_back(fs::exists(asideDir_));
      return true;
    };
    runEnded = [this] {
      ++ended_;
      safe_.RunEnded();
    };
    statusNote = [this] { return safe_.NoModsRun() ? kNoModsStatusNote : ""; };
  }
  bool NoMods(size_t run) const {
    return processes.runs.at(run).line.find(" -NoMods") != std::string::npos;
  }

  korvane::testing::TempDir dir_;
  fs::path mods_ = dir_.path() / "Pal" / "Content" / "Paks" / "~mods";
  fs::path asideDir_ = dir_.path() / "Pal" / "Content" / "~mods (set aside by Korvane)";
  SafeStart safe_{dir_.str(true), {nullptr, [](int) {}}};
  std::vector<bool> aside_;  // ~mods was aside at each launch
  int ended_ = 0;
};

TEST_F(ServerSafeStartTest, OnceWithoutModsAndItsCrashRestartsThenNormal) {
  safe_.Request();
  control.StartStopAction(StartOrigin::kUser);
  ASSERT_TRUE(control.Running());
  EXPECT_TRUE(NoMods(0));
  EXPECT_EQ(processes.runs[0].line.rfind(" -NoMods"), processes.runs[0].line.size() - 8)
      << "after every option of the window";
  EXPECT_NE(view.Text(ids::kServerStatusLabel).find(kNoModsStatusNote), std::string::npos);

  // A crash: the folder comes back, and the restart of the run sets it aside again.
  processes.alive.clear();
  processes.nowMs += view.TimerPeriod(ids::kStatusTimer);
  control.OnStatusTick();
  ASSERT_EQ(processes.runs.size(), 2u);
  EXPECT_EQ(ended_, 1);
  EXPECT_TRUE(NoMods(1));

  // The person's stop puts the mods back; their next start has them.
  view.answers.push_back(kIdYes);
  control.StartStopAction(StartOrigin::kUser);
  ASSERT_FALSE(control.Running());
  EXPECT_EQ(ended_, 2);
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));
  EXPECT_FALSE(fs::exists(asideDir_));
  control.StartStopAction(StartOrigin::kUser);
  ASSERT_EQ(processes.runs.size(), 3u);
  EXPECT_FALSE(NoMods(2));
  EXPECT_EQ(view.Text(ids::kServerStatusLabel).find(kNoModsStatusNote), std::string::npos);
  EXPECT_EQ(aside_, (std::vector<bool>{true, true, false}));
}

TEST_F(ServerSafeStartTest, ALaunchThatFailsPutsTheFolderBack) {
  processes.startFails = true;
  safe_.Request();
  control.StartStopAction(StartOrigin::kUser);
  EXPECT_FALSE(control.Running());
  EXPECT_EQ(ended_, 1);
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));
}

}  // namespace
}  // namespace korvane
