// Restoring a point over the live save directory.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "backups/backup_store.h"
#include "backups/backup_store_guard.h"
#include "backups/folder_tree.h"
#include "common/app_paths.h"
#include "common/file_util.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

using folder_platform::EntryKind;

bool Exists(const std::string& path) {
  return folder_platform::KindOf(path) != EntryKind::kMissing;
}

std::string ParentOf(const std::string& path) {
  return PathToUtf8(PathFromUtf8(path).parent_path());
}

}  // namespace

RestoreResult BackupStore::RestoreBackupPoint(const std::string& name, std::string* liveSaveAt) {
  Guard guard(busy_);
  if (!guard.owns()) return RestoreResult::kBusy;
  if (!HasBackupCopy(name)) return RestoreResult::kInvalidPoint;
  const std::string live = paths_.liveSaveDir;
  CreateDirectoryChain(ParentOf(live));

  // 1. The point's copy goes beside the live save; the live save is not
  //    touched until this copy is complete. Every file of it is a new file
  //    (a copy, never a link), so the live save shares nothing with a point.
  const std::string incoming = FreePathBeside(live, ".restoring");
  if (!CopyFolderTree(JoinPath(PointDir(name), kBackupCopyFolder), incoming)) {
    RemoveDirectoryTree(incoming);
    return RestoreResult::kCopyFailed;
  }

  // 2. The game's own backup folders of the live save go into the restored
  //    save where the point has none (a point made without them), so a
  //    restore loses nothing of the game's own history.
  std::vector<std::string> carried;  // relative paths moved from live into incoming
  auto carryBack = [&](const std::string& into) {
    for (const std::string& rel : carried) {
      RenameWithRetry(JoinPath(incoming, rel), JoinPath(into, rel));
    }
  };
  const std::string saveGames = JoinPath(live, "SaveGames");
  for (const std::string& slot : ListSubfolderNames(saveGames)) {
    const std::string slotDir = JoinPath(saveGames, slot);
    for (const std::string& world : ListSubfolderNames(slotDir)) {
      const std::string rel = JoinPath(JoinPath(JoinPath("SaveGames", slot), world),
                                       kGameBackupFolder);
      if (folder_platform::KindOf(JoinPath(live, rel)) != EntryKind::kDirectory ||
          Exists(JoinPath(incoming, rel))) {
        continue;
      }
      std::error_code ec;
      fs::create_directories(PathFromUtf8(ParentOf(JoinPath(incoming, rel))), ec);
      if (RenameWithRetry(JoinPath(live, rel), JoinPath(incoming, rel))) {
        carried.push_back(rel);
      } else if (!CopyFolderTree(JoinPath(live, rel), JoinPath(incoming, rel))) {
        carryBack(live);
        RemoveDirectoryTree(incoming);
        return RestoreResult::kCopyFailed;
      }
    }
  }

  // 3. Swap: the live save moves aside, the copy takes its name.
  std::string previous;
  if (!MoveAside(live, &previous)) {
    carryBack(live);
    RemoveDirectoryTree(incoming);
    return RestoreResult::kSwapFailed;
  }
  if (!RenameWithRetry(incoming, live)) {
    if (!previous.empty()) carryBack(previous);
    RemoveDirectoryTree(incoming);
    if (previous.empty() || RenameWithRetry(previous, live)) return RestoreResult::kSwapFailed;
    // Neither the copy nor the old save could take the save's name: the
    // save is whole, under the name it was moved to, and the user must be
    // told exactly where.
    if (liveSaveAt) *liveSaveAt = previous;
    return RestoreResult::kSaveMovedAside;
  }
  // 4. Only now the save that was replaced is removed.
  if (!previous.empty()) RemoveDirectoryTree(previous);
  return RestoreResult::kRestored;
}

}  // namespace korvane
