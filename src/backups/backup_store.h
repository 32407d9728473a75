// The backup store: complete copies of the server's save directory, called
// backup points, kept as time-stamped folders under the store directory,
// each holding "Saved" (the copy) and "BackUP_Info.Dat" (its time).
//
// A save is months of a community's play, so no operation here may lose it:
//  - a point becomes visible (gets its info file) only after its copy is
//    complete, and a failed copy leaves no listed point behind;
//  - a restore copies the point beside the live save directory first and
//    swaps it in only when that copy is complete; on any failure the live
//    save stays exactly as it was;
//  - removals never follow links out of the tree;
//  - nothing ever writes into a complete point: a new point's unchanged
//    files are second names (hard links) of the newest point's files, and
//    every copy makes a new file instead of writing over an existing name.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "backups/backup_files.h"
#include "backups/backup_settings.h"
#include "common/app_paths.h"
#include "common/helpers.h"

namespace korvane {

constexpr char kBackupStoreFolder[] = "PaLWorld_Saved_Backups";
constexpr char kBackupInfoFile[] = "BackUP_Info.Dat";
constexpr char kBackupCopyFolder[] = "Saved";
constexpr char kBackupInfoSection[] = "INFO";
constexpr char kBackupInfoKey[] = "Time";
constexpr char kBackupKindKey[] = "Kind";
constexpr char kBackupKindAuto[] = "Auto";
// The point of the live save a restore makes before it replaces the worlds.
// Older versions read any Kind but "Auto" as a point by hand, which they
// never remove either.
constexpr char kBackupKindBeforeRestore[] = "Before_Restore";
// When the point was made, in seconds since 1970-01-01 UTC: what orders
// points, whatever the wall clock and its zone did since.
constexpr char kBackupCreatedKey[] = "Created_UTC";
// "1" on a point that shares no file with an older one (every file copied).
constexpr char kBackupFullCopyKey[] = "Full_Copy";
// On a periodic point: which run of the server it was made in (the
// launcher's process id). Two points of different runs tell that the
// server was started again between them.
constexpr char kBackupServerRunKey[] = "Server_Run";
// The game's own rolling backups inside each world folder
// (SaveGames\0\<world>\backup).
constexpr char kGameBackupFolder[] = "backup";

struct BackupPaths {
  std::string backupRoot;   // runDir\PaLWorld_Saved_Backups\ (ends with a separator)
  std::string liveSaveDir;  // serverDir\Pal\Saved (no trailing separator)
  // serverDir\Mods\PalModSettings.ini: which official mods are on. A point
  // holds a copy (kPointModSettingsRel) when the file is there.
  std::string modSettingsFile;
};
BackupPaths MakeBackupPaths(const AppPaths& paths);

enum class PointKind {
  kByHand,  // make-now (and every point of older stores: no Kind key)
  kAuto,    // the periodic backup's; only these are ever removed by retention
  // Made by a restore of the world it replaced: kept like a point by hand
  // (never removed by retention), for a host who picked the wrong point.
  kBeforeRestore,
};

struct BackupPoint {
  std::string name;  // the point's folder name
  std::string time;  // its INFO/Time text
  PointKind kind = PointKind::kByHand;
  // Read from the info file; absent in points of older stores.
  std::optional<int64_t> createdUtc = std::nullopt;
  bool fullCopy = false;
  std::string serverRun = std::string();  // Server_Run, empty when not recorded
  // Made while the clock ran ahead: its record is later than a clock known
  // good again (see PointsByCreation), and it counts as made now.
  bool madeAhead = false;
  // The listing's identity of a point: its name, Time and kind.
  bool operator==(const BackupPoint& o) const {
    return name == o.name && time == o.time && kind == o.kind;
  }
};

enum class CreateResult {
  kCreated,
  kNoLiveSave,      // there is no save directory to copy
  kCopyFailed,      // the copy could not be completed; no point was left
  kStoreFailed,     // the store folder or the point could not be put in place
  kNoRoom,          // too little free space for what the point must write
  kFilesChanging,   // a file kept changing during every try of its copy
  kCancelled,       // the cancel flag was raised; nothing was left
  kBusy,            // another backup operation is running
};

enum class RestoreResult {
  kRestored,
  kInvalidPoint,    // no such point, no info file, or no "Saved\SaveGames" copy
  kCopyFailed,      // the point could not be copied beside the live save
  kSwapFailed,      // the live save could not be replaced; it stays where it was
  kSaveMovedAside,  // the live save was moved aside and could not be put back:
                    // it is whole, at the path the restore reports
  kBusy,            // another backup operation is running
  kLeftover,        // an interrupted restore could not be sorted out; its
                    // folder (reported) must be dealt with first
  kCancelled,       // the cancel flag was raised before the swap; nothing changed
  kNoSafetyPoint,   // the point of the live save could not be made; nothing changed
};

// Beside the live save directory while a restore runs: the incoming copy,
// and what it replaced. An interrupted restore is finished or undone from
// them at the next start.
constexpr char kRestoringSuffix[] = ".restoring";
constexpr char kReplacedSuffix[] = ".replaced";
// Written into the incoming copy once it is complete: the copy may take the
// place of the live save.
constexpr char kRestoreReadyFile[] = "Restore_Info.Dat";
// The world settings below the save directory.
constexpr char kWorldSettingsRel[] = "Config/WindowsServer/PalWorldSettings.ini";
constexpr char kSaveGamesFolder[] = "SaveGames";
// The copy of the mods' settings in a point, beside "Saved".
constexpr char kPointModsFolder[] = "Mods";
constexpr char kPointModSettingsRel[] = "Mods/PalModSettings.ini";

// Where the store reads the time: the local wall-clock time, the
// millisecond field that goes into a point name before 2001, and the
// seconds since 1970-01-01 UTC (empty: the wall clock read as UTC+8).
struct BackupClock {
  std::function<LocalTime()> now;
  std::function<int()> milliseconds;
  std::function<int64_t()> utcSeconds = nullptr;
};

struct PointProgress {
  bool restoring = false;  // the progress of a restore, not of a point
  // A restore's first step: the point of the live save it is about to replace.
  bool beforeRestore = false;
  uint64_t filesDone = 0, filesTotal = 0;
  uint64_t bytesDone = 0, bytesTotal = 0;  // linked files count as done at once
  int Percent() const {
    return bytesTotal ? static_cast<int>(bytesDone * 100 / bytesTotal) : 100;
  }
};

struct PointRequest {
  PointKind kind = PointKind::kByHand;
  // Called on the thread making the point, after each file and each chunk
  // of a large file.
  std::function<void(const PointProgress&)> progress;
  // Raised by another thread to stop the point; checked between files and
  // between chunks. A cancelled point leaves nothing behind.
  const std::atomic<bool>* cancel = nullptr;
  // The run of the server a periodic point is made in (Server_Run); empty
  // when not known.
  std::string serverRun;
};

struct PointReport {
  std::string name;
  uint64_t bytesToWrite = 0;  // what the point writes (files not linked)
  uint64_t bytesFree = 0;     // free space seen before the copy
  uint64_t margin = 0;        // free space the point had to leave
  uint64_t filesCopied = 0, filesLinked = 0;
  bool fullCopy = false;      // every file copied on purpose (Full_Copy_Hours, link limit)
  std::string changingFile;   // kFilesChanging: the file, relative to the save
  std::vector<std::string> removed;  // points retention removed afterwards
};

struct RestoreRequest {
  // Also bring back the point's world settings (PalWorldSettings.ini).
  bool withWorldSettings = false;
  // Also bring back which mods were on (the point's PalModSettings.ini),
  // once the save is restored.
  bool withModSettings = false;
  // Called on the restoring thread after each file and chunk of the copy.
  std::function<void(const PointProgress&)> progress;
  // Checked during the copy, before anything of the live save is touched.
  const std::atomic<bool>* cancel = nullptr;
};

struct RestoreReport {
  std::string liveSaveAt;     // kSaveMovedAside: where the live save is now
  std::string leftover;       // kLeftover: the folder in the way
  bool settingsRestored = false;
  bool modSettingsRestored = false;
  std::string keptAside;      // the replaced save could not be removed whole
  // The point made of the live save before the swap (its name and Time
  // text); empty when there was no live save to keep.
  std::string safetyPoint, safetyPointTime;
  // kNoSafetyPoint: why that point could not be made.
  CreateResult safetyResult = CreateResult::kCreated;
  PointReport safetyReport;
};

// What the user (make-now) or the log (periodic points) is told of a
// point that was not made.
namespace backup_text {
constexpr char kNoLiveSave[] = " 创建备份失败: 找不到游戏存档目录 (Pal\\Saved), 没有生成备份点 ";
constexpr char kCreateFailed[] = " 创建备份失败: 存档数据未能完整复制, 没有生成备份点 ";
constexpr char kCancelled[] = " 备份已取消, 没有生成备份点 ";
constexpr char kBusy[] = " 另一个备份操作正在进行, 请等它结束后再试 ";
std::string CreateFailed(CreateResult result, const PointReport& report);
}  // namespace backup_text

class BackupStore {
 public:
  // Copies of a file that changed while it was read, before the point fails.
  static constexpr int kCopyTries = 4;
  // Folder renames are retried this often, this far apart: a virus scanner,
  // the search indexer or a sync client holds a new file for a moment, and
  // Windows refuses to rename a folder while a file below it is open.
  static constexpr int kRenameTries = 10;
  static constexpr int kRenamePauseMs = 100;
  // Free space a point leaves on the disk beyond what it writes, so that
  // the server can still write its save after a point.
  static constexpr uint64_t kDefaultFreeSpaceMargin = 256ull << 20;
  // A file with this many names is no longer linked: the point copies every
  // file and becomes the new base, well before NTFS's limit of 1023 names.
  static constexpr uint32_t kLinkLimit = 1000;
  // A clock more than this far ahead of the newest point is taken for a
  // clock set forward, not for time that passed.
  static constexpr int64_t kClockJumpSeconds = 86400;

