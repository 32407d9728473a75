// Start-up checks that need no window.
#pragma once

#include <string>

#include "common/main_view.h"

namespace korvane {

constexpr char kRunLocationWarning[] = " 出现错误 -> 路径中存在中文或有符号 <- 请更改位置运行 ";
constexpr char kRunLocationCaption[] = " Error";

// Warns (a box without owner) when the run directory holds Chinese
// ideographs; the program goes on either way.
void CheckRunLocation(const std::string& runDir, MainView& view);

}  // namespace korvane
