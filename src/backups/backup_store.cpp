#include "backups/backup_store.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "backups/backup_paths.h"
#include "backups/backup_store_guard.h"
#include "backups/backup_time.h"
#include "backups/folder_tree.h"
#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/ini.h"
#include "common/text.h"

namespace korvane {
namespace {

using folder_platform::CopyOutcome;
using folder_platform::EntryKind;
using folder_platform::FileStamp;

// Deeper than any real save tree; a walk that gets this deep is following
// a link loop.
constexpr int kMaxDepth = 128;
constexpr int kChangedFilePauseMs = 100;

using backup_paths::Exists;
using backup_paths::IsDirectory;
using backup_paths::NameOf;

bool IsDigits(const std::string& text, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// "<base><suffix>" or "<base><suffix>-<n>", n from 2: the names
// FreePathBeside gives.
bool IsNameBeside(const std::string& name, const std::string& base, const std::string& suffix) {
  const std::string head = base + suffix;
  if (name.compare(0, head.size(), head) != 0) return false;
  if (name.size() == head.size()) return true;
  return name[head.size()] == '-' && name.size() > head.size() + 1 &&
         name[head.size() + 1] != '0' && IsDigits(name, head.size() + 1, name.size());
}

// A point name as MakeBackupStamp makes it: ten digits, with "-<n>" (n from
// 2) when the stamp was taken already.
bool IsStampName(const std::string& name) {
  if (name.size() < 10 || !IsDigits(name, 0, 10)) return false;
  return IsNameBeside(name, name.substr(0, 10), "");
}

// The wall clock's distance from UTC now, in seconds (UTC+8 gives 28800).
int64_t ZoneOffset(const LocalTime& local, int64_t utc) {
  return WallClockSeconds(local) - utc;
}

bool ReadInt64(const std::string& text, int64_t* value) {
  if (text.empty()) return false;
  size_t at = text[0] == '-' ? 1 : 0;
  if (!IsDigits(text, at, text.size()) || text.size() - at > 18) return false;
  int64_t n = 0;
  for (; at < text.size(); ++at) n = n * 10 + (text[at] - '0');
  *value = text[0] == '-' ? -n : n;
  return true;
}

// The paths of the files below `folder`, links not followed.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  VisitTree(folder, [&](const std::string& path, EntryKind kind) {
    if (kind == EntryKind::kFile) files.push_back(path);
    return true;
  });
  return files;
}

using IdKey = std::pair<uint64_t, uint64_t>;

}  // namespace

// What a point will hold: its folders and files relative to the live save,
// and for each file the file of the newest point it can share.
struct BackupStore::Plan {
  struct Entry {
    std::string rel;
    bool folder = false;
    FileStamp stamp;       // the live file as planned
    std::string linkFrom;  // the newest point's file with the same stamp
  };
  std::vector<Entry> entries;
  uint64_t filesTotal = 0, bytesTotal = 0, bytesToWrite = 0;
  bool nearLinkLimit = false;  // a file to share has kLinkLimit names already
  // The point's cancel flag: the walk of a large save ends at the next entry.
  const std::atomic<bool>* cancel = nullptr;
  bool Cancelled() const { return cancel && cancel->load(); }
};

namespace backup_text {

std::string CreateFailed(CreateResult result, const PointReport& report) {
  auto mb = [](uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20); };
  switch (result) {
    case CreateResult::kNoLiveSave:
      return kNoLiveSave;
    case CreateResult::kCopyFailed:
    case CreateResult::kStoreFailed:
      return kCreateFailed;
    case CreateResult::kNoRoom:
      return " 创建备份失败: 备份目录所在磁盘空间不足 (需写入约 " + mb(report.bytesToWrite) +
             " MB 并保留 " + mb(report.margin) + " MB 余量, 可用 " + mb(report.bytesFree) +
             " MB), 没有生成备份点 ";
    case CreateResult::kFilesChanging:
      return " 创建备份失败: 存档文件在复制期间一直在变化 (" + report.changingFile +
             "), 没有生成备份点 ";
    case CreateResult::kCancelled:
      return kCancelled;
    case CreateResult::kBusy:
      return kBusy;
    case CreateResult::kCreated:
      break;
  }
  return std::string();
}

}  // namespace backup_text