  BackupStore(BackupPaths paths, BackupClock clock);
  BackupStore(const BackupStore&) = delete;
  BackupStore& operator=(const BackupStore&) = delete;

  const BackupPaths& paths() const { return paths_; }

  // Set up before the store is used by more than one thread.
  void SetSettings(const BackupSettings& settings) { settings_ = settings; }
  const BackupSettings& settings() const { return settings_; }
  void SetFiles(BackupFiles* files) { files_ = files ? files : &BackupFiles::Native(); }
  void SetFreeSpaceMargin(uint64_t bytes) { margin_ = bytes; }
  // Runs before each point is copied: the place to ask a running server to
  // write its save first, so the point holds the newest state.
  // It is handed the point's cancel flag (may be null): a wait in it ends
  // when the point is cancelled.
  using BeforeCopy = std::function<void(const std::atomic<bool>* cancel)>;
  void SetBeforeCopy(BeforeCopy beforeCopy) { beforeCopy_ = std::move(beforeCopy); }
  // Told one line of text for each point retention removes and each
  // leftover folder removed (on the thread of the operation).
  void SetLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
  // Told each periodic point that was not made (nobody is shown its
  // outcome), on the thread of the operation; empty: the log above.
  void SetFailureLog(std::function<void(const std::string&)> log) {
    failureLog_ = std::move(log);
  }

