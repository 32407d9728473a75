// Wiring of the join-address copy into the main window.
#include "app/app.h"

namespace korvane {

void App::InitAddress() {}
void App::OnCopyJoinAddress() {}

}  // namespace korvane
