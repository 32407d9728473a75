// The game's world-settings file, PalWorldSettings.ini: every setting stands
// on the one line OptionSettings=(Key=Value,...). The file is UTF-8; the
// program holds its text as UTF-8 too, so no character is lost on the way.
#pragma once

#include <string>
#include <utility>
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

// The default file the installed server ships beside PalServer.exe, with
// every key of its build and the build's defaults.
constexpr char kInstalledDefaultsFileName[] = "DefaultPalWorldSettings.ini";
std::string InstalledDefaultsPath(const std::string& serverDir);

// The [/Script/Pal.PalGameWorldSettings] section of a file's text, from its
// header line up to the next section header or the end, exactly as it
// stands; empty when the text has no such section.
std::string SettingsSectionOf(const std::string& text);

// The text the game's settings file starts with: the installed default
// file's settings section when there is one, else the built-in default.
std::string FirstUseWorldSettings(const std::string& serverDir);

// Creates the configuration directories and writes the first-use file
// (FirstUseWorldSettings) when the file is missing or holds 10 bytes or
// fewer. A file that exists but cannot be read is left alone.
void EnsureWorldSettingsFile(const std::string& serverDir);

// One element of the OptionSettings list: `raw` is its exact text, `key`
// the text before its first "=" outside quotes and parentheses with the
// blanks around it removed (as the game reads keys), `value` the text after
// that "=" exactly. An element without "=" has no key (`keyed` false) and
// its whole text as value.
struct OptionElement {
  std::string key;
  std::string value;
  std::string raw;
  bool keyed = false;
};

// How the list was read.
enum class ListReading {
  kExact,              // quotes and parentheses as the game reads them
  kQuotesUnpaired,     // quotes never paired up: read as plain characters
  kParenthesisUnclosed,  // a "(" inside a bare text was never closed
};

// The elements of the first OptionSettings=( ... ) list of the text (marker
// without regard to case). A double-quoted string runs to its closing quote
// (a backslash inside it escapes the next character) and a parenthesised
// value runs to its matching ")", so commas and parentheses inside values do
// not end an element or the list. Should the quotes not pair up, the list is
// read once more taking quotes as plain characters; should a "(" inside a
// bare text stay unclosed, once more counting only the "(" that start a
// value (after "=", "(" or ","); `reading` tells which. Elements that are
// empty or blank are skipped. False, with no elements, when the marker or
// the list's closing ")" is missing.
bool ReadOptionSettings(const std::string& text, std::vector<OptionElement>* elements,
                        ListReading* reading = nullptr);

// Where each element of the first OptionSettings=( ... ) list stands in the
// text: [begin, end) of its raw text, its key as ReadOptionSettings gives it
// (empty when it has none), and where the list's closing ")" is. Only a list
// read exactly (quotes and parentheses paired as the game reads them)
// counts: false otherwise, as when the marker or the ")" is missing.
struct OptionSpan {
  size_t begin = 0;
  size_t end = 0;
  std::string key;
};
bool ReadOptionSpans(const std::string& text, std::vector<OptionSpan>* spans, size_t* listEnd);

// What the installed default file offers: its settings section as shipped
// and the elements of its list. `found` only when the file was read and its
// section holds a complete list.
struct InstalledDefaults {
  bool found = false;
  std::string section;
  std::vector<OptionElement> elements;
};
InstalledDefaults ReadInstalledDefaults(const std::string& serverDir);

// The working copy of the settings: the catalog rows with their values, then
// one row per element of the file that has no catalog row, in file order.
struct WorldSettings {
  std::vector<SettingRow> rows = CatalogRows();
};

// The installed defaults under the rows: a catalog row of a key the default
// file holds takes its value as value and default; every other key of the
// default file becomes a row of its own (named from the second table), with
// the default as its value, and is written by a save like any row.
void ApplyInstalledDefaults(const std::vector<OptionElement>& elements, WorldSettings* settings);

// Puts each element into the catalog row whose key equals the element's key
// without regard to case (a later duplicate wins), else into the row the
// installed defaults gave that key; an element without a row becomes an
// extra row, named from the second table when it describes the key. Values are made valid UTF-8 ("?" for each bad
// byte); false when that changed a value.
bool ApplyOptionSettings(const std::vector<OptionElement>& elements, WorldSettings* settings);

// What a load found. A file that could not be read completely is not to be
// saved over without the host's word: a save would write catalog values or
// re-cut values over what the file holds.
struct WorldSettingsLoad {
  bool complete = true;
  std::string detail;  // why not, for the host (Chinese, UTF-8)
};

// EnsureWorldSettingsFile, then the installed defaults (when the server
// folder has them), then the file (up to its first zero byte) into
// `settings`. A file without a complete list loads nothing of its own.
WorldSettingsLoad LoadWorldSettings(const std::string& serverDir, WorldSettings* settings);
// The same on the file's bytes.
WorldSettingsLoad LoadWorldSettingsText(std::string bytes, WorldSettings* settings);

// The value a save writes for a catalog row (see WrittenValue):
// ServerDescription, BanListURL and Region are always quoted; a text value
// holding "," "(" ")" or "\"" is quoted with \" for a quote inside; a number or
// choice holding commas gets the full-width comma "，"; any other value,
// and any value already quoted, is written as it is.
std::string SavedValue(const SettingRow& row);

// The element a save writes for a row: key=value for a catalog row; for an
// extra row its text as read while its value is untouched and the text
// reads back as itself, else its key and its value written as above.
std::string SavedElement(const SettingRow& row);

// The elements of the extra rows as a save writes them.
std::vector<std::string> ExtraElements(const WorldSettings& settings);

// What the settings mean, for comparing two loads: per row its key and its
// value with quoting undone.
std::vector<std::pair<std::string, std::string>> SettingsMeaning(const WorldSettings& settings);

// The whole file a save writes: the header line, CR LF, then
// "OptionSettings=(" + the rows in list order + ")", with no line break at
// the end and no byte-order mark. A retired key is written only when the
// file had it.
std::string WorldSettingsText(const WorldSettings& settings);

// Writes WorldSettingsText through a temporary file and a rename, so the old
// file stays whole when the write fails. Returns whether it was written.
bool SaveWorldSettings(const WorldSettings& settings, const std::string& path);

// Copies the file at `path` byte for byte to a new name beside it,
// "PalWorldSettings.ini.bak", else ".bak2", ".bak3"... so an older copy is
// never replaced. True with the copy's path, or true with an empty path when
// there is no file to keep; false when the file exists but could not be
// copied.
bool KeepCopyBeside(const std::string& path, std::string* copyPath);

}  // namespace korvane
