// Restoring a point over the live save directory, and sorting out a restore
// that was interrupted.
//
// A restore brings back the worlds (Saved\SaveGames) and, when asked, the
// world settings (PalWorldSettings.ini); the rest of the live save (the
// server's logs and crash reports, the record of what went wrong) stays.
// On disk, beside the live save "Saved":
//   Saved.restoring   the incoming copy; its Restore_Info.Dat says
//                     Complete=0 while it is copied, Complete=1 once whole
//   Saved.replaced    what the restore took out of the live save
// The steps, and what an interruption after each leaves:
//   0. a point of the live save, marked Kind=Before_Restore -> it stays, a
//      point like any other (an unfinished one is swept like any other)
//   1. copy the point into Saved.restoring      -> undone: the copy goes
//   2. mark it complete, create Saved.replaced  -> finished at next start
//   3. per item (settings file, SaveGames): live item into Saved.replaced,
//      incoming item into the live save         -> finished at next start
//   4. the game's own backup folders of the old worlds go into the restored
//      worlds where the point has none          -> finished at next start
//   5. Saved.restoring and Saved.replaced are removed.
// A folder without the marker comes from an older version of the program,
// whose incoming copy could hold the live save's game backups: what it holds
// that the live save lacks is put back before it is removed.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "backups/backup_paths.h"
#include "backups/backup_store.h"
#include "backups/backup_store_guard.h"
#include "backups/folder_tree.h"
#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/ini.h"

