// The start without mods: -NoMods once, ~mods out of the engine's reach for
// that run and back when it ends, whatever ends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mods/mods_enabled.h"
#include "mods/safe_start.h"
#include "temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

class SafeStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(mods_);
    std::ofstream(mods_ / "Big_P.pak") << "pak";
  }
  SafeStart Make(SafeStart::Disk disk = {}) {
    if (!disk.sleep) disk.sleep = [this](int) { ++pauses_; };
    return SafeStart(dir_.str(true), std::move(disk));
  }

  testing::TempDir dir_;
  fs::path mods_ = dir_.path() / "Pal" / "Content" / "Paks" / "~mods";
  fs::path aside_ = dir_.path() / "Pal" / "Content" / "~mods (set aside by Korvane)";
  int pauses_ = 0;
};

TEST_F(SafeStartTest, OneRunWithoutModsThenNormalAgain) {
  SafeStart safe = Make();
  safe.Request();
  SafeStart::Launch launch = safe.BeforeLaunch(/*byPerson=*/true);
  ASSERT_TRUE(launch.ok);
  EXPECT_TRUE(launch.noMods);
  EXPECT_TRUE(safe.NoModsRun());
  EXPECT_FALSE(fs::exists(mods_));
  EXPECT_TRUE(fs::exists(aside_ / "Big_P.pak"));
  // Outside Paks: the engine mounts a .pak in any folder below Paks.
  EXPECT_EQ(aside_.parent_path().filename(), "Content");

  // A crash (or a periodic restart) restarts the same run: still without mods.
  safe.RunEnded();
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));
  EXPECT_FALSE(fs::exists(aside_));
  launch = safe.BeforeLaunch(/*byPerson=*/false);
  EXPECT_TRUE(launch.ok && launch.noMods);
  EXPECT_FALSE(fs::exists(mods_));

  // The person's stop puts them back; their next start is a normal one.
  safe.RunEnded();
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));
  launch = safe.BeforeLaunch(/*byPerson=*/true);
  EXPECT_TRUE(launch.ok);
  EXPECT_FALSE(launch.noMods);
  EXPECT_FALSE(safe.NoModsRun());
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));
  // And the automatic restarts of that run are normal too.
  EXPECT_FALSE(safe.BeforeLaunch(false).noMods);
}

TEST_F(SafeStartTest, WithoutPakFolderOnlyTheOption) {
  fs::remove_all(mods_);
  SafeStart safe = Make();
  safe.Request();
  const SafeStart::Launch launch = safe.BeforeLaunch(true);
  EXPECT_TRUE(launch.ok && launch.noMods);
  EXPECT_FALSE(fs::exists(aside_));
  EXPECT_TRUE(safe.RunEnded().empty());
}

TEST_F(SafeStartTest, FolderHeldOpenRefusesTheStartAfterRetries) {
  int tries = 0;
  SafeStart safe = Make({[&](const std::string&, const std::string&) {
                           ++tries;
                           return false;
                         },
                         nullptr});
  safe.Request();
  const SafeStart::Launch launch = safe.BeforeLaunch(true);
  EXPECT_FALSE(launch.ok);
  EXPECT_NE(launch.refusal.find("~mods"), std::string::npos);
  EXPECT_EQ(tries, SafeStart::kRenameTries);
  EXPECT_EQ(pauses_, SafeStart::kRenameTries - 1);
  EXPECT_FALSE(safe.NoModsRun());
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));
}

TEST_F(SafeStartTest, PutBackHeldOpenIsTriedAgainLater) {
  bool held = false;
  SafeStart safe = Make({[&](const std::string& from, const std::string& to) {
                           if (held) return false;
                           std::error_code ec;
                           fs::rename(from, to, ec);
                           return !ec;
                         },
                         nullptr});
  safe.Request();
  ASSERT_TRUE(safe.BeforeLaunch(true).noMods);
  held = true;
  const std::vector<std::string> log = safe.RunEnded();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("无法"), std::string::npos);
  EXPECT_TRUE(fs::exists(aside_ / "Big_P.pak"));
  // The next normal start puts it back before the launch.
  held = false;
  const SafeStart::Launch launch = safe.BeforeLaunch(true);
  EXPECT_FALSE(launch.noMods);
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));
  EXPECT_FALSE(fs::exists(aside_));
}

