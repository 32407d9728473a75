/*
 * Lists the mods found in a server's folder by reading the disk, without writing to it. ScanMods
 * reads the settings first, because an official mod's on/off state comes from there and not from
 * its folder; it then appends official, Pak and script rows to one shared vector, in that order. A
 * folder that cannot be listed adds no rows instead of failing the scan, and a bad Info.json
 * leaves its row in place with a problem text. The Info.json and mods.txt functions work on text
 * alone, so a caller can use them without a server folder.
 */
#include "mods/mod_scan.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/text.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr char kDisabledSuffix[] = ".disabled";

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         EqualsIgnoringAsciiCase(std::string_view(text).substr(text.size() - tail.size()), tail);
}

// A number is taken as its JSON text, so "Version": 1.2 gives "1.2" just as the string would. A
// missing key, null, boolean, array or object gives an empty string.
std::string JsonText(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return "";
}

// The folders directly inside `dir`, sorted by name.
std::vector<fs::path> Subfolders(const std::string& dir) {
  std::vector<fs::path> folders;
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(dir), ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec, which ends the loop: an entry whose type cannot be read is skipped and
    // the listing goes on.
    std::error_code typeEc;
    if (it->is_directory(typeEc)) folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void ScanOfficial(const std::string& root, const ModSettings& settings, std::vector<ModRow>* rows) {
  for (const fs::path& folder : Subfolders(root)) {
    const fs::path info = folder / "Info.json";
    if (!IsFile(info)) continue;  // only a folder with Info.json is a mod to the loader
    ModRow row;
    row.kind = ModKind::kOfficial;
    row.path = PathToUtf8(folder);
    // The folder's name stands until ReadModInfo finds a ModName, so a mod with a broken Info.json
    // still has a name to show.
    row.name = PathToUtf8(folder.filename());
    std::string json;
    if (!ReadWholeFile(PathToUtf8(info), &json, 4 * 1024 * 1024)) {
      row.problem = "Info.json 无法读取";
    } else {
      ReadModInfo(json, &row);
    }
    // Both ways ReadModInfo fails leave packageName empty, so such a row counts as off.
    row.enabled = !row.packageName.empty() && ListsPackage(settings, row.packageName);
    rows->push_back(std::move(row));
  }
}

// Looks through subfolders too. Only the .pak makes a row; .utoc and .ucas files beside it are
// passed over, so a mod of three files is listed once.
void ScanPaks(const std::string& serverDir, std::vector<ModRow>* rows) {
  std::vector<ModRow> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(PathFromUtf8(PakModsDir(serverDir)), ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    const std::string file = PathToUtf8(it->path().filename());
    const bool on = EndsWithIgnoringCase(file, ".pak");
    const bool off = EndsWithIgnoringCase(file, std::string(".pak") + kDisabledSuffix);
    if (!on && !off) continue;
    ModRow row;
    row.kind = ModKind::kPak;
    row.enabled = on;
    row.path = PathToUtf8(it->path());
    // sizeof counts the closing zero, hence the - 1: "A.pak.disabled" has 14 characters, loses 9
    // and becomes "A.pak", the same name it has when switched on.
    row.name = on ? file : file.substr(0, file.size() - (sizeof kDisabledSuffix - 1));
    found.push_back(std::move(row));
  }
  std::sort(found.begin(), found.end(), [](const ModRow& a, const ModRow& b) {
    return LowerAscii(a.name) < LowerAscii(b.name);
  });
  rows->insert(rows->end(), found.begin(), found.end());
}

void ScanScripts(const std::string& serverDir, std::vector<ModRow>* rows) {
  const std::string dir = ScriptModsDir(serverDir);
  std::string modsTxt;
  ReadWholeFile(JoinPath(dir, "mods.txt"), &modsTxt, 1024 * 1024);
  for (const fs::path& folder : Subfolders(dir)) {
    const std::string name = PathToUtf8(folder.filename());
    // "shared" holds libraries the script mods load, not a mod.
    if (EqualsIgnoringAsciiCase(name, "shared")) continue;
    ModRow row;
    row.kind = ModKind::kScript;
    row.name = name;
    row.path = PathToUtf8(folder);
    // Either switch is enough, and enabled.txt counts by being there, whatever it holds. Switching
    // a mod off therefore has to deal with both.
    row.enabled = IsFile(folder / "enabled.txt") || ModsTxtEnables(modsTxt, name);
    rows->push_back(std::move(row));
  }
}

// "Name : 1" -> name and switch; false for comments and other lines.
bool ModsTxtLine(const std::string& raw, std::string* name, std::string* value) {
  const std::string line = TrimWhiteSpace(raw);
  if (line.empty() || line[0] == ';') return false;
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  *name = TrimWhiteSpace(line.substr(0, colon));
  *value = TrimWhiteSpace(line.substr(colon + 1));
  return true;
}

}  // namespace

const char* ModKindText(ModKind kind) {
  switch (kind) {
    case ModKind::kOfficial: return "官方";
    case ModKind::kPak: return "Pak";
    case ModKind::kScript: return "脚本";
  }
  return "";
}

