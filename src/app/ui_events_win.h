// What the notification area and the status tooltip showed, for the
// end-to-end tests: Wine draws no notification area a test could read, so
// when the environment variable KORVANE_UI_LOG names a file, every tray
// icon change, balloon and tooltip text is appended to it, one UTF-8 line
// each ("tray-add|ok", "balloon|<title>|<text>", "status-tip|<text>").
// Without the variable nothing is written.
#pragma once

#include <string>

namespace korvane {

void RecordUiEvent(const std::string& line);

}  // namespace korvane