BackupPaths MakeBackupPaths(const AppPaths& paths) {
  BackupPaths b;
  b.backupRoot = paths.runDir + kPathSep + kBackupStoreFolder + kPathSep;
  b.liveSaveDir = paths.serverDir + "Pal" + kPathSep + "Saved";
  b.modSettingsFile = JoinPath(paths.serverDir, "Mods\\PalModSettings.ini");
  return b;
}

BackupStore::BackupStore(BackupPaths paths, BackupClock clock)
    : paths_(std::move(paths)), clock_(std::move(clock)) {}

std::string BackupStore::MakeBackupStamp() const {
  return korvane::MakeBackupStamp(clock_.now(), clock_.milliseconds ? clock_.milliseconds() : 0);
}

int64_t BackupStore::UtcNow() const {
  if (clock_.utcSeconds) return clock_.utcSeconds();
  return WallClockSeconds(clock_.now()) - 8 * 3600;
}

bool BackupStore::IsPointName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

std::string BackupStore::PointDir(const std::string& name) const {
  return JoinPath(paths_.backupRoot, name);
}

std::string BackupStore::FreePathBeside(const std::string& base, const std::string& suffix) {
  std::string path = base + suffix;
  for (int n = 2; Exists(path); ++n) path = base + suffix + "-" + std::to_string(n);
  return path;
}

bool BackupStore::RenameWithRetry(const std::string& from, const std::string& to) {
  for (int attempt = 1;; ++attempt) {
    if (files_->RenameFolder(from, to)) return true;
    if (attempt == kRenameTries) return false;
    files_->Pause(kRenamePauseMs);
  }
}

bool BackupStore::MoveAside(const std::string& path, std::string* aside) {
  aside->clear();
  if (!Exists(path)) return true;
  *aside = FreePathBeside(path, ".replaced");
  return RenameWithRetry(path, *aside);
}

bool BackupStore::RoomFor(uint64_t bytes, PointReport* report) {
  report->bytesToWrite = bytes;
  report->margin = margin_;
  report->bytesFree = files_->FreeBytes(paths_.backupRoot);
  return report->bytesFree >= bytes && report->bytesFree - bytes >= margin_;
}

bool BackupStore::FullCopyDue(const std::vector<BackupPoint>& byCreation, int64_t nowUtc) const {
  if (settings_.fullCopyHours <= 0) return false;
  for (auto it = byCreation.rbegin(); it != byCreation.rend(); ++it) {
    // A point made while the clock ran ahead was made some time before
    // now, how long before nobody can tell.
    if (!it->fullCopy || !it->createdUtc || it->madeAhead) continue;
    // A clock behind the last full copy cannot tell how long ago it was:
    // one copy too many costs only room.
    const int64_t age = nowUtc - *it->createdUtc;
    return age < 0 || age >= int64_t{settings_.fullCopyHours} * 3600;
  }
  return true;
}

std::vector<BackupPoint> BackupStore::PointsByCreation() const {
  const int64_t now = UtcNow();
  return PointsByCreation(ZoneOffset(clock_.now(), now), now);
}