  // The name the next point would get now.
  std::string MakeBackupStamp() const;

  // Makes a point of the live save directory. A point never replaces
  // another: when its time-stamp name is taken (two points in one second,
  // a clock set back) it gets "<stamp>-2", "<stamp>-3"... Files whose size
  // and last-write time equal those of the same file in the newest complete
  // point become second names of that point's file instead of copies
  // (copied where the disk cannot link, after the free space is looked at
  // again). Every file is copied when the last point that shares nothing is
  // Full_Copy_Hours old, or a file nears the file system's limit of names.
  // After a periodic point, retention removes what the settings no longer
  // keep.
  CreateResult CreateBackupPoint(std::string* name = nullptr);
  CreateResult CreateBackupPoint(const PointRequest& request, PointReport* report);

  // Every subfolder of the store whose info file holds a non-empty Time, in
  // ascending name order (oldest first for time-stamp names). `pump` runs
  // after each folder enumerated and each folder examined.
  std::vector<BackupPoint> ListBackupPoints(const std::function<void()>& pump = {}) const;
  // The two halves of that listing, for a caller that shows the folders
  // before their info files are read (thousands of small reads): every
  // subfolder in ascending name order, and the point one of them holds
  // (nothing when its info file holds no Time). ReadPoint may run on any
  // thread.
  std::vector<std::string> ListPointFolders(const std::function<void()>& pump = {}) const;
  std::optional<BackupPoint> ReadPoint(const std::string& name) const;

