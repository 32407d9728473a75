// A test hook: when the environment variable KORVANE_LAYOUT_REPORT names a
// file, every window of the panel answers the registered message
// "Korvane.LayoutReport" by measuring its controls with their own fonts
// and writing the report of ui/layout_check.h into that file (replacing it).
// A driver in another process cannot measure a text in a font of ours.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/layout_check.h"

namespace korvane::ui {

// The registered message, or 0 when the hook is off (no window then
// answers it: 0 is never compared).
UINT LayoutReportMessage();
// The controls of `window` (its direct children, top of the z-order first).
std::vector<LayoutControl> MeasureLayout(HWND window);
// Writes MeasureLayout(window) into the hook's file; true when written.
bool WriteLayoutReport(HWND window);

}  // namespace korvane::ui
