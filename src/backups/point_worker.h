// One backup point at a time, made on a thread of its own so that a copy of
// hundreds of megabytes never holds up the windows. The window's thread
// starts a point, looks at its progress, and takes its outcome once it is
// done; a stop, a restore or the program's exit first lets a running point
// finish, or cancels it (a cancelled point leaves nothing listed).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backups/backup_store.h"
#include "backups/scan_thread.h"

namespace korvane {

struct PointOutcome {
  PointKind kind = PointKind::kByHand;
  CreateResult result = CreateResult::kCreated;
  PointReport report;
  // A restore's outcome (restore true) instead of a point's.
  bool restore = false;
  std::string point;      // the point restored
  std::string pointTime;  // its time as the list shows it
  RestoreResult restoreResult = RestoreResult::kRestored;
  RestoreReport restoreReport;
};

enum class PointEnd {
  kFinish,  // let the running point complete
  kCancel,  // stop it between chunks; nothing of it is left
};

class PointWorker {
 public:
  explicit PointWorker(BackupStore& store);
  ~PointWorker();  // cancels a running point and waits for its thread
  PointWorker(const PointWorker&) = delete;
  PointWorker& operator=(const PointWorker&) = delete;

  // Starts a point; false (nothing started) while an earlier point is
  // running or its outcome has not been taken yet.
  // `serverRun`: the run of the server a periodic point is made in.
  bool Start(PointKind kind, const std::string& serverRun = std::string());
  // Restores the point (pinned by the caller; unpinned when the restore
  // ends) on the thread; false while anything runs or waits to be taken.
  bool StartRestore(const std::string& point, const std::string& pointTime,
                    bool withWorldSettings, bool withModSettings = false);
  bool Restoring() const { return Pending() && restoring_; }
  // While reserved (a restore is being prepared: the server stops), Start
  // refuses new points.
  void Reserve(bool reserved) { reserved_ = reserved; }
  bool Reserved() const { return reserved_; }
  // A point was started and its outcome has not been taken yet.
  bool Pending() const { return thread_.joinable(); }
  // The thread is still copying.
  bool Copying() const { return Pending() && !done_.load(); }
  PointKind kind() const { return kind_; }
  PointProgress Progress() const;

  // The outcome once the point is done (once); nothing while it runs.
  std::optional<PointOutcome> TakeOutcome();

  // Waits until the running point has ended, after asking it to stop when
  // `how` is kCancel. `pump` runs every few milliseconds meanwhile (the
  // window's events). The outcome stays to be taken. With a bound
  // (milliseconds, > 0) it gives up after that long; true when the work
  // has ended.
  bool Settle(PointEnd how, const std::function<void()>& pump = {}, int boundMs = 0);
  // After a bounded Settle gave up: the thread is left to end on its own
  // (the process is exiting), so that nothing waits for it.
  void Abandon();

 private:
  BackupStore& store_;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  PointKind kind_ = PointKind::kByHand;
  bool restoring_ = false;
  bool reserved_ = false;
  mutable std::mutex mutex_;  // guards progress_ and outcome_
  PointProgress progress_;
  PointOutcome outcome_;
};

// The sizes the manager window shows, worked out on a thread of their own
// (they walk every file of the store): the store's size on disk first,
// then each point's own bytes, newest point first, so the rows in view get
// theirs soonest. The window takes what has come in on its timer.
class SizeScan {
 public:
  explicit SizeScan(const BackupStore& store) : store_(store) {}

  // Starts over for these points, newest first (an earlier scan stops).
  void Start(std::vector<std::string> newestFirst);
  void Stop() { scan_.Stop(); }

  struct Found {
    std::optional<uint64_t> storeBytes;
    std::vector<std::pair<size_t, uint64_t>> rows;  // row index, own bytes
    bool finished = false;                          // nothing more will come
  };
  // What was found since the last Take.
  Found Take() { return scan_.Take(); }

 private:
  const BackupStore& store_;
  ScanThread<Found> scan_;
};

}  // namespace korvane