  // Whether the point holds a PalModSettings.ini other than the live one
  // (or one where the live folder has none): a restore may bring it back.
  bool ModSettingsDiffer(const std::string& name) const;

  // Whether the point exists and holds a copy of the save directory.
  bool HasBackupCopy(const std::string& name) const;
  // Whether a restore can take the point: a listed point (its info file
  // holds a Time) whose copy holds the worlds (Saved\SaveGames).
  bool CanRestore(const std::string& name) const;
  // Points retention must not remove (a restore is taking them); counted,
  // may be called from any thread.
  void Pin(const std::string& name);
  void Unpin(const std::string& name);
  bool Pinned(const std::string& name) const;

  // Puts the point's copy in place of the live save directory. The caller
  // has stopped the server, and its processes are gone, before this runs.
  // The restored save is always a copy, never a second name of a point's
  // file. When the point was made without the game's own backup folders,
  // the live save's are carried into the restored save. On
  // kSaveMovedAside `liveSaveAt` tells where the live save now is.
  RestoreResult RestoreBackupPoint(const std::string& name, std::string* liveSaveAt = nullptr);
  // Brings back the point's worlds (SaveGames) and, when asked, its world
  // settings; nothing else of the live save (its logs, crash reports) is
  // touched. First a point of the live save is made (kBeforeRestore, named
  // in the report); when it cannot be, nothing is restored
  // (kNoSafetyPoint). The point's copy is made beside the live save first and
  // marked complete; only then are the live folders swapped, so that an
  // interruption at any moment can be finished or undone at the next start
  // (RecoverInterruptedRestore).
  RestoreResult RestoreBackupPoint(const std::string& name, const RestoreRequest& request,
                                   RestoreReport* report);

  // Finishes or undoes a restore that was interrupted (a crash, a power
  // cut, the task ended), from what is on disk beside the live save. A
  // folder is removed only when nothing in it is the only copy of
  // anything. Returns one line per step taken, for the log (also told to
  // the log callback).
  std::vector<std::string> RecoverInterruptedRestore();

  // Removes a point. Its info file goes first, so a point that cannot be
  // removed completely is never listed again as a good one. False when the
  // name is no point name, the folder could not be removed completely, or
  // another backup operation runs.
  bool DeleteBackupPoint(const std::string& name);

  // Every point, oldest first by the time it was made (Created_UTC; for
  // points of older stores the Time text read in today's zone, which fills
  // in createdUtc), the name breaking ties. What retention and the choice
  // of the point to share files with go by, whatever the wall clock did.
  // Points made while the clock ran ahead count as made now once the clock
  // is known good again (madeAhead).
  std::vector<BackupPoint> PointsByCreation() const;

