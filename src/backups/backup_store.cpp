#include "backups/backup_store.h"

#include <filesystem>
#include <system_error>

#include "backups/backup_time.h"
#include "backups/folder_tree.h"
#include "common/file_util.h"
#include "common/ini.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

bool Exists(const std::string& path) {
  return folder_platform::KindOf(path) != folder_platform::EntryKind::kMissing;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(PathFromUtf8(path), ec);
}

bool Rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(PathFromUtf8(from), PathFromUtf8(to), ec);
  return !ec;
}

std::string ParentOf(const std::string& path) {
  return PathToUtf8(PathFromUtf8(path).parent_path());
}

}  // namespace

BackupPaths MakeBackupPaths(const AppPaths& paths) {
  BackupPaths b;
  b.backupRoot = paths.runDir + kPathSep + kBackupStoreFolder + kPathSep;
  b.liveSaveDir = paths.serverDir + "Pal" + kPathSep + "Saved";
  return b;
}

BackupStore::BackupStore(BackupPaths paths, BackupClock clock)
    : paths_(std::move(paths)), clock_(std::move(clock)) {}

std::string BackupStore::MakeBackupStamp() const {
  return korvane::MakeBackupStamp(clock_.now(), clock_.milliseconds ? clock_.milliseconds() : 0);
}

bool BackupStore::IsPointName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

std::string BackupStore::PointDir(const std::string& name) const {
  return JoinName(paths_.backupRoot, name);
}

std::string BackupStore::FreePathBeside(const std::string& base, const std::string& suffix) {
  std::string path = base + suffix;
  for (int n = 2; Exists(path); ++n) path = base + suffix + "-" + std::to_string(n);
  return path;
}

CreateResult BackupStore::CreateBackupPoint(std::string* createdName) {
  const std::string name = MakeBackupStamp();
  if (!IsDirectory(paths_.liveSaveDir)) return CreateResult::kNoLiveSave;
  CreateDirectoryChain(paths_.backupRoot);
  const std::string pointDir = PointDir(name);

  // The copy is made in a folder of its own that no listing takes for a
  // point (it has no info file until the copy is complete), and moved into
  // place in one step.
  const std::string staging = FreePathBeside(pointDir, ".partial");
  std::error_code ec;
  if (!fs::create_directory(PathFromUtf8(staging), ec)) return CreateResult::kStoreFailed;
  if (!CopyFolderTree(paths_.liveSaveDir, JoinName(staging, kBackupCopyFolder))) {
    RemoveDirectoryTree(staging);
    return CreateResult::kCopyFailed;
  }
  IniDocument info;
  info.Set(kBackupInfoSection, kBackupInfoKey, FormatBackupTime(clock_.now()));
  if (!info.Save(JoinName(staging, kBackupInfoFile))) {
    RemoveDirectoryTree(staging);
    return CreateResult::kStoreFailed;
  }

  // A point made earlier in the same second has this name: the new,
  // complete copy takes its place.
  std::string replaced;
  if (Exists(pointDir)) {
    replaced = FreePathBeside(pointDir, ".replaced");
    if (!Rename(pointDir, replaced)) {
      RemoveDirectoryTree(staging);
      return CreateResult::kStoreFailed;
    }
  }
  if (!Rename(staging, pointDir)) {
    if (!replaced.empty()) Rename(replaced, pointDir);
    RemoveDirectoryTree(staging);
    return CreateResult::kStoreFailed;
  }
  if (!replaced.empty()) RemoveDirectoryTree(replaced);
  if (createdName) *createdName = name;
  return CreateResult::kCreated;
}

std::vector<BackupPoint> BackupStore::ListBackupPoints(const std::function<void()>& pump) const {
  std::vector<BackupPoint> points;
  for (const std::string& name : ListSubfolderNames(paths_.backupRoot, pump)) {
    const std::string time = IniDocument::Load(JoinName(PointDir(name), kBackupInfoFile))
                                 .Get(kBackupInfoSection, kBackupInfoKey, "");
    if (!time.empty()) points.push_back({name, time});
    if (pump) pump();
  }
  return points;
}

bool BackupStore::HasBackupCopy(const std::string& name) const {
  return IsPointName(name) && IsDirectory(JoinName(PointDir(name), kBackupCopyFolder));
}

RestoreResult BackupStore::RestoreBackupPoint(const std::string& name) {
  if (!HasBackupCopy(name)) return RestoreResult::kInvalidPoint;
  const std::string live = paths_.liveSaveDir;
  CreateDirectoryChain(ParentOf(live));

  // 1. The point's copy goes beside the live save; the live save is not
  //    touched until this copy is complete.
  const std::string incoming = FreePathBeside(live, ".restoring");
  if (!CopyFolderTree(JoinName(PointDir(name), kBackupCopyFolder), incoming)) {
    RemoveDirectoryTree(incoming);
    return RestoreResult::kCopyFailed;
  }
  // 2. Swap: the live save moves aside, the copy takes its name. Either
  //    rename failing puts everything back as it was.
  std::string previous;
  if (Exists(live)) {
    previous = FreePathBeside(live, ".replaced");
    if (!Rename(live, previous)) {
      RemoveDirectoryTree(incoming);
      return RestoreResult::kSwapFailed;
    }
  }
  if (!Rename(incoming, live)) {
    if (!previous.empty()) Rename(previous, live);
    RemoveDirectoryTree(incoming);
    return RestoreResult::kSwapFailed;
  }
  // 3. Only now the save that was replaced is removed.
  if (!previous.empty()) RemoveDirectoryTree(previous);
  return RestoreResult::kRestored;
}

bool BackupStore::DeleteBackupPoint(const std::string& name) {
  if (!IsPointName(name)) return false;
  const std::string pointDir = PointDir(name);
  if (folder_platform::KindOf(pointDir) == folder_platform::EntryKind::kDirectory) {
    const std::string info = JoinName(pointDir, kBackupInfoFile);
    std::error_code ec;
    switch (folder_platform::KindOf(info)) {
      case folder_platform::EntryKind::kMissing:
        break;
      case folder_platform::EntryKind::kLink:
        if (!folder_platform::RemoveLink(info)) return false;
        break;
      default:
        if (!fs::remove(PathFromUtf8(info), ec)) return false;
        break;
    }
  }
  return RemoveDirectoryTree(pointDir);
}

}  // namespace korvane
