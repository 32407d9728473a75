// The backup store on a real temporary folder, with a file layer whose
// operations a test can make fail or misbehave on demand.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backup_fixture.h"
#include "backups/backup_files.h"
#include "backups/backup_settings.h"
#include "backups/backup_store.h"

namespace korvane::testing {

using folder_platform::CopyOutcome;

// The real disk, with any operation replaceable by a test.
class FakeFiles : public BackupFiles {
 public:
  CopyOutcome CopyOneFile(const std::string& from, const std::string& to,
                       const std::function<bool(uint64_t)>& onChunk) override {
    ++copies;
    const CopyOutcome outcome = BackupFiles::CopyOneFile(from, to, onChunk);
    if (afterCopy) afterCopy(from);
    return outcome;
  }
  bool HardLink(const std::string& existing, const std::string& link) override {
    ++linkTries;
    return linksWork && BackupFiles::HardLink(existing, link);
  }
  bool RenameFolder(const std::string& from, const std::string& to) override {
    renames.push_back(fs::path(from).filename().string() + " -> " +
                      fs::path(to).filename().string());
    if (refuseRename && refuseRename(from, to)) return false;
    return BackupFiles::RenameFolder(from, to);
  }
  uint32_t LinkCount(const std::string& path) override {
    return linkCount ? linkCount(path) : BackupFiles::LinkCount(path);
  }
  uint64_t FreeBytes(const std::string& folder) override {
    return freeBytes ? *freeBytes : BackupFiles::FreeBytes(folder);
  }
  void Pause(int ms) override { pauses.push_back(ms); }

  int copies = 0, linkTries = 0;
  bool linksWork = true;
  std::function<void(const std::string&)> afterCopy;
  std::function<uint32_t(const std::string&)> linkCount;
  std::function<bool(const std::string&, const std::string&)> refuseRename;
  std::vector<std::string> renames;
  std::optional<uint64_t> freeBytes;
  std::vector<int> pauses;
};

// A store that uses FakeFiles and keeps its log lines.
struct PointsFixture : BackupFixture {
  PointsFixture() {
    store.SetFiles(&files);
    store.SetLog([this](const std::string& line) { log.push_back(line); });
  }
  // Moves the clock on by `minutes` so the next point gets a new name.
  void Later(int minutes) {
    now.minute += minutes;
    while (now.minute >= 60) {
      now.minute -= 60;
      ++now.hour;
    }
  }
  CreateResult MakePoint(PointKind kind, std::string* name = nullptr, PointReport* out = nullptr) {
    PointRequest request;
    request.kind = kind;
    PointReport report;
    const CreateResult result = store.CreateBackupPoint(request, &report);
    if (name) *name = report.name;
    if (out) *out = report;
    return result;
  }
  nlink_t Links(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_nlink : 0;
  }
  ino_t Inode(const fs::path& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Every file below `root` has exactly one name.
  void ExpectNoSharedFiles(const fs::path& root) {
    for (auto& e : fs::recursive_directory_iterator(root)) {
      if (e.is_regular_file()) {
        EXPECT_EQ(Links(e.path()), 1u) << e.path();
      }
    }
  }

  FakeFiles files;
  std::vector<std::string> log;
};

inline const char* const kWorld = "SaveGames/0/ABC";

}  // namespace korvane::testing
