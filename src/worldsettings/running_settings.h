// What the running server really uses, next to what the file says: the
// server reads PalWorldSettings.ini only when it starts, and a WorldOption.sav
// in the world folder overrides most gameplay settings, so the two can
// differ. The editor marks the rows where they do.
#pragma once

#include <string>
#include <vector>

#include "server/server_api.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

// The marker shown beside a row whose running value differs, and the legend
// that explains it.
constexpr char kRunningDiffersMarker[] = "≠";
constexpr char kRunningDiffersLegend[] =
    "≠ 运行中的服务端使用的值与文件不同：修改后尚未重启服务端，或被 WorldOption.sav 覆盖";
constexpr char kRunningDiffersLegendWorldOption[] =
    "≠ 运行中的服务端使用的值与文件不同：修改后尚未重启服务端，或被 WorldOption.sav 覆盖"
    "（当前世界存在 WorldOption.sav）";

// Whether a value of the file and one the API reports mean the same: quoting
// undone; numbers compared as numbers (1.000000 and 1); True/False and other
// words without regard to letter case; a list (Steam,Xbox) and the API's
// ["Steam","Xbox"] by their items.
bool SameRunningValue(const std::string& fileValue, const std::string& runningValue);

// The rows (indexes into settings.rows) whose key the server reports with a
// value that differs from the row's. Keys are matched without regard to
// letter case; keys the server does not report are not compared.
std::vector<int> RowsDifferingFromRunning(const WorldSettings& settings,
                                          const std::vector<RunningSetting>& running);

}  // namespace korvane
