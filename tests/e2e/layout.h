// The check that no control covers another's text and no text is cut, on
// any window of the program: the program measures the window's controls
// with their own fonts (its layout hook) and ui/layout_check.h judges.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "driver.h"

namespace korvane::e2e {

// The faults of `window`, one sentence each; a single sentence saying so
// when the program gave no report.
std::vector<std::string> LayoutFaults(const RunDir& run, HWND window);

}  // namespace korvane::e2e
