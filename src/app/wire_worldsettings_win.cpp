// Wiring of the world-settings file and editor into the main window.
#include "app/app.h"

namespace korvane {

void App::InitWorldSettings() {}
void App::OnOpenWorldSettings() {}
void App::OnShowWorldSettingsFile() {}

}  // namespace korvane