TEST_F(SafeStartTest, NewModsFolderMadeDuringTheRunIsMergedWithoutOverwriting) {
  SafeStart safe = Make();
  safe.Request();
  ASSERT_TRUE(safe.BeforeLaunch(true).noMods);
  fs::create_directories(mods_);
  std::ofstream(mods_ / "Big_P.pak") << "newer";
  std::ofstream(mods_ / "New_P.pak") << "new";
  std::ofstream(aside_ / "Other_P.pak") << "other";
  safe.RunEnded();
  std::ifstream big(mods_ / "Big_P.pak");
  std::string text;
  big >> text;
  EXPECT_EQ(text, "newer");
  EXPECT_TRUE(fs::exists(mods_ / "New_P.pak"));
  EXPECT_TRUE(fs::exists(mods_ / "Other_P.pak"));
  // The one of the same name stays aside, for the host to decide.
  EXPECT_TRUE(fs::exists(aside_ / "Big_P.pak"));
  EXPECT_FALSE(fs::exists(aside_ / "Other_P.pak"));
}

TEST_F(SafeStartTest, PanelStartFindsTheFolderAside) {
  {
    SafeStart before = Make();
    before.Request();
    ASSERT_TRUE(before.BeforeLaunch(true).noMods);
  }  // the panel ended during the run

  // The server still runs: it is the run without mods, the folder stays.
  SafeStart taken = Make();
  taken.NoteLeftState();
  EXPECT_TRUE(taken.NoModsRun());
  EXPECT_TRUE(taken.RecoverIfStopped(/*serverRunning=*/true).empty());
  EXPECT_TRUE(fs::exists(aside_));
  taken.RunEnded();
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));

  // The server is gone (a crash, a restart of the PC): put back at once.
  fs::create_directories(aside_.parent_path());
  fs::rename(mods_, aside_);
  SafeStart later = Make();
  later.NoteLeftState();
  later.RecoverIfStopped(/*serverRunning=*/false);
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));
  EXPECT_FALSE(fs::exists(aside_));
  // The server the PC ended under, started again on its own, runs as it ran;
  // a person's start is a normal one.
  EXPECT_TRUE(later.BeforeLaunch(/*byPerson=*/false).noMods);
  later.RunEnded();
  EXPECT_FALSE(later.BeforeLaunch(/*byPerson=*/true).noMods);
  EXPECT_TRUE(fs::exists(mods_ / "Big_P.pak"));
}

// UE4SS (dwmapi.dll and its ue4ss folder) and Paks\LogicMods load whatever
// -NoMods says: they are set aside with ~mods, and come back as it does,
// also when the panel ended during the run.
class SafeStartUe4ssTest : public SafeStartTest {
 protected:
  void SetUp() override {
    SafeStartTest::SetUp();
    fs::create_directories(win64_ / "ue4ss" / "Mods");
    std::ofstream(win64_ / "dwmapi.dll") << "loader";
    std::ofstream(win64_ / "ue4ss" / "Mods" / "mods.txt") << "Hud : 1\r\n";
    fs::create_directories(logic_);
    std::ofstream(logic_ / "Hud.pak") << "bp";
  }
  // Everything the engine would load, present where it loads it.
  bool AllInPlace() {
    return fs::exists(mods_ / "Big_P.pak") && fs::exists(logic_ / "Hud.pak") &&
           fs::exists(win64_ / "dwmapi.dll") && fs::exists(win64_ / "ue4ss" / "Mods" / "mods.txt");
  }
  bool NoneInPlace() {
    return !fs::exists(mods_) && !fs::exists(logic_) && !fs::exists(win64_ / "dwmapi.dll") &&
           !fs::exists(win64_ / "ue4ss");
  }
  fs::path win64_ = dir_.path() / "Pal" / "Binaries" / "Win64";
  fs::path logic_ = dir_.path() / "Pal" / "Content" / "Paks" / "LogicMods";
};

