// What reaches the disk before it is relied on. The test binary stands in
// for the C library's fsync (and passes each call on to the kernel), so the
// program's own code is watched flushing, in order, the files it writes.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <mutex>

#include "backup_fake_files.h"
#include "backups/folder_tree.h"
#include "common/file_util.h"
#include "common/ini.h"

namespace {

std::mutex g_flushMutex;
bool g_recording = false;
std::vector<std::string> g_events;

void Record(const std::string& event) {
  std::lock_guard<std::mutex> lock(g_flushMutex);
  if (g_recording) g_events.push_back(event);
}

}  // namespace

// Every fsync of the program (and of the libraries it calls) comes here.
extern "C" int fsync(int fd) {
  char path[PATH_MAX] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  Record("flush " + std::string(path, n > 0 ? static_cast<size_t>(n) : 0));
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace korvane::testing {
namespace {

// Records the flushes made while it lives.
class FlushWatch {
 public:
  FlushWatch() {
    std::lock_guard<std::mutex> lock(g_flushMutex);
    g_events.clear();
    g_recording = true;
  }
  ~FlushWatch() {
    std::lock_guard<std::mutex> lock(g_flushMutex);
    g_recording = false;
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(g_flushMutex);
    return g_events;
  }
  // The place of the first event that ends with `tail`, or -1.
  int Find(const std::string& tail) {
    const std::vector<std::string> events = Events();
    for (size_t i = 0; i < events.size(); ++i) {
      const std::string& e = events[i];
      if (e.size() >= tail.size() && e.compare(e.size() - tail.size(), tail.size(), tail) == 0) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
};

TEST(Durability, TheSettingsWriterFlushesItsTemporaryFileBeforeTheReplace) {
  TempDir dir;
  const std::string path = (dir.path() / "PaLWorld_Tools.ini").string();
  WriteBytes(path, "[A]\r\nB=old\r\n");
  FlushWatch watch;
  ReplacePolicy policy;
  policy.replace = [&](const std::string& from, const std::string& to) {
    Record("replace");
    return ReplaceFileWith(from, to);
  };
  IniDocument ini = IniDocument::Load(path);
  ini.Set("A", "B", "new");
  ASSERT_TRUE(ini.Save(path, policy).ok());
  const std::vector<std::string> events = watch.Events();
  ASSERT_EQ(events.size(), 2u) << ::testing::PrintToString(events);
  EXPECT_NE(events[0].find("flush "), std::string::npos);
  EXPECT_NE(events[0].find("PaLWorld_Tools.ini.korvane-tmp"), std::string::npos) << events[0];
  EXPECT_EQ(events[1], "replace");
}

TEST(Durability, APointsFilesAreOnTheDiskBeforeItsInfoFileAndThatBeforeItCounts) {
  PointsFixture f;
  f.MakeLiveSave();
  FlushWatch watch;
  std::string name;
  ASSERT_EQ(f.MakePoint(PointKind::kByHand, &name), CreateResult::kCreated);
  const int info = watch.Find("/BackUP_Info.Dat.korvane-tmp");
  ASSERT_GE(info, 0) << ::testing::PrintToString(watch.Events());
  for (const char* file : {"SaveGames/0/ABC/Level.sav", "SaveGames/0/ABC/Players/0001.sav",
                           "SaveGames/0/ABC/Players/0002.sav",
                           "Config/WindowsServer/PalWorldSettings.ini"}) {
    const int at = watch.Find(std::string("/Saved/") + file);
    EXPECT_GE(at, 0) << file;
    EXPECT_LT(at, info) << file;
  }
}

TEST(Durability, ACopiedTreeIsFlushedFileByFile) {
  // What a restore copies back: each file on the disk before the copy is
  // reported complete (and the save it replaces removed).
  PointsFixture f;
  f.MakeLiveSave();
  FlushWatch watch;
  ASSERT_TRUE(CopyFolderTree(f.paths.liveSaveDir, (f.outside.path() / "copy").string()));
  for (const char* file : {"SaveGames/0/ABC/Level.sav", "SaveGames/0/ABC/Players/0001.sav",
                           "Config/WindowsServer/PalWorldSettings.ini"}) {
    EXPECT_GE(watch.Find(std::string("/copy/") + file), 0) << file;
  }
}

}  // namespace
}  // namespace korvane::testing
