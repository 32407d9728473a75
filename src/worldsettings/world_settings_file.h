// The game's world-settings file, PalWorldSettings.ini: every setting stands
// on the one line OptionSettings=(Key=Value,...). The file is UTF-8; the
// program holds its text as UTF-8 too, so no character is lost on the way.
#pragma once

#include <string>
#include <vector>

#include "worldsettings/settings_catalog.h"

namespace korvane {

constexpr char kWorldSettingsFileName[] = "PalWorldSettings.ini";
constexpr char kWorldSettingsHeader[] = "[/Script/Pal.PalGameWorldSettings]";

// serverDir + "Pal\Saved\Config\WindowsServer\" (with the trailing separator).
std::string WorldSettingsDir(const std::string& serverDir);
// WorldSettingsDir + "PalWorldSettings.ini".
std::string WorldSettingsPath(const std::string& serverDir);

// The built-in file written when the game's file is missing or next to
// empty: pure ASCII with CR LF line ends.
const std::string& DefaultWorldSettings();

// Creates the configuration directories and writes the default file when the
// file is missing or holds 10 bytes or fewer. A file that exists but cannot
// be read is left alone.
void EnsureWorldSettingsFile(const std::string& serverDir);

// One element of the OptionSettings list: `raw` is its exact text, `key` the
// text before its first "=" (empty without one), `value` the text after it.
struct OptionElement {
  std::string key;
  std::string value;
  std::string raw;
};

// The elements of the first OptionSettings=( ... ) list of the text (marker
// without regard to case). A double-quoted string runs to its closing quote
// (a backslash inside it escapes the next character) and a parenthesised
// value runs to its matching ")", so commas and parentheses inside values do
// not end an element or the list. Should the quotes not pair up, the list is
// read once more taking quotes as plain characters; should a "(" inside a
// bare text stay unclosed, once more counting only the "(" that start a
// value (after "=", "(" or ","). Elements that are empty
// or blank are skipped. False, with no elements, when the marker or the
// list's closing ")" is missing.
bool ReadOptionSettings(const std::string& text, std::vector<OptionElement>* elements);

// The working copy of the settings: the catalog rows with their values, and
// the file's elements that have no row, kept in file order exactly as read
// so that a save gives them back to the game unchanged.
struct WorldSettings {
  std::vector<SettingRow> rows = CatalogRows();
  std::vector<std::string> extras;
};

// Puts each element into the row whose key equals the element's key without
// regard to case (a later duplicate wins); an element without a row goes to
// `extras`. Values of rows are made valid UTF-8 ("?" for each bad byte).
void ApplyOptionSettings(const std::vector<OptionElement>& elements, WorldSettings* settings);

// EnsureWorldSettingsFile, then reads the file (up to its first zero byte)
// into `settings`. A file without a complete list loads nothing.
void LoadWorldSettings(const std::string& serverDir, WorldSettings* settings);

// The value a save writes for a row: ServerDescription, BanListURL and
// Region are put in double quotes; in any other value each "," becomes the
// full-width comma "，".
std::string SavedValue(const SettingRow& row);

// The whole file a save writes: the header line, CR LF, then
// "OptionSettings=(" + the rows in catalog order + the extras + ")", with no
// line break at the end and no byte-order mark.
std::string WorldSettingsText(const WorldSettings& settings);

// Writes WorldSettingsText through a temporary file and a rename, so the old
// file stays whole when the write fails. Returns whether it was written.
bool SaveWorldSettings(const WorldSettings& settings, const std::string& path);

}  // namespace korvane
