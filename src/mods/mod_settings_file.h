// Mods\PalModSettings.ini of the dedicated server: the global switch
// (bGlobalEnableMod), one ActiveModList=<PackageName> line per enabled
// official mod and an optional WorkshopRootDir. The game writes the file on
// its first start; a host edits it by hand, so a rewrite changes only the
// lines it must and keeps every other byte (comments, unknown keys, blank
// lines, the line ends, a byte-order mark) as it was.
#pragma once

#include <string>
#include <vector>

#include "common/file_util.h"
#include "common/result.h"

namespace korvane {

constexpr char kModSettingsSection[] = "PalModSettings";
constexpr char kGlobalEnableModKey[] = "bGlobalEnableMod";
constexpr char kActiveModListKey[] = "ActiveModList";
constexpr char kWorkshopRootDirKey[] = "WorkshopRootDir";

struct ModSettings {
  bool globalEnabled = false;           // bGlobalEnableMod read as the engine reads a bool
  std::vector<std::string> activeMods;  // the ActiveModList values, in file order
  std::string workshopRootDir;          // empty: the server reads Mods\Workshop
};

// serverDir\Mods\PalModSettings.ini and serverDir\Mods\Workshop\ .
std::string ModSettingsPath(const std::string& serverDir);
std::string WorkshopDir(const std::string& serverDir);

// The file's bytes as UTF-8 text. The engine writes an ini file as UTF-16 LE
// with its byte-order mark when a value needs more than ASCII (a workshop
// folder under a Chinese user name), and reads UTF-16 BE behind its mark
// too (an editor's "Unicode big endian"); `utf16` (and `bigEndian`) then say
// so, and a rewrite goes back in that form. A UTF-8 byte-order mark stays in
// the text.
std::string ModSettingsText(const std::string& bytes, bool* utf16 = nullptr,
                            bool* bigEndian = nullptr);

// Reads the keys of the [PalModSettings] section of the text (keys compared
// without regard to case, values trimmed and taken out of their quotes as
// the engine does; ';' and '#' lines are comments). The engine's array
// forms count too, line by line in file order: "+ActiveModList=X" lists X,
// "-ActiveModList=X" takes it off the list again and "!ActiveModList=..."
// empties it. Package names match without regard to case, as the engine's
// names do.
ModSettings ParseModSettings(const std::string& text);
// Whether `package` is in the list, as the engine compares names.
bool ListsPackage(const ModSettings& settings, const std::string& package);

// The text with `package` listed (the "-ActiveModList" lines that take it
// off removed, and where it is still not listed a line added after the
// section's last ActiveModList line, or after its last key) or not listed
// (each line that lists it removed). A text without the section gets it
// appended. Unchanged when the package already is as asked.
std::string WithModActive(const std::string& text, const std::string& package, bool active);
// The text with bGlobalEnableMod set (its line's value replaced, or a line
// added under the section header).
std::string WithGlobalEnable(const std::string& text, bool enabled);

// The file as read: a missing file is an empty text; a file that is there
// but cannot be read is kCannotRead, so it is never overwritten blind.
struct ModSettingsRead : Status {
  bool exists = false;
  bool utf16 = false;      // stored as UTF-16; `text` is its UTF-8 form
  bool bigEndian = false;  // that UTF-16 is big-endian
  std::string text;
};
ModSettingsRead ReadModSettingsFile(const std::string& serverDir);

// Rewrites the file through the one writer (temporary file, flush, replace
// with retries). A file that cannot be read is left alone (kCannotRead).
FileWriteResult SetModActiveInFile(const std::string& serverDir, const std::string& package,
                                   bool active, const ReplacePolicy& policy = ReplacePolicy());
FileWriteResult SetGlobalEnableInFile(const std::string& serverDir, bool enabled,
                                      const ReplacePolicy& policy = ReplacePolicy());

}  // namespace korvane