  // Removes periodic points the settings no longer keep (see
  // BackupSettings); never a point made by hand, never the newest point,
  // never `justMade`. The age rule is left out (and that logged) while the
  // clock is behind the newest point's time and not known good; a stretch
  // of more than a day without points counts towards the ages only once it
  // is known to be real (see Prune).
  // Returns the names removed; none while another operation runs.
  std::vector<std::string> PruneAutoPoints(const std::string& justMade = std::string());

  // Removes what an interrupted run of ours left: "<stamp>.partial" folders
  // in the store and "Saved.restoring" folders beside the live save (with
  // the "-2", "-3"... forms), and point folders whose info file a delete
  // removed before a locked file stopped it (a time-stamp name, no info
  // file, nothing in it but what a point holds). Nothing of any other name
  // is touched. Returns the paths removed, for the log.
  std::vector<std::string> RemoveLeftovers();

  // Bytes of the point's files that it does not share with the point
  // before it (its own cost on the disk).
  uint64_t PointOwnBytes(const std::string& name) const;
  // The same against a given point before it (empty: none), for a caller
  // that has the listing already.
  uint64_t PointOwnBytes(const std::string& name, const std::string& before) const;
  // Bytes of every file in the store, each file counted once however many
  // points hold a name of it.
  uint64_t StoreBytesOnDisk() const;

  // Whether a backup operation is running now.
  bool Busy() const;

  // A name that can only mean a folder directly inside the store.
  static bool IsPointName(const std::string& name);

 private:
  struct Plan;
  std::string PointDir(const std::string& name) const;
  // A path beside `base` ("<base><suffix>", "<base><suffix>-2", ...) that
  // does not exist yet.
  static std::string FreePathBeside(const std::string& base, const std::string& suffix);
  bool RenameWithRetry(const std::string& from, const std::string& to);
  // Renames an existing `path` to a free "<path>.replaced" so that a new
  // folder can take its name; `*aside` is where it went (empty when nothing
  // was there). False when the rename failed.
  bool MoveAside(const std::string& path, std::string* aside);
  CreateResult MakePoint(const PointRequest& request, PointReport* report);
  // The point of the live save a restore makes first (the server is gone).
  RestoreResult MakeSafetyPoint(const RestoreRequest& request, RestoreReport* report);
  CreateResult CopyPlanned(const Plan& plan, const std::string& target,
                           const PointRequest& request, PointReport* report);
  // Seconds since 1970-01-01 UTC now.
  int64_t UtcNow() const;
  // `justMade`: a point made on the clock as it reads now, which cannot
  // vouch for that clock.
  std::vector<BackupPoint> PointsByCreation(int64_t zoneOffset, int64_t nowUtc,
                                            const std::string& justMade = std::string()) const;
  // Whether the next point copies every file, by Full_Copy_Hours.
  bool FullCopyDue(const std::vector<BackupPoint>& byCreation, int64_t nowUtc) const;
  // Whether the disk can take `bytes` more and keep the margin.
  bool RoomFor(uint64_t bytes, PointReport* report);
  std::vector<std::string> Prune(const std::string& justMade);
  std::vector<std::string> RecoverRestore();
  RestoreResult Restore(const std::string& name, const RestoreRequest& request,
                        RestoreReport* report);
  bool DeletePoint(const std::string& name);
  // The point's PalModSettings.ini over the live one; true when in place.
  bool RestoreModSettings(const std::string& name);

  BackupPaths paths_;
  BackupClock clock_;
  BackupSettings settings_;
  BackupFiles* files_ = &BackupFiles::Native();
  uint64_t margin_ = kDefaultFreeSpaceMargin;
  BeforeCopy beforeCopy_;
  std::function<void(const std::string&)> log_;
  std::function<void(const std::string&)> failureLog_;
  // One backup operation at a time: a point, a restore, a delete or a
  // clean-up started while another runs is refused (kBusy), not queued.
  // A flag rather than a mutex, so that a call made from inside a running
  // operation's callback is refused too instead of locking up.
  class Guard;
  std::atomic<bool> busy_{false};
  mutable std::mutex pinMutex_;
  std::multiset<std::string> pinned_;
};

}  // namespace korvane