std::vector<BackupPoint> BackupStore::PointsByCreation(int64_t zoneOffset, int64_t nowUtc,
                                                       const std::string& justMade) const {
  std::vector<BackupPoint> points = ListBackupPoints();  // in name order
  for (BackupPoint& p : points) {
    LocalTime made;
    if (!p.createdUtc && ParseBackupTime(p.time, &made)) {
      p.createdUtc = WallClockSeconds(made) - zoneOffset;
    }
  }
  // Stable: points of the same time stay in name order. A point whose time
  // cannot be read at all counts as the oldest.
  std::stable_sort(points.begin(), points.end(), [](const BackupPoint& a, const BackupPoint& b) {
    const int64_t x = a.createdUtc.value_or(INT64_MIN), y = b.createdUtc.value_or(INT64_MIN);
    return x < y;
  });
  // Points whose record is later than the clock: either they were made
  // while the clock ran ahead (set forward by mistake) and the clock is
  // right again, or the clock is wrong now (set back: an RTC reset, a VM
  // revert). The clock is known good again when it reads a time after the
  // last point made before them, and they began more than a day after
  // that point: the clock had jumped forward when they were made and has
  // come back to where the record left off. A clock set back lands among
  // points made at the usual pace, or before every point, and is not
  // trusted. A point just made on the clock as it reads now cannot vouch
  // for it. (Trusting a clock that is in fact behind can only make points
  // look younger than they are, never older.)
  size_t ahead = points.size();
  while (ahead > 0 && points[ahead - 1].createdUtc && *points[ahead - 1].createdUtc > nowUtc) {
    --ahead;
  }
  if (ahead == points.size()) return points;
  for (size_t i = ahead; i-- > 0;) {
    if (points[i].name == justMade) continue;
    if (!points[i].createdUtc) break;
    if (*points[ahead].createdUtc - *points[i].createdUtc > kClockJumpSeconds) {
      // Known good: they count as made now, in the order they were made.
      for (size_t j = ahead; j < points.size(); ++j) {
        points[j].createdUtc = nowUtc;
        points[j].madeAhead = true;
      }
    }
    break;
  }
  return points;
}

bool BackupStore::Busy() const {
  return busy_.load();
}

CreateResult BackupStore::CreateBackupPoint(std::string* createdName) {
  PointReport report;
  const CreateResult result = CreateBackupPoint(PointRequest{}, &report);
  if (createdName && result == CreateResult::kCreated) *createdName = report.name;
  return result;
}

CreateResult BackupStore::CreateBackupPoint(const PointRequest& request, PointReport* report) {
  Guard guard(busy_);
  if (!guard.owns()) return CreateResult::kBusy;
  PointReport local;
  if (!report) report = &local;
  *report = PointReport{};
  const CreateResult result = MakePoint(request, report);
  // Retention runs only once the new periodic point is complete, and
  // still under the guard: no copy runs while points are removed.
  if (result == CreateResult::kCreated && request.kind == PointKind::kAuto) {
    report->removed = Prune(report->name);
  }
  // A periodic point shows no box: its failure goes to the log, as one.
  if (result != CreateResult::kCreated && request.kind == PointKind::kAuto) {
    const std::string line = "定时备份:" + backup_text::CreateFailed(result, *report);
    if (failureLog_) {
      failureLog_(line);
    } else if (log_) {
      log_(line);
    }
  }
  return result;
}

