// WorldOption.sav: which world is active, finding the file, moving it aside
// and putting it back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "temp_dir.h"
#include "worldsettings/world_option.h"

namespace korvane {
namespace {

// Runs the move of WorldOption.sav against real folders under a temporary directory, and checks
// files and returned results after each step. A typical test makes worlds, may name one in the
// settings file, writes save bytes, then moves the file aside and puts it back. All paths derive
// from `server` and `data`, so those two strings tie the helpers to the functions under test. The
// order of calls matters, because each step starts from the files the previous one left.
class WorldOptionTest : public ::testing::Test {
 protected:
  std::string World(const std::string& name) const { return JoinPath(SaveGamesDir(server), name); }
  std::string OptionOf(const std::string& name) const {
    return JoinPath(World(name), kWorldOptionFileName);
  }
  void Write(const std::string& path, const std::string& bytes) const {
    std::filesystem::create_directories(PathFromUtf8(path).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the next call reads them. Binary mode keeps line endings and zero bytes unchanged.
    std::ofstream(PathFromUtf8(path), std::ios::binary).write(bytes.data(), bytes.size());
  }
  void MakeWorld(const std::string& name) const {
    std::filesystem::create_directories(PathFromUtf8(World(name)));
  }
  // Replaces the whole settings file and writes the name unchecked, which lets a test pass an
  // empty name or one such as "../0A1B".
  void NameWorld(const std::string& name) const {
    Write(GameUserSettingsPath(server),
          "[/Script/Pal.PalGameLocalSettings]\r\nDedicatedServerName=" + name + "\r\n");
  }
  // An unreadable file yields a marker that differs from all the contents written here, so a
  // comparison fails visibly instead of matching an empty string.
  std::string Read(const std::string& path) const {
    std::string bytes;
    return ReadWholeFile(path, &bytes) ? bytes : "<missing>";
  }
  bool Exists(const std::string& path) const {
    return std::filesystem::exists(PathFromUtf8(path));
  }

  // Must stay declared before `server` and `data`: members initialise in declaration order, and
  // both call tmp.str().
  testing::TempDir tmp;
  std::string server = tmp.str(true) + "PaLWorld_Data/steamapps/common/PalServer/";
  std::string data = tmp.str(true) + "PaLWorld_Data/";
  // Save files are binary: zero bytes and all.
  const std::string bytesA = std::string("GVAS\0\x01\xFF" "A", 8);
  // The explicit length 8 keeps the text from ending at the zero byte. The literal is split
  // because "\xFEB" would be read as one hex escape.
  const std::string bytesB = std::string("GVAS\0\x02\xFE" "B", 8);
};

TEST_F(WorldOptionTest, TheActiveWorldIsTheNamedOneElseEveryWorld) {
  struct Case {
    const char* name;
    const char* named;  // nullptr: no GameUserSettings.ini
    std::vector<std::string> active;
  } cases[] = {
      {"no settings file", nullptr, {"0A1B", "FF00"}},
      {"the named world", "FF00", {"FF00"}},
      {"a named world that does not exist", "1234", {"0A1B", "FF00"}},
      {"an empty name", "", {"0A1B", "FF00"}},
      {"a name that leaves the folder", "../0A1B", {"0A1B", "FF00"}},
  };
  // Made in reverse order, so the expected {"0A1B", "FF00"} also pins the result to name order
  // rather than creation order.
  MakeWorld("FF00");
  MakeWorld("0A1B");
  for (const Case& c : cases) {
    std::filesystem::remove(PathFromUtf8(GameUserSettingsPath(server)));
    // An empty name is not nullptr, so that case still writes a settings file, with nothing after
    // the equals sign.
    if (c.named) NameWorld(c.named);
    std::vector<std::string> expected;
    for (const std::string& w : c.active) expected.push_back(World(w));
    EXPECT_EQ(ActiveWorldDirs(server), expected) << c.name;
  }
  EXPECT_TRUE(ActiveWorldDirs(tmp.str(true) + "nothing/").empty());
}

TEST_F(WorldOptionTest, TheFileIsFoundExactlyWhenTheActiveWorldHoldsIt) {
  MakeWorld("AAAA");
  MakeWorld("BBBB");
  NameWorld("BBBB");
  EXPECT_TRUE(FindWorldOptionFiles(server).empty());
  Write(OptionOf("AAAA"), bytesA);  // not the active world
  EXPECT_TRUE(FindWorldOptionFiles(server).empty());
  std::filesystem::create_directories(PathFromUtf8(OptionOf("BBBB")));  // a folder, not the file
  EXPECT_TRUE(FindWorldOptionFiles(server).empty());
  // The folder has to go first, since a file cannot be opened for writing at a path that is a
  // directory.
  std::filesystem::remove(PathFromUtf8(OptionOf("BBBB")));
  EXPECT_EQ(WorldOptionWarning(server), "");
  Write(OptionOf("BBBB"), bytesB);
  EXPECT_EQ(FindWorldOptionFiles(server), std::vector<std::string>{OptionOf("BBBB")});
  EXPECT_EQ(WorldOptionWarning(server), kWorldOptionWarning);
  ASSERT_TRUE(MoveWorldOptionAside(server, data, "s", false).ok);
  EXPECT_EQ(WorldOptionWarning(server), "");
}

TEST_F(WorldOptionTest, MovedAsideAndPutBackByteForByte) {
  MakeWorld("BBBB");
  NameWorld("BBBB");
  Write(OptionOf("BBBB"), bytesB);
  const WorldOptionMove aside = MoveWorldOptionAside(server, data, "2026-01-16_05-30-00", false);
  ASSERT_TRUE(aside.ok) << aside.detail;
  const std::string kept =
      JoinPath(WorldOptionAsideDir(data), "2026-01-16_05-30-00/BBBB/WorldOption.sav");
  EXPECT_EQ(aside.moved, std::vector<std::string>{kept});
  EXPECT_FALSE(Exists(OptionOf("BBBB")));
  EXPECT_EQ(Read(kept), bytesB);
  EXPECT_TRUE(FindWorldOptionFiles(server).empty());
  EXPECT_FALSE(MoveWorldOptionAside(server, data, "2026-01-16_05-31-00", false).ok)
      << "nothing left to move";

  const WorldOptionMove back = PutWorldOptionBack(server, data, false);
  ASSERT_TRUE(back.ok) << back.detail;
  EXPECT_EQ(Read(OptionOf("BBBB")), bytesB);
  EXPECT_FALSE(Exists(kept));
  EXPECT_FALSE(PutWorldOptionBack(server, data, false).ok) << "nothing left to put back";

  // The same stamp again gets a folder of its own.
  ASSERT_TRUE(MoveWorldOptionAside(server, data, "2026-01-16_05-30-00", false).ok);
  // The file under the first stamp has already gone back, yet the repeated stamp still lands in a
  // folder ending in "-2".
  EXPECT_EQ(Read(JoinPath(WorldOptionAsideDir(data), "2026-01-16_05-30-00-2/BBBB/WorldOption.sav")),
            bytesB);
}

TEST_F(WorldOptionTest, EveryWorldsFileMovesWhenNoWorldIsNamed) {
  MakeWorld("AAAA");
  MakeWorld("BBBB");
  MakeWorld("CCCC");
  Write(OptionOf("AAAA"), bytesA);
  Write(OptionOf("CCCC"), bytesB);
  const WorldOptionMove aside = MoveWorldOptionAside(server, data, "s1", false);
  ASSERT_TRUE(aside.ok);
  // Only AAAA and CCCC hold a file, so three active worlds give two moves. Their different bytes
  // would expose a swap between worlds on the way back.
  EXPECT_EQ(aside.moved.size(), 2u);
  ASSERT_TRUE(PutWorldOptionBack(server, data, false).ok);
  EXPECT_EQ(Read(OptionOf("AAAA")), bytesA);
  EXPECT_EQ(Read(OptionOf("CCCC")), bytesB);
  EXPECT_FALSE(Exists(OptionOf("BBBB")));
}

TEST_F(WorldOptionTest, TheNewestIsPutBackAndNothingIsOverwritten) {
  MakeWorld("BBBB");
  Write(OptionOf("BBBB"), bytesA);
  ASSERT_TRUE(MoveWorldOptionAside(server, data, "2026-01-01_00-00-00", false).ok);
  Write(OptionOf("BBBB"), bytesB);
  ASSERT_TRUE(MoveWorldOptionAside(server, data, "2026-02-01_00-00-00", false).ok);

  // The world holds a new file of its own: the moved one stays aside.
  Write(OptionOf("BBBB"), "new");
  // Two copies are aside by now, and the refusal must leave both there: the calls below still find
  // the February one to restore and the January one in place.
  const WorldOptionMove refused = PutWorldOptionBack(server, data, false);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(Read(OptionOf("BBBB")), "new");
  std::filesystem::remove(PathFromUtf8(OptionOf("BBBB")));

  ASSERT_TRUE(PutWorldOptionBack(server, data, false).ok);
  EXPECT_EQ(Read(OptionOf("BBBB")), bytesB);
  EXPECT_EQ(Read(JoinPath(WorldOptionAsideDir(data), "2026-01-01_00-00-00/BBBB/WorldOption.sav")),
            bytesA)
      << "the older copy is kept";
}

TEST_F(WorldOptionTest, BothAreRefusedWhileTheServerRuns) {
  MakeWorld("BBBB");
  Write(OptionOf("BBBB"), bytesB);
  const WorldOptionMove aside = MoveWorldOptionAside(server, data, "s", true);
  EXPECT_FALSE(aside.ok);
  // The detail must contain the Chinese for "is running", which shows the refusal came from the
  // running flag and not from a missing file.
  EXPECT_NE(aside.detail.find("正在运行"), std::string::npos);
  EXPECT_EQ(Read(OptionOf("BBBB")), bytesB);
  // A real move comes first so that there is something to put back; otherwise the next call would
  // be refused for having nothing aside.
  ASSERT_TRUE(MoveWorldOptionAside(server, data, "s", false).ok);
  EXPECT_FALSE(PutWorldOptionBack(server, data, true).ok);
  EXPECT_FALSE(Exists(OptionOf("BBBB")));
}

}  // namespace
}  // namespace korvane
