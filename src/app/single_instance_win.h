// One panel per folder. The first panel started in a folder holds a named
// mutex made from the folder's path; a second one finds it held, brings the
// first one's main window to the front (out of the notification area too)
// and ends.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win_util.h"

namespace korvane {

// The message the second panel posts to the first one's main window.
UINT BringToFrontMessage();

class PanelInstance {
 public:
  PanelInstance() = default;
  PanelInstance(const PanelInstance&) = delete;
  PanelInstance& operator=(const PanelInstance&) = delete;

  // True when this is the folder's first panel (the mutex is held until
  // the panel ends). False when another panel of the folder runs: it has
  // been asked to come to the front, and this one should end.
  bool Claim(const std::string& runDir);

 private:
  UniqueHandle mutex_;
};

}  // namespace korvane