CreateResult BackupStore::MakePoint(const PointRequest& request, PointReport* report) {
  // Before a restore the server has been stopped: there is nothing to ask.
  if (beforeCopy_ && request.kind != PointKind::kBeforeRestore) beforeCopy_(request.cancel);
  const LocalTime started = clock_.now();
  const int64_t startedUtc = UtcNow();
  const std::string stamp =
      korvane::MakeBackupStamp(started, clock_.milliseconds ? clock_.milliseconds() : 0);
  const std::string live = paths_.liveSaveDir;
  if (!IsDirectory(live)) return CreateResult::kNoLiveSave;
  MakeDirectoryChain(paths_.backupRoot);
  // A name in use (a point made in the same second, or before the clock
  // was set back, or a folder of the user's) is never taken over.
  std::string pointDir = FreePathBeside(PointDir(stamp), "");

  // 1. What the point will hold, following links inside the save so the
  //    point holds real files. A pipe, a dangling link or a link loop
  //    cannot be part of a complete copy.
  Plan plan;
  std::string base;  // the newest complete point's copy, whose files can be shared
  const std::vector<BackupPoint> points =
      PointsByCreation(ZoneOffset(started, startedUtc), startedUtc);
  for (auto it = points.rbegin(); it != points.rend(); ++it) {
    if (!HasBackupCopy(it->name)) continue;
    base = JoinPath(PointDir(it->name), kBackupCopyFolder);
    break;
  }
  struct Walk {
    static bool Run(BackupStore& store, const std::string& live, const std::string& base,
                    const std::string& rel, int depth, Plan* plan) {
      if (depth > kMaxDepth) return false;
      std::vector<std::string> names;
      if (!folder_platform::EntryNames(rel.empty() ? live : JoinPath(live, rel), &names,
                                       [&] { return !plan->Cancelled(); })) {
        return false;
      }
      for (const std::string& name : names) {
        if (plan->Cancelled()) return false;
        const std::string childRel = rel.empty() ? name : JoinPath(rel, name);
        const std::string from = JoinPath(live, childRel);
        const EntryKind kind = folder_platform::KindFollowingLinks(from);
        if (kind == EntryKind::kDirectory) {
          // The game's own rolling backups: SaveGames\<n>\<world>\backup.
          if (store.settings_.skipGameBackups && depth == 3 &&
              EqualsIgnoringAsciiCase(name, kGameBackupFolder) &&
              EqualsIgnoringAsciiCase(rel.substr(0, rel.find_first_of("/\\")), "SaveGames")) {
            continue;
          }
          plan->entries.push_back({childRel, true, {}, {}});
          if (!Run(store, live, base, childRel, depth + 1, plan)) return false;
        } else if (kind == EntryKind::kFile) {
          Plan::Entry entry{childRel, false, store.files_->Stamp(from), {}};
          if (!entry.stamp.exists) continue;  // gone since it was listed
          if (!base.empty() && store.files_->Stamp(JoinPath(base, childRel)) == entry.stamp) {
            entry.linkFrom = JoinPath(base, childRel);
            if (store.files_->LinkCount(entry.linkFrom) >= kLinkLimit) plan->nearLinkLimit = true;
          } else {
            plan->bytesToWrite += entry.stamp.size;
          }
          ++plan->filesTotal;
          plan->bytesTotal += entry.stamp.size;
          plan->entries.push_back(std::move(entry));
        } else {
          return false;
        }
      }
      return true;
    }
  };
  plan.cancel = request.cancel;
  if (!Walk::Run(*this, live, base, "", 0, &plan)) {
    return plan.Cancelled() ? CreateResult::kCancelled : CreateResult::kCopyFailed;
  }

  // 2. A point that shares nothing: a file spoilt on the disk after it was
  //    copied (a power cut before the cache reached it, a bad sector) is
  //    then no longer handed on by links from point to point for good, and
  //    no file gets near the limit of names a file may have.
  const bool fullDue = plan.nearLinkLimit || FullCopyDue(points, startedUtc);
  if (fullDue && RoomFor(plan.bytesTotal, report)) {
    for (Plan::Entry& entry : plan.entries) entry.linkFrom.clear();
    plan.bytesToWrite = plan.bytesTotal;
    report->fullCopy = true;
  }

  // 3. Room for what will really be written, before anything is.
  if (!RoomFor(plan.bytesToWrite, report)) return CreateResult::kNoRoom;
  if (fullDue && !report->fullCopy && log_) {
    log_("磁盘空间不足以完整复制全部存档文件, 本次备份仍与上一个备份点共用未变的文件");
  }

  // 4. The copy is made in a folder of its own that no listing takes for a
  //    point (it has no info file until the copy is complete), and moved
  //    into place in one step.
  const std::string staging = FreePathBeside(pointDir, ".partial");
  if (!folder_platform::MakeDirectory(staging)) return CreateResult::kStoreFailed;
  const CreateResult copied = CopyPlanned(plan, JoinPath(staging, kBackupCopyFolder), request,
                                          report);
  if (copied != CreateResult::kCreated) {
    RemoveDirectoryTree(staging);
    return copied;
  }
  // Which mods were on, beside the save: a small file, and a point of the
  // save is worth more than it, so a copy that fails is logged, not fatal.
  if (!paths_.modSettingsFile.empty() &&
      folder_platform::KindOf(paths_.modSettingsFile) == EntryKind::kFile) {
    const std::string to = JoinPath(staging, kPointModSettingsRel);
    CreateDirectoryChain(JoinPath(staging, kPointModsFolder));
    if (files_->CopyOneFile(paths_.modSettingsFile, to, [](uint64_t) { return true; }) !=
            CopyOutcome::kCopied &&
        log_) {
      log_("备份点未能包含模组设置 " + paths_.modSettingsFile);
    }
  }
  // Every copied file is on the disk (the copy flushes each one) before
  // the info file that makes the point count is written; the info file is
  // flushed before it takes its name, and that before the folder's rename.
  IniDocument info;
  info.Set(kBackupInfoSection, kBackupInfoKey, FormatBackupTime(clock_.now()));
  if (request.kind == PointKind::kAuto) info.Set(kBackupInfoSection, kBackupKindKey, kBackupKindAuto);
  if (request.kind == PointKind::kBeforeRestore) {
    info.Set(kBackupInfoSection, kBackupKindKey, kBackupKindBeforeRestore);
  }
  info.Set(kBackupInfoSection, kBackupCreatedKey, std::to_string(UtcNow()));
  if (report->filesLinked == 0) info.Set(kBackupInfoSection, kBackupFullCopyKey, "1");
  if (!request.serverRun.empty()) {
    info.Set(kBackupInfoSection, kBackupServerRunKey, request.serverRun);
  }
  if (!info.Save(JoinPath(staging, kBackupInfoFile))) {
    RemoveDirectoryTree(staging);
    return CreateResult::kStoreFailed;
  }

  // 5. Into place under a name nobody holds; another copy of the program
  //    may have taken the one chosen at the start.
  if (Exists(pointDir)) pointDir = FreePathBeside(PointDir(stamp), "");
  if (!RenameWithRetry(staging, pointDir)) {
    RemoveDirectoryTree(staging);
    return CreateResult::kStoreFailed;
  }
  report->name = NameOf(pointDir);
  return CreateResult::kCreated;
}

