// Wiring of the backup store, the manager window and the periodic backup.
#include "app/app.h"

namespace korvane {

void App::InitBackups() {}
void App::OnOpenBackupManager() {}
void App::OnBackupTick() {}

}  // namespace korvane