TEST_F(SafeStartUe4ssTest, AllOfItIsSetAsideForTheRunAndPutBackAfter) {
  SafeStart safe = Make();
  safe.Request();
  const SafeStart::Launch launch = safe.BeforeLaunch(true);
  ASSERT_TRUE(launch.ok);
  EXPECT_TRUE(NoneInPlace());
  // Nowhere the engine or Windows loads from: not below Paks, not beside the program.
  EXPECT_TRUE(fs::exists(dir_.path() / "Pal" / "Binaries" / "dwmapi.dll (set aside by Korvane)"));
  EXPECT_TRUE(fs::exists(dir_.path() / "Pal" / "Content" / "LogicMods (set aside by Korvane)"));
  // The update hold still sees the mods that come back.
  EXPECT_TRUE(FindEnabledMods(dir_.str(true)).script);
  EXPECT_TRUE(FindEnabledMods(dir_.str(true)).pak);
  safe.RunEnded();
  EXPECT_TRUE(AllInPlace());
  EXPECT_FALSE(safe.AsideExists());

  // The panel ended during the run, the server with it: the next panel puts it back.
  {
    SafeStart before = Make();
    before.Request();
    ASSERT_TRUE(before.BeforeLaunch(true).noMods);
  }
  SafeStart later = Make();
  later.NoteLeftState();
  EXPECT_TRUE(later.NoModsRun());
  later.RecoverIfStopped(/*serverRunning=*/false);
  EXPECT_TRUE(AllInPlace());
  EXPECT_FALSE(later.AsideExists());
}

// One of them held open: the start is refused and what was already moved
// goes back, so the host never runs with half of the mods.
TEST_F(SafeStartUe4ssTest, OneThatCannotMoveRefusesTheStartAndMovesTheOthersBack) {
  SafeStart safe = Make({[](const std::string& from, const std::string& to) {
                           if (from.find("ue4ss") != std::string::npos &&
                               to.find("set aside") != std::string::npos) {
                             return false;
                           }
                           std::error_code ec;
                           fs::rename(from, to, ec);
                           return !ec;
                         },
                         nullptr});
  safe.Request();
  const SafeStart::Launch launch = safe.BeforeLaunch(true);
  EXPECT_FALSE(launch.ok);
  EXPECT_NE(launch.refusal.find("UE4SS"), std::string::npos) << launch.refusal;
  EXPECT_TRUE(AllInPlace());
  EXPECT_FALSE(safe.AsideExists());
  EXPECT_FALSE(safe.NoModsRun());
}

// A loader put in place during the run (the host reinstalled UE4SS) is not
// overwritten: the one set aside stays there, and the log says so.
TEST_F(SafeStartUe4ssTest, ALoaderPutInPlaceMeanwhileIsNotOverwritten) {
  SafeStart safe = Make();
  safe.Request();
  ASSERT_TRUE(safe.BeforeLaunch(true).ok);
  std::ofstream(win64_ / "dwmapi.dll") << "newer";
  const std::vector<std::string> log = safe.RunEnded();
  std::ifstream loader(win64_ / "dwmapi.dll");
  std::string text;
  loader >> text;
  EXPECT_EQ(text, "newer");
  EXPECT_TRUE(fs::exists(dir_.path() / "Pal" / "Binaries" / "dwmapi.dll (set aside by Korvane)"));
  bool told = false;
  for (const std::string& line : log) told |= line.find("请手动处理") != std::string::npos;
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace korvane
