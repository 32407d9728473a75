// Backup points of the save directory: the periodic backup and the manager
// window.
#pragma once

#include <memory>
#include <vector>

#include "app/context_win.h"
#include "backups/backup_manager.h"
#include "backups/backup_manager_win.h"
#include "backups/backup_store.h"

namespace korvane {

class BackupsFeature {
 public:
  BackupsFeature(const AppContext& context, BackupServerControl server);

  // Opens the manager window, or brings the open one forward.
  void OpenManager();
  // Tick of the periodic-backup timer.
  void OnTick();
  // For App's hooks (save before copy, log) and the start-up sweep.
  BackupStore& store() { return store_; }

 private:
  void FreeIdleWindows();

  const AppContext& context_;
  BackupServerControl server_;
  BackupStore store_;
  std::unique_ptr<BackupManagerWindow> window_;
  // Closed windows whose handlers may still be running further up the stack
  // (a fill handles events, and the window can be closed inside it); they
  // are freed once idle.
  std::vector<std::unique_ptr<BackupManagerWindow>> retired_;
};

}  // namespace korvane
