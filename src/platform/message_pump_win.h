// The one message pump of the panel's thread, used by the main loop and by
// every wait that must keep the windows responsive (the restart wait, the
// SteamCMD download, the backup list fill, the end of a folder tree).
#pragma once

#include <windows.h>

#include <chrono>
#include <future>

namespace korvane {

// Handles one message taken from the queue as the main loop does: Tab,
// Enter and Esc move through the controls of whichever window is active.
void DispatchOne(MSG& msg);

// Dispatches every message waiting in this thread's queue. Returns false
// when WM_QUIT was met: it is posted again for the main loop, and the
// caller should stop waiting for windows that are going away.
bool PumpPending();

// Runs `work` on a thread of its own and handles this thread's messages
// until it is done (after a WM_QUIT it is only waited for); returns what
// `work` returns.
template <typename Work>
auto RunWhilePumping(Work work) {
  auto pending = std::async(std::launch::async, std::move(work));
  bool pumping = true;
  while (pending.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (pumping) pumping = PumpPending();
  }
  return pending.get();
}

}  // namespace korvane
