// Wiring of the backup store, the manager window and the periodic backup.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/app.h"
#include "backups/backup_manager.h"
#include "backups/backup_manager_win.h"
#include "backups/backup_store.h"

namespace korvane {

struct BackupsWiring {
  std::unique_ptr<BackupStore> store;
  std::unique_ptr<BackupManagerWindow> window;
  // Closed windows whose handlers may still be running further up the stack
  // (a fill handles events, and the window can be closed inside it); they
  // are freed once idle.
  std::vector<std::unique_ptr<BackupManagerWindow>> retired;

  void FreeIdleWindows() {
    if (window && window->closed()) retired.push_back(std::move(window));
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [](const auto& w) { return !w->busy(); }),
                  retired.end());
  }
};

void App::InitBackups() {
  backups = std::make_shared<BackupsWiring>();
  BackupClock clock{[this] { return this->clock->Now(); },
                    [] {
                      SYSTEMTIME st;
                      GetLocalTime(&st);
                      return static_cast<int>(st.wMilliseconds);
                    }};
  backups->store = std::make_unique<BackupStore>(MakeBackupPaths(paths), std::move(clock));
}

void App::OnOpenBackupManager() {
  if (!backups) return;
  backups->FreeIdleWindows();
  if (backups->window) {  // already open: a second press brings it forward
    backups->window->BringToFront();
    return;
  }
  auto window = std::make_unique<BackupManagerWindow>(
      *backups->store, *view, *shell,
      BackupServerControl{[this] { StopServer(); }, [this] { return ServerRunning(); }});
  if (window->Create(instance, mainWindow)) backups->window = std::move(window);
}

void App::OnBackupTick() {
  if (!backups) return;
  PeriodicBackupTick(*view, ServerRunning(), *backups->store);
}

}  // namespace korvane