namespace korvane {
namespace {

using folder_platform::CopyOutcome;
using folder_platform::EntryKind;

constexpr char kRestoreSection[] = "RESTORE";
constexpr char kPointKey[] = "Point";
constexpr char kCompleteKey[] = "Complete";
// Deeper than any real save tree: a link loop.
constexpr int kMaxDepth = 128;

using backup_paths::Exists;
using backup_paths::IsDirectory;
using backup_paths::NameOf;
using backup_paths::ParentOf;

void MakeParent(const std::string& path) {
  MakeDirectoryChain(ParentOf(path));
}

// "<base><suffix>" or "<base><suffix>-<n>" (names older versions used).
bool IsNameBeside(const std::string& name, const std::string& base, const std::string& suffix) {
  const std::string head = base + suffix;
  if (name.compare(0, head.size(), head) != 0) return false;
  if (name.size() == head.size()) return true;
  if (name[head.size()] != '-' || name.size() < head.size() + 2 || name[head.size() + 1] == '0') {
    return false;
  }
  for (size_t i = head.size() + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

// The game's own rolling backups, SaveGames\<slot>\<world>\backup, below a
// save directory, as paths relative to it.
std::vector<std::string> GameBackupFolders(const std::string& save) {
  std::vector<std::string> rels;
  const std::string saveGames = JoinPath(save, kSaveGamesFolder);
  for (const std::string& slot : ListSubfolderNames(saveGames)) {
    for (const std::string& world : ListSubfolderNames(JoinPath(saveGames, slot))) {
      const std::string rel =
          JoinPath(JoinPath(JoinPath(kSaveGamesFolder, slot), world), kGameBackupFolder);
      if (folder_platform::KindOf(JoinPath(save, rel)) == EntryKind::kDirectory) {
        rels.push_back(rel);
      }
    }
  }
  return rels;
}

// Whether a folder holds folders only (links are left alone: they count).
bool HoldsNoFiles(const std::string& folder) {
  return VisitTree(folder, [](const std::string&, EntryKind kind) {
    return kind == EntryKind::kDirectory;
  });
}

// The folders and files of a tree, links followed (the copy holds real
// files), for a copy that reports its progress.
struct CopyList {
  struct Entry {
    std::string rel;
    bool folder = false;
    uint64_t size = 0;
  };
  std::vector<Entry> entries;
  uint64_t files = 0, bytes = 0;

  bool Add(const std::string& root, const std::string& rel, int depth) {
    if (depth > kMaxDepth) return false;
    std::vector<std::string> names;
    if (!folder_platform::EntryNames(rel.empty() ? root : JoinPath(root, rel), &names)) {
      return false;
    }
    for (const std::string& name : names) {
      const std::string childRel = rel.empty() ? name : JoinPath(rel, name);
      const std::string path = JoinPath(root, childRel);
      const EntryKind kind = folder_platform::KindFollowingLinks(path);
      if (kind == EntryKind::kDirectory) {
        entries.push_back({childRel, true, 0});
        if (!Add(root, childRel, depth + 1)) return false;
      } else if (kind == EntryKind::kFile) {
        const uint64_t size = folder_platform::StampOf(path).size;
        entries.push_back({childRel, false, size});
        ++files;
        bytes += size;
      } else {
        return false;  // a dangling link, a pipe: no complete copy
      }
    }
    return true;
  }
};

bool WriteMarker(const std::string& incoming, const std::string& point, bool complete) {
  IniDocument info;
  info.Set(kRestoreSection, kPointKey, point);
  info.Set(kRestoreSection, kCompleteKey, complete ? "1" : "0");
  return static_cast<bool>(info.Save(JoinPath(incoming, kRestoreReadyFile)));
}

}  // namespace

bool BackupStore::CanRestore(const std::string& name) const {
  return IsPointName(name) && ReadPoint(name).has_value() &&
         IsDirectory(JoinPath(JoinPath(PointDir(name), kBackupCopyFolder), kSaveGamesFolder));
}

void BackupStore::Pin(const std::string& name) {
  std::lock_guard<std::mutex> lock(pinMutex_);
  pinned_.insert(name);
}

void BackupStore::Unpin(const std::string& name) {
  std::lock_guard<std::mutex> lock(pinMutex_);
  auto it = pinned_.find(name);
  if (it != pinned_.end()) pinned_.erase(it);
}

bool BackupStore::Pinned(const std::string& name) const {
  std::lock_guard<std::mutex> lock(pinMutex_);
  return pinned_.count(name) > 0;
}

RestoreResult BackupStore::RestoreBackupPoint(const std::string& name, std::string* liveSaveAt) {
  RestoreReport report;
  const RestoreResult result = RestoreBackupPoint(name, RestoreRequest{}, &report);
  if (liveSaveAt) *liveSaveAt = report.liveSaveAt;
  return result;
}

RestoreResult BackupStore::RestoreBackupPoint(const std::string& name,
                                              const RestoreRequest& request,
                                              RestoreReport* report) {
  Guard guard(busy_);
  if (!guard.owns()) return RestoreResult::kBusy;
  RestoreReport local;
  if (!report) report = &local;
  *report = RestoreReport{};
  // The point stays pinned while it is copied, whoever pinned it before.
  Pin(name);
  const RestoreResult result = Restore(name, request, report);
  Unpin(name);
  return result;
}

RestoreResult BackupStore::Restore(const std::string& name, const RestoreRequest& request,
                                   RestoreReport* report) {
  if (!CanRestore(name)) return RestoreResult::kInvalidPoint;
  const std::string live = paths_.liveSaveDir;
  const std::string incoming = live + kRestoringSuffix;
  const std::string replaced = live + kReplacedSuffix;
  // What an earlier restore left is sorted out first; whatever stays in the
  // way is the user's to look at.
  RecoverRestore();
  for (const std::string& path : {incoming, replaced}) {
    if (Exists(path)) {
      report->leftover = path;
      return RestoreResult::kLeftover;
    }
  }
  // 0. A point of the world about to be replaced, so that a restore of the
  //    wrong point can itself be undone. Without it nothing is touched.
  if (const RestoreResult kept = MakeSafetyPoint(request, report);
      kept != RestoreResult::kRestored) {
    return kept;
  }
  MakeDirectoryChain(ParentOf(live));
  auto cancelled = [&] { return request.cancel && request.cancel->load(); };
  auto fail = [&](RestoreResult result) {
    RemoveDirectoryTree(incoming);
    return result;
  };

  // 1. The point's copy beside the live save; every file a new file (never
  //    a second name of a point's file).
  if (!folder_platform::MakeDirectory(incoming)) return RestoreResult::kCopyFailed;
  if (!WriteMarker(incoming, name, false)) return fail(RestoreResult::kCopyFailed);
  const std::string pointCopy = JoinPath(PointDir(name), kBackupCopyFolder);
  const std::string pointSettings = JoinPath(pointCopy, kWorldSettingsRel);
  CopyList list;
  const std::string from = JoinPath(pointCopy, kSaveGamesFolder);
  if (!list.Add(from, "", 0)) return fail(RestoreResult::kCopyFailed);
  const bool withSettings =
      request.withWorldSettings && folder_platform::KindOf(pointSettings) == EntryKind::kFile;
  PointProgress progress;
  progress.restoring = true;
  progress.filesTotal = list.files + (withSettings ? 1 : 0);
  progress.bytesTotal = list.bytes + (withSettings ? folder_platform::StampOf(pointSettings).size : 0);
  auto tell = [&] {
    if (request.progress) request.progress(progress);
  };
  tell();
  auto copyFile = [&](const std::string& source, const std::string& target, uint64_t size) {
    const uint64_t before = progress.bytesDone;
    const CopyOutcome outcome = files_->CopyOneFile(source, target, [&](uint64_t done) {
      progress.bytesDone = before + std::min(done, size);
      tell();
      return !cancelled();
    });
    if (outcome != CopyOutcome::kCopied) return outcome;
    ++progress.filesDone;
    progress.bytesDone = before + size;
    tell();
    return outcome;
  };
  const std::string to = JoinPath(incoming, kSaveGamesFolder);
  if (!folder_platform::MakeDirectory(to)) return fail(RestoreResult::kCopyFailed);
  for (const CopyList::Entry& entry : list.entries) {
    if (cancelled()) return fail(RestoreResult::kCancelled);
    if (entry.folder) {
      if (!folder_platform::MakeDirectory(JoinPath(to, entry.rel))) {
        return fail(RestoreResult::kCopyFailed);
      }
      continue;
    }
    switch (copyFile(JoinPath(from, entry.rel), JoinPath(to, entry.rel), entry.size)) {
      case CopyOutcome::kCopied: break;
      case CopyOutcome::kCancelled: return fail(RestoreResult::kCancelled);
      default: return fail(RestoreResult::kCopyFailed);
    }
  }
  if (withSettings) {
    const std::string target = JoinPath(incoming, kWorldSettingsRel);
    MakeParent(target);
    const CopyOutcome outcome =
        copyFile(pointSettings, target, folder_platform::StampOf(pointSettings).size);
    if (outcome == CopyOutcome::kCancelled) return fail(RestoreResult::kCancelled);
    if (outcome != CopyOutcome::kCopied) return fail(RestoreResult::kCopyFailed);
  }
  if (cancelled()) return fail(RestoreResult::kCancelled);
  // The copy is whole (each file written through to the disk by the copy):
  // from here on an interruption is finished, not undone.
  if (!WriteMarker(incoming, name, true)) return fail(RestoreResult::kCopyFailed);

  // 2. The swap, item by item: the settings file first, the worlds last, so
  //    that a failure of the worlds can put the settings back.
  MakeDirectoryChain(live);
  if (!folder_platform::MakeDirectory(replaced)) return fail(RestoreResult::kSwapFailed);
  struct Item {
    std::string rel;
    bool movedAside = false, movedIn = false;
  };
  std::vector<Item> items;
  if (withSettings) items.push_back({kWorldSettingsRel});
  items.push_back({kSaveGamesFolder});
  // Puts an item back as it was before the swap; false when the live
  // item stays aside.
  auto undo = [&](Item& item) {
    const std::string L = JoinPath(live, item.rel), R = JoinPath(incoming, item.rel),
                      P = JoinPath(replaced, item.rel);
    if (item.movedIn && !RenameWithRetry(L, R)) return false;
    return !item.movedAside || RenameWithRetry(P, L);
  };
  for (size_t i = 0; i < items.size(); ++i) {
    Item& item = items[i];
    const std::string L = JoinPath(live, item.rel), R = JoinPath(incoming, item.rel),
                      P = JoinPath(replaced, item.rel);
    if (Exists(L)) {
      MakeParent(P);
      item.movedAside = RenameWithRetry(L, P);
    }
    if (Exists(L) && !item.movedAside) {
      // Nothing of this item changed; the ones before are put back.
    } else {
      MakeParent(L);
      item.movedIn = RenameWithRetry(R, L);
      if (item.movedIn) continue;
    }
    bool whole = true;
    for (size_t j = i + 1; j-- > 0;) whole = undo(items[j]) && whole;
    if (!whole) {
      // The live save's own item could not take its name back: it is whole
      // where it was moved, and stays there for the user, or the next
      // start, to put back. The incoming copy is no longer to be swapped
      // in: the user was told the restore failed.
      report->liveSaveAt = JoinPath(replaced, item.rel);
      WriteMarker(incoming, name, false);
      if (log_) log_("还原失败: 现行存档的内容未能放回原处, 现保存在 " + report->liveSaveAt);
      return RestoreResult::kSaveMovedAside;
    }
    RemoveDirectoryTree(replaced);
    return fail(RestoreResult::kSwapFailed);
  }
  report->settingsRestored = withSettings;
  if (request.withModSettings) report->modSettingsRestored = RestoreModSettings(name);

  // 3-4. The old worlds' game backups, then the clean-up.
  bool keep = false;
  for (const std::string& rel : GameBackupFolders(replaced)) {
    const std::string target = JoinPath(live, rel);
    if (Exists(target)) continue;  // the point brought its own
    MakeParent(target);
    if (!RenameWithRetry(JoinPath(replaced, rel), target) &&
        !CopyFolderTree(JoinPath(replaced, rel), target)) {
      keep = true;
    }
  }
  // The replaced save goes before the incoming folder (now only its
  // marker): an interruption between the two leaves a complete marker
  // without a replaced save, which the next start simply removes.
  if (keep || !RemoveDirectoryTree(replaced)) {
    report->keptAside = replaced;
    if (log_) log_("还原后未能完整删除被替换的存档, 现保存在 " + replaced);
  }
  RemoveDirectoryTree(incoming);
  return RestoreResult::kRestored;
}

RestoreResult BackupStore::MakeSafetyPoint(const RestoreRequest& request, RestoreReport* report) {
  PointRequest safety;
  safety.kind = PointKind::kBeforeRestore;
  safety.cancel = request.cancel;
  // Told as the restore's own first step.
  safety.progress = [&request](const PointProgress& p) {
    if (!request.progress) return;
    PointProgress step = p;
    step.restoring = true;
    step.beforeRestore = true;
    request.progress(step);
  };
  PointReport made;
  const CreateResult result = MakePoint(safety, &made);
  switch (result) {
    case CreateResult::kCreated:
      report->safetyPoint = made.name;
      if (std::optional<BackupPoint> point = ReadPoint(made.name)) {
        report->safetyPointTime = point->time;
      }
      if (log_) log_("还原前已为现行存档创建备份点 " + made.name + " (" + report->safetyPointTime + ")");
      return RestoreResult::kRestored;
    case CreateResult::kNoLiveSave:
      // No save directory at all (a fresh install): there is no world to keep.
      return RestoreResult::kRestored;
    case CreateResult::kCancelled:
      return RestoreResult::kCancelled;
    default:
      report->safetyResult = result;
      report->safetyReport = made;
      if (log_) log_("还原前未能为现行存档创建备份点, 没有还原:" + backup_text::CreateFailed(result, made));
      return RestoreResult::kNoSafetyPoint;
  }
}

bool BackupStore::ModSettingsDiffer(const std::string& name) const {
  if (!IsPointName(name) || paths_.modSettingsFile.empty()) return false;
  std::string point, live;
  if (!ReadWholeFile(JoinPath(PointDir(name), kPointModSettingsRel), &point, 1 << 20)) return false;
  return ReadFileIfThere(paths_.modSettingsFile, &live, 1 << 20) != FileRead::kRead || live != point;
}

// Written over the live file in one step (temp file, flush, replace); the
// file it replaces is kept beside it, for a host who wants a mod back.
bool BackupStore::RestoreModSettings(const std::string& name) {
  std::string point, live;
  if (!ReadWholeFile(JoinPath(PointDir(name), kPointModSettingsRel), &point, 1 << 20)) return false;
  const FileRead before = ReadFileIfThere(paths_.modSettingsFile, &live, 1 << 20);
  if (before == FileRead::kRead && live == point) return true;
  if (before == FileRead::kRead) WriteFileAtomically(paths_.modSettingsFile + ".before-restore", live);
  CreateDirectoryChain(ParentOf(paths_.modSettingsFile));
  const bool written = WriteFileAtomically(paths_.modSettingsFile, point);
  if (log_) {
    log_(written ? "已还原备份点 " + name + " 的模组设置 " + paths_.modSettingsFile
                 : "未能还原模组设置 " + paths_.modSettingsFile + " (文件被占用或无法写入)");
  }
  return written;
}

std::vector<std::string> BackupStore::RecoverInterruptedRestore() {
  Guard guard(busy_);
  if (!guard.owns()) return {};
  return RecoverRestore();
}

std::vector<std::string> BackupStore::RecoverRestore() {
  std::vector<std::string> lines;
  auto note = [&](const std::string& line) {
    lines.push_back(line);
    if (log_) log_(line);
  };
  const std::string live = paths_.liveSaveDir;
  const std::string liveName = NameOf(live);
  if (liveName.empty()) return lines;
  const std::string parent = ParentOf(live);
  std::vector<std::string> incomings, replaceds, stuck, finished;
  for (const std::string& name : ListSubfolderNames(parent)) {
    if (IsNameBeside(name, liveName, kRestoringSuffix)) incomings.push_back(JoinPath(parent, name));
    if (IsNameBeside(name, liveName, kReplacedSuffix)) replaceds.push_back(JoinPath(parent, name));
  }
  // Moves what `from` holds of the game's backups and the live save lacks
  // into the live save; false when something stays only in `from`.
  auto carry = [&](const std::string& from) {
    bool whole = true;
    for (const std::string& rel : GameBackupFolders(from)) {
      const std::string target = JoinPath(live, rel);
      if (Exists(target)) continue;
      MakeParent(target);
      if (!RenameWithRetry(JoinPath(from, rel), target) &&
          !CopyFolderTree(JoinPath(from, rel), target)) {
        whole = false;
      }
    }
    return whole;
  };
  auto removeOrKeep = [&](const std::string& path, bool whole, const std::string& what) {
    if (whole && RemoveDirectoryTree(path)) {
      note(what + ", 已删除 " + path);
    } else {
      note(what + ", 但其中仍有现行存档所没有的内容, 保留 " + path);
    }
  };

  for (const std::string& incoming : incomings) {
    const IniDocument marker = IniDocument::Load(JoinPath(incoming, kRestoreReadyFile));
    const std::string complete = marker.Get(kRestoreSection, kCompleteKey, "");
    const std::string point = marker.Get(kRestoreSection, kPointKey, "");
    const std::string replaced = live + kReplacedSuffix;
    if (complete == "0") {
      // Interrupted during its copy: nothing of the live save was touched,
      // and the point still holds all of it.
      removeOrKeep(incoming, true, "上次还原 (备份点 " + point + ") 在复制期间中断, 现行存档未改动");
      continue;
    }
    if (complete == "1" && NameOf(incoming) == liveName + kRestoringSuffix) {
      if (!IsDirectory(replaced)) {
        removeOrKeep(incoming, true,
                     "上次还原 (备份点 " + point + ") 在替换存档之前中断, 已撤销, 现行存档未改动");
        continue;
      }
      // The swap had begun: it is finished with the complete copy.
      bool whole = true;
      MakeDirectoryChain(live);
      for (const char* rel : {kWorldSettingsRel, kSaveGamesFolder}) {
        const std::string L = JoinPath(live, rel), R = JoinPath(incoming, rel),
                          P = JoinPath(replaced, rel);
        if (!Exists(R)) continue;  // moved in already, or not part of this restore
        if (Exists(L)) {
          if (Exists(P)) {
            whole = false;
            continue;
          }
          MakeParent(P);
          if (!RenameWithRetry(L, P)) {
            whole = false;
            continue;
          }
        }
        MakeParent(L);
        if (!RenameWithRetry(R, L)) whole = false;
      }
      if (!whole) {
        note("上次还原 (备份点 " + point + ") 被中断, 未能完成, 请检查 " + incoming + " 与 " +
             replaced);
        stuck.push_back(replaced);
        continue;
      }
      note("上次还原 (备份点 " + point + ") 在替换存档期间中断, 已完成还原");
      finished.push_back(replaced);
      RemoveDirectoryTree(incoming);
      continue;  // the replaced folder is dealt with below
    }
    // No marker: an older version's incoming copy. Where the live save is
    // gone, the save it replaced goes back; whatever the copy holds of the
    // game's backups that the live save lacks goes into it.
    if (!Exists(live)) {
      for (const std::string& aside : replaceds) {
        if (Exists(aside) && RenameWithRetry(aside, live)) {
          note("上次还原被中断, 原存档已从 " + aside + " 放回");
          break;
        }
      }
    }
    if (!Exists(live)) {
      if (RenameWithRetry(incoming, live)) {
        note("上次还原被中断, 已将完整复制的存档 " + incoming + " 放回原处");
      } else {
        note("上次还原被中断, 未能放回存档, 请检查 " + incoming);
      }
      continue;
    }
    removeOrKeep(incoming, carry(incoming), "上次还原被中断, 其中的游戏自带备份已放回现行存档");
  }

  for (const std::string& replaced : replaceds) {
    if (!Exists(replaced) || std::find(stuck.begin(), stuck.end(), replaced) != stuck.end()) {
      continue;
    }
    if (!Exists(live)) {
      if (RenameWithRetry(replaced, live)) {
        note("上次还原被中断, 原存档已从 " + replaced + " 放回");
      } else {
        note("上次还原被中断, 原存档现保存在 " + replaced + ", 未能放回原处");
      }
      continue;
    }
    const std::string worlds = JoinPath(replaced, kSaveGamesFolder);
    if (Exists(worlds) && !Exists(JoinPath(live, kSaveGamesFolder))) {
      if (RenameWithRetry(worlds, JoinPath(live, kSaveGamesFolder))) {
        note("上次还原被中断, 原存档的世界已从 " + replaced + " 放回");
      } else {
        note("上次还原被中断, 原存档的世界现保存在 " + replaced + ", 未能放回原处");
        continue;
      }
    }
    const bool whole = carry(replaced);
    if (std::find(finished.begin(), finished.end(), replaced) != finished.end()) {
      removeOrKeep(replaced, whole, "上次还原替换下的存档已处理完毕");
    } else if (whole && HoldsNoFiles(replaced) && RemoveDirectoryTree(replaced)) {
      note("上次还原替换下的存档已全部放回, 已删除空文件夹 " + replaced);
    } else {
      // Not known to be the remains of a finished restore: the only copy of
      // an earlier save, perhaps. It stays (and a restore waits) until the
      // user has looked at it.
      note("保留上次还原替换下的存档 " + replaced + ", 确认不再需要后可自行删除");
    }
  }
  return lines;
}

}  // namespace korvane
