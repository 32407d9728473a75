// Backup points of the save directory: the periodic backup, points made on
// a thread of their own, the manager window and the store's settings.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/context_win.h"
#include "backups/backup_manager.h"
#include "backups/backup_manager_win.h"
#include "backups/backup_store.h"
#include "backups/point_worker.h"

namespace korvane {

class BackupsFeature {
 public:
  BackupsFeature(const AppContext& context, const AppServices& services,
                 BackupServerControl server);

  // Opens the manager window, or brings the open one forward.
  void OpenManager();
  // Tick of the periodic-backup timer.
  void OnTick();
  // For App's hooks (save before copy, log) and the start-up sweep.
  BackupStore& store() { return store_; }
  // Tick of the work timer, running while a point is being made: its
  // progress to the window, its outcome to the user, the window and the log.
  void OnWorkTick();
  // Before a stop, a restore or the exit: a running point is let finish
  // (kFinish, the window stays answering meanwhile) or cancelled (kCancel,
  // nothing of it is left). Returns at once when none runs.
  void SettleRunningPoint(PointEnd how);
  // A restore is running on the worker: the server must not start.
  bool Restoring() const;

 private:
  void FreeIdleWindows();
  bool StartPoint(PointKind kind);
  void Finish(const PointOutcome& outcome);
  bool SaveSettings(const BackupSettings& settings);
  void FlushLog();

  const AppContext& context_;
  const AppServices& services_;
  BackupServerControl server_;
  BackupStore store_;
  PointWorker worker_;
  // The store tells its removals and failures on the thread of the
  // operation; they reach the activity log from the window's thread.
  std::mutex logMutex_;
  std::vector<std::pair<std::string, std::string>> pendingLog_;  // kind, line
  std::unique_ptr<BackupManagerWindow> window_;
  // Closed windows whose handlers may still be running further up the stack
  // (a fill handles events, and the window can be closed inside it); they
  // are freed once idle.
  std::vector<std::unique_ptr<BackupManagerWindow>> retired_;
};

}  // namespace korvane
