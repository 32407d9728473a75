// PaLWorld_Tools.ini: the main window's settings between runs.
#pragma once

#include <string>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/ini.h"
#include "common/main_view.h"
#include "common/settings.h"

namespace korvane {

// "Korvane (Ver <version>)".
std::string ProgramTitle();

// Replaces, in a loaded settings file, each stored value that is exactly a
// default of an earlier version (the title and server name that carried a
// web address, the first address-echo service at that address, 88 players)
// by today's default; a value the host chose stays. True when one changed.
bool ReplaceOldDefaults(IniDocument& ini);

std::string ToolSettingsPath(const AppPaths& paths);

// False when the file is there but cannot be read (held by another program
// without read sharing, no rights): what the window then shows are defaults,
// and the file must not be written over with them.
bool ToolSettingsReadable(const AppPaths& paths);
std::string ToolSettingsUnreadableText(const AppPaths& paths);
// A text of the window that GBK cannot hold: the save is refused, naming
// the box (`detail` of a kCannotEncode result).
std::string SettingNotFittingText(const std::string& box);

// Fills the main window from the file (defaults where the file, a section or
// a key is missing) and sets the title. Returns windowTitle.
std::string LoadToolSettings(const AppPaths& paths, MainView& view);
// Replaces [ and ] in the server name by 【 and 】 (shown in the box too),
// then writes the fifteen control values and the title. A file that cannot
// be written (or replaced, after the retries) is left as it was; the result
// says so, for the caller to tell the user or the log. Refused with the file
// untouched: a file there but unreadable (kCannotRead), and a box whose
// text GBK cannot hold exactly (kCannotEncode, `detail` names the box).
FileWriteResult SaveToolSettings(const AppPaths& paths, MainView& view,
                                 const std::string& windowTitle);

// The value of one setting key as stored in the tool settings file, or the
// fallback; for settings that only the file holds (addresses of outside
// services). A missing key is written with its fallback so users find it.
std::string ReadToolSetting(const AppPaths& paths, const std::string& section,
                            const std::string& key, const std::string& fallback);
inline std::string ReadToolSetting(const AppPaths& paths, Setting setting,
                                   const std::string& fallback) {
  return ReadToolSetting(paths, setting.section, setting.key, fallback);
}

}  // namespace korvane