CreateResult BackupStore::CopyPlanned(const Plan& plan, const std::string& target,
                                      const PointRequest& request, PointReport* report) {
  if (!folder_platform::MakeDirectory(target)) return CreateResult::kStoreFailed;
  PointProgress progress;
  progress.filesTotal = plan.filesTotal;
  progress.bytesTotal = plan.bytesTotal;
  auto cancelled = [&] { return request.cancel && request.cancel->load(); };
  auto tell = [&] {
    if (request.progress) request.progress(progress);
  };
  tell();
  uint64_t plannedLeft = plan.bytesToWrite;  // planned copies not made yet
  for (const Plan::Entry& entry : plan.entries) {
    if (cancelled()) return CreateResult::kCancelled;
    const std::string from = JoinPath(paths_.liveSaveDir, entry.rel);
    const std::string to = JoinPath(target, entry.rel);
    if (entry.folder) {
      if (!folder_platform::MakeDirectory(to)) return CreateResult::kCopyFailed;
      continue;
    }
    // An unchanged file becomes a second name of the newest point's file.
    // The live file is looked at again: it may have changed since the plan.
    if (!entry.linkFrom.empty() && files_->Stamp(from) == entry.stamp &&
        files_->HardLink(entry.linkFrom, to)) {
      ++report->filesLinked;
      ++progress.filesDone;
      progress.bytesDone += entry.stamp.size;
      tell();
      continue;
    }
    if (!entry.linkFrom.empty()) {
      // The file was to be shared and must be copied after all (a disk
      // without links, a file at its limit of names, a file changed since
      // the plan): room for it was never counted.
      if (!RoomFor(plannedLeft + entry.stamp.size, report)) return CreateResult::kNoRoom;
    } else {
      plannedLeft -= std::min(plannedLeft, entry.stamp.size);
    }
    // A copy; a file that changed while it was read is copied again.
    const uint64_t doneBefore = progress.bytesDone;
    bool settled = false, gone = false;
    for (int attempt = 1; attempt <= kCopyTries && !settled && !gone; ++attempt) {
      const FileStamp before = files_->Stamp(from);
      if (!before.exists) {
        gone = true;
        break;
      }
      const CopyOutcome outcome = files_->CopyOneFile(from, to, [&](uint64_t done) {
        progress.bytesDone = doneBefore + std::min(done, entry.stamp.size);
        tell();
        return !cancelled();
      });
      switch (outcome) {
        case CopyOutcome::kCancelled:
          return CreateResult::kCancelled;
        case CopyOutcome::kFailed:
          return CreateResult::kCopyFailed;
        case CopyOutcome::kSourceGone:
          gone = true;
          break;
        case CopyOutcome::kCopied:
          settled = files_->Stamp(from) == before;
          if (!settled && attempt < kCopyTries) files_->Pause(kChangedFilePauseMs);
          break;
      }
    }
    // A file the server removed between the plan and its copy (a temporary
    // file of its save) is simply not part of the point.
    if (gone) {
      folder_platform::RemoveEntry(to, false);
    } else if (!settled) {
      report->changingFile = entry.rel;
      return CreateResult::kFilesChanging;
    } else {
      ++report->filesCopied;
    }
    ++progress.filesDone;
    progress.bytesDone = doneBefore + entry.stamp.size;
    tell();
  }
  return CreateResult::kCreated;
}