std::string PakModsDir(const std::string& serverDir) {
  return JoinPath(serverDir, "Pal\\Content\\Paks\\~mods\\");
}

std::string ScriptModsDir(const std::string& serverDir) {
  return JoinPath(serverDir, "Pal\\Binaries\\Win64\\ue4ss\\Mods\\");
}

// Fills the row as far as it can: when PackageName is missing it returns false, but name, version,
// author and clientOnly are already set.
bool ReadModInfo(const std::string& jsonText, ModRow* row) {
  std::string text = jsonText;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  const nlohmann::json info = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error yields a discarded value, which is no object, so broken
  // text and valid JSON such as [] both end here.
  if (!info.is_object()) {
    row->problem = "Info.json 不是有效的 JSON";
    return false;
  }
  row->packageName = JsonText(info, "PackageName");
  const std::string modName = JsonText(info, "ModName");
  if (!modName.empty()) row->name = modName;
  row->version = JsonText(info, "Version");
  row->author = JsonText(info, "Author");
  bool server = false;
  auto rules = info.find("InstallRule");
  if (rules != info.end() && rules->is_array()) {
    for (const nlohmann::json& rule : *rules) {
      auto isServer = rule.is_object() ? rule.find("IsServer") : rule.end();
      if (rule.is_object() && isServer != rule.end() && isServer->is_boolean() &&
          isServer->get<bool>()) {
        server = true;
      }
    }
  }
  // One rule with IsServer set to the boolean true makes it a server mod. Without InstallRule, or
  // with "true" as a string, it counts as client only.
  row->clientOnly = !server;
  if (row->packageName.empty()) {
    row->problem = "Info.json 没有 PackageName";
    return false;
  }
  return true;
}

bool ModsTxtEnables(const std::string& modsTxt, const std::string& name) {
  bool on = false;
  size_t at = 0;
  while (at <= modsTxt.size()) {
    size_t nl = modsTxt.find('\n', at);
    if (nl == std::string::npos) nl = modsTxt.size();
    std::string lineName, value;
    if (ModsTxtLine(modsTxt.substr(at, nl - at), &lineName, &value) &&
        EqualsIgnoringAsciiCase(lineName, name)) {
      // A later line for the same name overrides an earlier one: "A : 1" followed by "A : 0" is
      // off. A value other than exactly 1 is off too.
      on = value == "1";
    }
    at = nl + 1;
  }
  return on;
}

// Changes every line that switches the mod on, not just the first, since ModsTxtEnables goes by
// the last one. Other text, spacing and a missing final newline are kept: "A : 1\nB : 1" for "a"
// becomes "A : 0\nB : 1".
std::string ModsTxtDisabling(const std::string& modsTxt, const std::string& name) {
  std::string out;
  size_t at = 0;
  while (at < modsTxt.size()) {
    size_t nl = modsTxt.find('\n', at);
    const size_t end = nl == std::string::npos ? modsTxt.size() : nl;
    std::string line = modsTxt.substr(at, end - at);
    std::string lineName, value;
    if (ModsTxtLine(line, &lineName, &value) && EqualsIgnoringAsciiCase(lineName, name) &&
        value == "1") {
      // Searched from the end because the name may hold a 1 as well: in "Mod1 : 1" only the value
      // may change. The trimmed value is "1", so the last 1 in the line is the value.
      const size_t one = line.rfind('1');
      line[one] = '0';
    }
    out += line;
    if (nl != std::string::npos) out += '\n';
    at = end + 1;
  }
  return out;
}

ModScan ScanMods(const std::string& serverDir) {
  ModScan scan;
  scan.settings = ReadModSettingsFile(serverDir);
  scan.parsed = ParseModSettings(scan.settings.text);
  ScanOfficial(WorkshopDir(serverDir), scan.parsed, &scan.rows);
  // A WorkshopRootDir elsewhere (the Steam client's workshop folder) is
  // read by the server too.
  const std::string root = scan.parsed.workshopRootDir;
  if (!root.empty()) {
    std::error_code ec;
    // Compares the folders themselves, not their spelling; without this, a root naming the default
    // folder another way would list its mods twice. A failed comparison gives false, and a root
    // that does not exist then adds no rows.
    const bool same = fs::equivalent(PathFromUtf8(root), PathFromUtf8(WorkshopDir(serverDir)), ec);
    if (!same) ScanOfficial(root, scan.parsed, &scan.rows);
  }
  // Done before the Pak and script rows are appended, so it orders official mods only and the
  // three kinds stay in groups. Being stable, it keeps equal names in scan order, the server's own
  // folder first.
  std::stable_sort(scan.rows.begin(), scan.rows.end(), [](const ModRow& a, const ModRow& b) {
    return LowerAscii(a.name) < LowerAscii(b.name);
  });
  ScanPaks(serverDir, &scan.rows);
  ScanScripts(serverDir, &scan.rows);
  return scan;
}

}  // namespace korvane
