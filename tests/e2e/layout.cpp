/*
 * Asks a window in another process by registered message to write its layout report, then reads
 * that file and returns the faults found.
 */
#include "layout.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ui/layout_check.h"

namespace korvane::e2e {

std::vector<std::string> LayoutFaults(const RunDir& run, HWND window) {
  const UINT message = RegisterWindowMessageW(L"Korvane.LayoutReport");
  std::error_code ec;
  // A report left by an earlier window must not be read as this one's; a missing file is no error.
  std::filesystem::remove(run.LayoutReport(), ec);
  DWORD_PTR written = 0;
  if (!SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, 10000, &written) ||
      written != 1) {
    return {"the window gave no layout report"};
  }
  std::ifstream in(run.LayoutReport(), std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<ui::LayoutControl> controls = ui::ParseLayoutReport(report);
  // Returned as a fault, since callers take an empty result as a pass.
  if (controls.empty()) return {"the layout report lists no controls"};
  return ui::FindLayoutFaults(controls);
}

}  // namespace korvane::e2e