std::vector<BackupPoint> BackupStore::ListBackupPoints(const std::function<void()>& pump) const {
  std::vector<BackupPoint> points;
  for (const std::string& name : ListPointFolders(pump)) {
    if (std::optional<BackupPoint> point = ReadPoint(name)) points.push_back(std::move(*point));
    if (pump) pump();
  }
  return points;
}

std::vector<std::string> BackupStore::ListPointFolders(const std::function<void()>& pump) const {
  return ListSubfolderNames(paths_.backupRoot, pump);
}

std::optional<BackupPoint> BackupStore::ReadPoint(const std::string& name) const {
  const IniDocument info = IniDocument::Load(JoinPath(PointDir(name), kBackupInfoFile));
  std::string time = info.Get(kBackupInfoSection, kBackupInfoKey, "");
  if (time.empty()) return std::nullopt;
  const std::string kind = TrimBlanks(info.Get(kBackupInfoSection, kBackupKindKey, ""));
  BackupPoint point{name, std::move(time),
                    EqualsIgnoringAsciiCase(kind, kBackupKindAuto) ? PointKind::kAuto
                    : EqualsIgnoringAsciiCase(kind, kBackupKindBeforeRestore)
                        ? PointKind::kBeforeRestore
                        : PointKind::kByHand};
  int64_t created = 0;
  if (ReadInt64(TrimBlanks(info.Get(kBackupInfoSection, kBackupCreatedKey, "")), &created)) {
    point.createdUtc = created;
  }
  point.fullCopy = TrimBlanks(info.Get(kBackupInfoSection, kBackupFullCopyKey, "")) == "1";
  point.serverRun = TrimBlanks(info.Get(kBackupInfoSection, kBackupServerRunKey, ""));
  return point;
}

bool BackupStore::HasBackupCopy(const std::string& name) const {
  return IsPointName(name) && IsDirectory(JoinPath(PointDir(name), kBackupCopyFolder));
}

bool BackupStore::DeleteBackupPoint(const std::string& name) {
  Guard guard(busy_);
  if (!guard.owns()) return false;
  return DeletePoint(name);
}

