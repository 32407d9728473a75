// A run directory on a real temporary folder for the backup tests: a live
// save directory, the store, a settable clock, and helpers to write files
// and take snapshots of trees.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "backups/backup_store.h"
#include "backups/backup_time.h"
#include "common/app_paths.h"
#include "common/text.h"
#include "temp_dir.h"

namespace korvane::testing {

namespace fs = std::filesystem;

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Relative path -> content for files, "<dir>" for folders, "-> target" for
// links (not followed).
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(fs::symlink_status(root))) return tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = fs::relative(it->path(), root).generic_string();
    if (it->is_symlink()) {
      tree[rel] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      tree[rel] = "<dir>";
    } else {
      tree[rel] = ReadBytes(it->path());
    }
  }
  return tree;
}

// Names directly inside a folder.
inline std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BackupFixture {
 public:
  BackupFixture()
      : app(MakeAppPaths(temp.str())),
        paths(MakeBackupPaths(app)),
        store(paths, BackupClock{[this] { return Now(); }, [this] { return ms; },
                                 [this] { return Utc(); }}) {}

  // The clock: the readings queued in `upcoming` first, then `now`.
  LocalTime Now() {
    if (upcoming.empty()) return now;
    LocalTime t = upcoming.front();
    upcoming.pop_front();
    return t;
  }

  // UTC: set on its own, or the wall clock `now` read as UTC+8 (a clock set
  // back moves both; a change of daylight-saving time moves only `now`).
  int64_t Utc() const { return utc ? *utc : WallClockSeconds(now) - 8 * 3600; }

  fs::path Live() const { return fs::path(paths.liveSaveDir); }
  fs::path Root() const { return fs::path(paths.backupRoot); }
  fs::path Point(const std::string& name) const { return Root() / name; }

  // A small save: a world file, player files and the settings file.
  void MakeLiveSave(const std::string& tag = "v1") {
    WriteBytes(Live() / "SaveGames/0/ABC/Level.sav", "world " + tag);
    WriteBytes(Live() / "SaveGames/0/ABC/Players/0001.sav", "player one " + tag);
    WriteBytes(Live() / "SaveGames/0/ABC/Players/0002.sav", "player two " + tag);
    WriteBytes(Live() / "Config/WindowsServer/PalWorldSettings.ini", "[/Script] " + tag);
    fs::create_directories(Live() / "Logs");  // an empty folder
  }

  // A point made by hand, as another copy of the program would have left it.
  void MakePointByHand(const std::string& name, const std::string& infoBytes,
                       bool withCopy = true) {
    fs::create_directories(Point(name));
    // Stored in GBK, as the profile functions write it.
    if (!infoBytes.empty()) WriteBytes(Point(name) / "BackUP_Info.Dat", Utf8ToGbk(infoBytes));
    if (withCopy) WriteBytes(Point(name) / "Saved/SaveGames/0/ABC/Level.sav", "world of " + name);
  }

  TempDir temp;
  TempDir outside;  // a folder that links inside the trees point to
  AppPaths app;
  BackupPaths paths;
  LocalTime now{2024, 1, 25, 14, 0, 15};  // the point 1706162415
  std::deque<LocalTime> upcoming;
  std::optional<int64_t> utc;
  int ms = 123;
  BackupStore store;
};

}  // namespace korvane::testing
