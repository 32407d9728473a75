// The one message pump of the panel's thread, used by the main loop and by
// every wait that must keep the windows responsive (the restart wait, the
// SteamCMD download, the backup list fill, the end of a folder tree).
#pragma once

#include <windows.h>

namespace korvane {

// Handles one message taken from the queue as the main loop does: Tab,
// Enter and Esc move through the controls of whichever window is active.
void DispatchOne(MSG& msg);

// Dispatches every message waiting in this thread's queue. Returns false
// when WM_QUIT was met: it is posted again for the main loop, and the
// caller should stop waiting for windows that are going away.
bool PumpPending();

}  // namespace korvane
