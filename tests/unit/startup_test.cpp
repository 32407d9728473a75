/*
 * Checks what the panel does with its own folder at start: warning about an unsuitable path,
 * deriving the data and server directories from it, and creating them. The warning goes to a fake
 * view that records message boxes, so its count, text and flags can be compared. The directory
 * test works on a real temporary directory with paths built by MakeAppPaths.
 */
#include "common/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/message_box.h"
#include "fake_main_view.h"
#include "temp_dir.h"

namespace korvane {
namespace {

TEST(CheckRunLocation, WarnsOnlyForIdeographs) {
  // The warning range is U+4E00 to U+9FA5 inclusive: U+9FA5 warns while U+9FA6 and U+3400 pass, as
  // do kana, Hangul, full-width signs and ASCII brackets.
  struct Case {
    const char* runDir;
    bool warns;
  } cases[] = {
      {"D:\\服务器\\panel", true},        {"D:\\Game Server (1)\\panel", false},
      {"D:\\ゲーム", false},               {"D:\\게임", false},
      {"D:\\（１）、【】！", false},       {"E:", false},
      {"C:\\a\\\u9FA5", true},             {"C:\\a\\\u9FA6", false},
      {"C:\\a\\\u4E00", true},             {"C:\\a\\\u3400", false},
  };
  for (const Case& c : cases) {
    testing::FakeMainView view;
    CheckRunLocation(c.runDir, view);
    ASSERT_EQ(view.messages.size(), c.warns ? 1u : 0u) << c.runDir;
    if (c.warns) {
      EXPECT_EQ(view.messages[0].text, " 出现错误 -> 路径中存在中文或有符号 <- 请更改位置运行 ");
      EXPECT_EQ(view.messages[0].caption, " Error");
      EXPECT_EQ(view.messages[0].flags, 0x10010u);
      EXPECT_FALSE(view.messages[0].owned);
    }
  }
}

TEST(AppPaths, BuildsBothDirectoriesFromTheRunDirectory) {
  const AppPaths drive = MakeAppPaths("E:");
  EXPECT_EQ(drive.runDir, "E:");
  std::string sep(1, kPathSep);
  // Both directories end in a separator, so a file name can be appended directly; runDir has none.
  EXPECT_EQ(drive.dataDir, "E:" + sep + "PaLWorld_Data" + sep);
  EXPECT_EQ(drive.serverDir,
            "E:" + sep + "PaLWorld_Data" + sep + "steamapps" + sep + "common" + sep + "PalServer" + sep);
  EXPECT_EQ(RunDirFromExePath("E:\\Korvane.exe"), "E:");
  EXPECT_EQ(RunDirFromExePath("D:\\服务器\\panel\\Korvane.exe"), "D:\\服务器\\panel");
}

TEST(CreateDirectoryChain, CreatesEveryLevelAndLeavesExistingOnesAlone) {
  testing::TempDir dir;
  // The run directory is missing too, so the chain has to start above dataDir.
  const AppPaths paths = MakeAppPaths(dir.str(true) + "服务器 (1)");
  ASSERT_TRUE(CreateDirectoryChain(paths.serverDir));
  EXPECT_TRUE(std::filesystem::is_directory(PathFromUtf8(paths.serverDir)));
  const std::string kept = paths.dataDir + "keep.txt";
  ASSERT_TRUE(WriteFileAtomically(kept, "x"));
  EXPECT_TRUE(CreateDirectoryChain(paths.dataDir));
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(kept)));
  // A file where a directory should be: reported, not thrown.
  EXPECT_FALSE(CreateDirectoryChain(kept + kPathSep + "sub"));
  EXPECT_FALSE(CreateDirectoryChain(""));
}

}  // namespace
}  // namespace korvane
