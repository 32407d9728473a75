/*
 * Empties the calling thread's message queue, stopping early at WM_QUIT.
 */
#include "platform/message_pump_win.h"

namespace korvane {

void DispatchOne(MSG& msg) {
  // A message the dialog code has handled must not be dispatched a second time.
  if (IsDialogMessageW(GetActiveWindow(), &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

bool PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    DispatchOne(msg);
  }
  return true;
}

}  // namespace korvane