bool BackupStore::DeletePoint(const std::string& name) {
  if (!IsPointName(name)) return false;
  const std::string pointDir = PointDir(name);
  if (folder_platform::KindOf(pointDir) == EntryKind::kDirectory) {
    const std::string info = JoinPath(pointDir, kBackupInfoFile);
    switch (folder_platform::KindOf(info)) {
      case EntryKind::kMissing:
        break;
      case EntryKind::kLink:
        if (!folder_platform::RemoveLink(info)) return false;
        break;
      default:
        if (!folder_platform::RemoveEntry(info, false)) return false;
        break;
    }
  }
  return RemoveDirectoryTree(pointDir);
}

std::vector<std::string> BackupStore::PruneAutoPoints(const std::string& justMade) {
  Guard guard(busy_);
  if (!guard.owns()) return {};
  return Prune(justMade);
}

std::vector<std::string> BackupStore::Prune(const std::string& justMade) {
  const LocalTime local = clock_.now();
  const int64_t now = UtcNow();
  const std::vector<BackupPoint> points = PointsByCreation(ZoneOffset(local, now), now, justMade);
  if (points.empty()) return {};
  const std::string newest = points.back().name;
  std::optional<int64_t> last;  // the newest time on record before this point
  for (const BackupPoint& p : points) {
    if (p.name != justMade && p.createdUtc) last = std::max(last.value_or(INT64_MIN), *p.createdUtc);
  }
  // The age rule trusts the clock. One behind the newest point (set back,
  // an RTC reset, a VM revert) would make points look younger or older than
  // they are: the rule waits until the clock has passed the record again.
  const bool behind = last && now < *last;
  const bool byAge = settings_.keepDays > 0 && !behind;
  // Ages as the record counts them. A stretch of more than a day with no
  // point at all is a clock set forward or a server stopped that long. It
  // is left out until it is known to be real: the points on either side
  // were made in different runs of the server, so the server was stopped
  // and started again across it (a running server makes its periodic
  // points, and a clock that jumps while it runs stays within one run). A
  // clock set forward while the server runs thus never makes every point
  // look old, neither at the next point nor at any later one, and a server
  // run only at weekends still ages its points out. (A clock set forward
  // while the server was stopped cannot be told from time that passed.)
  std::vector<std::string> runBefore(points.size());  // the run at or before each point
  for (size_t i = 0; i < points.size(); ++i) {
    runBefore[i] = !points[i].serverRun.empty() ? points[i].serverRun
                   : i > 0                      ? runBefore[i - 1]
                                                : std::string();
  }
  std::vector<int64_t> ages(points.size(), 0);
  int64_t paused = 0, after = now;
  std::string runAfter;  // the run of the nearest point after the stretch looked at
  bool justMadeGapLeftOut = false;
  for (size_t i = points.size(); i-- > 0;) {
    if (!points[i].createdUtc) continue;
    const int64_t made = *points[i].createdUtc;
    const bool real = !runAfter.empty() && !runBefore[i].empty() && runAfter != runBefore[i];
    if (after - made > kClockJumpSeconds && !real) {
      paused += after - made;
      if (i + 1 < points.size() && points[i + 1].name == justMade) justMadeGapLeftOut = true;
    }
    ages[i] = now - made - paused;
    after = made;
    if (!points[i].serverRun.empty()) runAfter = points[i].serverRun;
  }
  if (settings_.keepDays > 0 && log_) {
    if (behind) {
      log_("系统时钟早于最新备份点的创建时间 (时钟可能被调回过), 暂不按保留天数删除定时备份点");
    } else if (justMadeGapLeftOut) {
      log_("距上一个备份点已超过一天 (服务端停止过或系统时钟被调快), 这段时间不计入定时备份点的保留天数");
    }
  }
  size_t autoCount = 0;
  for (const BackupPoint& p : points) autoCount += p.kind == PointKind::kAuto;
  const size_t keep = static_cast<size_t>(settings_.keepAutoPoints);
  size_t excess = settings_.keepAutoPoints > 0 && autoCount > keep ? autoCount - keep : 0;
  std::vector<std::string> removed;
  for (size_t i = 0; i < points.size(); ++i) {
    const BackupPoint& p = points[i];
    if (p.kind != PointKind::kAuto) continue;
    // The point just made stays whatever its time says, and so does the
    // newest on record; the count rule then takes the next oldest.
    if (p.name == newest || p.name == justMade || Pinned(p.name)) continue;
    bool expired = excess > 0;
    if (expired) --excess;
    if (!expired && byAge && p.createdUtc) {
      expired = ages[i] > int64_t{settings_.keepDays} * 86400;
    }
    if (!expired) continue;
    const bool gone = DeletePoint(p.name);
    if (log_) {
      log_(gone ? "已删除过期的定时备份点 " + p.name + " (" + p.time + ")"
                : "无法完整删除过期的定时备份点 " + p.name + " (" + p.time + ")");
    }
    if (gone) removed.push_back(p.name);
  }
  return removed;
}

