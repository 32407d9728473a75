// Wiring of the SteamCMD install and update into the main window.
#include "app/app.h"

namespace korvane {

void App::InitUpdate() {}
void App::AutoUpdateBeforeStart() {}
void App::OnManualUpdate() {}

}  // namespace korvane
