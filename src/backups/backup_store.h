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
//  - removals never follow links out of the tree.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/helpers.h"

namespace korvane {

constexpr char kBackupStoreFolder[] = "PaLWorld_Saved_Backups";
constexpr char kBackupInfoFile[] = "BackUP_Info.Dat";
constexpr char kBackupCopyFolder[] = "Saved";
constexpr char kBackupInfoSection[] = "INFO";
constexpr char kBackupInfoKey[] = "Time";

struct BackupPaths {
  std::string backupRoot;   // runDir\PaLWorld_Saved_Backups\ (ends with a separator)
  std::string liveSaveDir;  // serverDir\Pal\Saved (no trailing separator)
};
BackupPaths MakeBackupPaths(const AppPaths& paths);

struct BackupPoint {
  std::string name;  // the point's folder name
  std::string time;  // its INFO/Time text
  bool operator==(const BackupPoint& o) const { return name == o.name && time == o.time; }
};

enum class CreateResult {
  kCreated,
  kNoLiveSave,   // there is no save directory to copy
  kCopyFailed,   // the copy could not be completed; no point was left
  kStoreFailed,  // the store folder or the point could not be put in place
};

enum class RestoreResult {
  kRestored,
  kInvalidPoint,   // no such point, or it holds no "Saved" copy
  kCopyFailed,     // the point could not be copied beside the live save
  kSwapFailed,     // the live save could not be moved aside (files held open)
};

// Where the store reads the time: the local wall-clock time, and the
// millisecond field that goes into a point name before 2001.
struct BackupClock {
  std::function<LocalTime()> now;
  std::function<int()> milliseconds;
};

class BackupStore {
 public:
  BackupStore(BackupPaths paths, BackupClock clock);

  const BackupPaths& paths() const { return paths_; }

  // The name the next point would get now.
  std::string MakeBackupStamp() const;

  // Makes a point of the live save directory. Two points within the same
  // second share a name: the later complete copy replaces the earlier one.
  CreateResult CreateBackupPoint(std::string* name = nullptr);

  // Every subfolder of the store whose info file holds a non-empty Time, in
  // ascending name order (oldest first for time-stamp names). `pump` runs
  // after each folder enumerated and each folder examined.
  std::vector<BackupPoint> ListBackupPoints(const std::function<void()>& pump = {}) const;

  // Whether the point exists and holds a copy of the save directory.
  bool HasBackupCopy(const std::string& name) const;

  // Puts the point's copy in place of the live save directory. The caller
  // has stopped the server, and its processes are gone, before this runs.
  RestoreResult RestoreBackupPoint(const std::string& name);

  // Removes a point. Its info file goes first, so a point that cannot be
  // removed completely is never listed again as a good one. False when the
  // name is no point name or the folder could not be removed completely.
  bool DeleteBackupPoint(const std::string& name);

  // A name that can only mean a folder directly inside the store.
  static bool IsPointName(const std::string& name);

 private:
  std::string PointDir(const std::string& name) const;
  // A path beside `base` ("<base><suffix>", "<base><suffix>-2", ...) that
  // does not exist yet.
  static std::string FreePathBeside(const std::string& base, const std::string& suffix);

  BackupPaths paths_;
  BackupClock clock_;
};

}  // namespace korvane