std::vector<std::string> BackupStore::RemoveLeftovers() {
  Guard guard(busy_);
  if (!guard.owns()) return {};
  std::vector<std::string> removed;
  auto remove = [&](const std::string& path) {
    if (folder_platform::KindOf(path) != EntryKind::kDirectory) return;
    if (!RemoveDirectoryTree(path)) return;
    removed.push_back(path);
    if (log_) log_("已清除上次中断留下的文件夹 " + path);
  };
  for (const std::string& name : ListSubfolderNames(paths_.backupRoot)) {
    // A point a delete or retention could not remove completely (a file
    // held open by a virus scanner or a viewer): its info file went first,
    // so it is no longer listed and only this sweep can finish the job.
    // Only what a point holds is taken for one: an info-less folder with
    // anything else in it may be the user's.
    if (IsStampName(name) && !Exists(JoinPath(PointDir(name), kBackupInfoFile))) {
      std::vector<std::string> inside;
      const bool listed = folder_platform::EntryNames(PointDir(name), &inside);
      const bool pointOnly = std::all_of(inside.begin(), inside.end(), [](const std::string& n) {
        return n == kBackupCopyFolder || n == kPointModsFolder;
      });
      if (listed && pointOnly) {
        remove(PointDir(name));
      }
      continue;
    }
    const size_t dot = name.find('.');
    if (dot == std::string::npos) continue;
    const std::string stamp = name.substr(0, dot);
    if (IsStampName(stamp) && IsNameBeside(name, stamp, ".partial")) {
      remove(PointDir(name));
    }
  }
  // An interrupted restore is finished or undone, never simply removed.
  for (std::string& line : RecoverRestore()) removed.push_back(std::move(line));
  return removed;
}

uint64_t BackupStore::PointOwnBytes(const std::string& name) const {
  if (!IsPointName(name)) return 0;
  const std::vector<BackupPoint> points = ListBackupPoints();
  for (size_t i = 1; i < points.size(); ++i) {
    if (points[i].name == name) return PointOwnBytes(name, points[i - 1].name);
  }
  return PointOwnBytes(name, std::string());
}

uint64_t BackupStore::PointOwnBytes(const std::string& name, const std::string& before) const {
  if (!IsPointName(name)) return 0;
  std::set<IdKey> shared;
  if (IsPointName(before)) {
    for (const std::string& file : FilesBelow(PointDir(before))) {
      folder_platform::FileId id;
      if (folder_platform::IdOf(file, &id)) shared.insert({id.volume, id.index});
    }
  }
  uint64_t own = 0;
  for (const std::string& file : FilesBelow(PointDir(name))) {
    folder_platform::FileId id;
    if (folder_platform::IdOf(file, &id) && shared.count({id.volume, id.index})) continue;
    own += folder_platform::StampOf(file).size;
  }
  return own;
}

uint64_t BackupStore::StoreBytesOnDisk() const {
  std::set<IdKey> seen;
  uint64_t total = 0;
  for (const std::string& file : FilesBelow(paths_.backupRoot)) {
    folder_platform::FileId id;
    if (folder_platform::IdOf(file, &id) && !seen.insert({id.volume, id.index}).second) continue;
    total += folder_platform::StampOf(file).size;
  }
  return total;
}

}  // namespace korvane
