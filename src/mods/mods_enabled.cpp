/*
 * Tells which kinds of mods a server folder has switched on, looking at the disk anew on each call
 * and keeping no state. FindEnabledMods hands the settings file's bytes to OfficialModsEnabled,
 * searches folders for Pak files, and for script mods asks mods.txt first, then the enabled.txt
 * files. A file or folder that cannot be read counts as holding no enabled mod.
 */
#include "mods/mods_enabled.h"

#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/text.h"
#include "mods/mod_settings_file.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

// The names and values of mods.txt that this reads are ASCII: a UTF-16 LE
// file is read by its low bytes, and anything else becomes '?'.
std::string AsciiText(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      // The bytes 31 00 give "1", but 31 01 gives '?', so a wide character never passes for the
      // ASCII one sharing its low byte.
      text.push_back(bytes[i + 1] == 0 ? bytes[i] : '?');
    }
    return text;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  return bytes;
}

template <typename Fn>
void ForEachLine(const std::string& text, Fn fn) {
  size_t start = 0;
  // With <=, "a\n" yields "a" and then an empty line, and an empty text yields one empty line, so
  // callbacks must accept those.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fn(TrimBlanks(line));
    start = end + 1;
  }
}

bool HasSuffixIgnoringCase(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() &&
         EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

// A .pak anywhere below `folder` (mods come in folders of their own too).
bool HoldsPak(const std::string& folder) {
  std::error_code ec;
  fs::recursive_directory_iterator it(PathFromUtf8(folder), ec), end;
  // The cap bounds the walk in a huge tree; a missing folder sets ec at once and the loop never
  // runs.
  for (int seen = 0; !ec && it != end && seen < 100000; it.increment(ec), ++seen) {
    // A switched-off x.pak.disabled fails the suffix test, and a folder named x.pak fails the file
    // test.
    if (HasSuffixIgnoringCase(PathToUtf8(it->path().filename()), ".pak") &&
        it->is_regular_file(ec)) {
      return true;
    }
  }
  return false;
}

bool ScriptModEnabled(const std::string& modsDir) {
  std::string bytes;
  if (ReadWholeFile(JoinPath(modsDir, "mods.txt"), &bytes, 1 << 20) && ModsTxtEnablesAny(bytes)) {
    return true;
  }
  std::error_code ec;
  for (fs::directory_iterator it(PathFromUtf8(modsDir), ec), end; !ec && it != end;
       it.increment(ec)) {
    // Kept apart from ec, so an entry that cannot be examined is passed over without ending the
    // loop.
    std::error_code fileError;
    if (it->is_directory(fileError) && fs::is_regular_file(it->path() / "enabled.txt", fileError)) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool OfficialModsEnabled(const std::string& iniBytes) {
  const ModSettings settings = ParseModSettings(ModSettingsText(iniBytes));
  return settings.globalEnabled && !settings.activeMods.empty();
}

bool ModsTxtEnablesAny(const std::string& bytes) {
  bool any = false;
  ForEachLine(AsciiText(bytes), [&](const std::string& line) {
    if (line.empty() || line[0] == ';' || line.compare(0, 2, "--") == 0) return;
    const size_t colon = line.find(':');
    if (colon == std::string::npos || TrimBlanks(line.substr(0, colon)).empty()) return;
    // Only exactly "1" counts after trimming, and a later "Other : 0" does not undo it.
    if (TrimBlanks(line.substr(colon + 1)) == "1") any = true;
  });
  return any;
}

EnabledMods FindEnabledMods(const std::string& serverDir) {
  EnabledMods mods;
  std::string ini;
  mods.official = ReadWholeFile(JoinPath(serverDir, kModSettingsRel), &ini, 1 << 20) &&
                  OfficialModsEnabled(ini);
  // Set aside for a start without mods, they come back when it ends.
  mods.pak = HoldsPak(JoinPath(serverDir, kPakModsRel)) ||
             HoldsPak(JoinPath(serverDir, kPakModsAsideRel));
  // The whole ue4ss folder is set aside, so its Mods folder is looked for beneath the new place.
  mods.script = ScriptModEnabled(JoinPath(serverDir, kScriptModsRel)) ||
                ScriptModEnabled(JoinPath(JoinPath(serverDir, kUe4ssAsideRel), "Mods"));
  return mods;
}

}  // namespace korvane
