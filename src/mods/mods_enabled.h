// Whether the game server of a folder would load any mod: the official
// mods (Mods\PalModSettings.ini), .pak files in Pal\Content\Paks\~mods and
// script mods of the UE4SS loader. Game updates break mods, so the update
// and the start ask this before they act.
#pragma once

#include <string>

namespace korvane {

// Below the server folder.
constexpr char kModSettingsRel[] = "Mods\\PalModSettings.ini";
constexpr char kPakModsRel[] = "Pal\\Content\\Paks\\~mods";
constexpr char kScriptModsRel[] = "Pal\\Binaries\\Win64\\ue4ss\\Mods";
// Where a start without mods puts ~mods for its run: outside Paks, since the
// engine mounts every .pak anywhere below Paks, whatever the folder's name.
constexpr char kPakModsAsideRel[] = "Pal\\Content\\~mods (set aside by Korvane)";
// The rest a start without mods sets aside, since -NoMods leaves them
// loading: the Blueprint mods UE4SS loads from Paks\LogicMods, and UE4SS
// itself (its dwmapi.dll, which Windows loads beside the server's program,
// and its ue4ss folder), each to a place nothing loads from.
constexpr char kLogicModsRel[] = "Pal\\Content\\Paks\\LogicMods";
constexpr char kLogicModsAsideRel[] = "Pal\\Content\\LogicMods (set aside by Korvane)";
constexpr char kUe4ssLoaderRel[] = "Pal\\Binaries\\Win64\\dwmapi.dll";
constexpr char kUe4ssLoaderAsideRel[] = "Pal\\Binaries\\dwmapi.dll (set aside by Korvane)";
constexpr char kUe4ssRel[] = "Pal\\Binaries\\Win64\\ue4ss";
constexpr char kUe4ssAsideRel[] = "Pal\\Binaries\\ue4ss (set aside by Korvane)";

struct EnabledMods {
  bool official = false;  // bGlobalEnableMod on and at least one ActiveModList line
  bool pak = false;       // a .pak in ~mods (or in its copy set aside for a start without mods)
  bool script = false;    // a UE4SS mod switched on by its enabled.txt or by mods.txt
  bool Any() const { return official || pak || script; }
};

// The text of PalModSettings.ini: its [PalModSettings] section has
// bGlobalEnableMod true and names at least one package in ActiveModList.
// Keys and the section name are read without regard to case, as the
// engine reads them; UTF-8 with or without a byte-order mark and UTF-16 LE
// are understood.
bool OfficialModsEnabled(const std::string& iniBytes);
// The text of UE4SS's mods.txt: a line "<name> : 1" (blanks optional) that
// is no comment.
bool ModsTxtEnablesAny(const std::string& bytes);

// Looks at the folder now. `serverDir` ends with a separator.
EnabledMods FindEnabledMods(const std::string& serverDir);
inline bool AnyModEnabled(const std::string& serverDir) { return FindEnabledMods(serverDir).Any(); }

}  // namespace korvane
