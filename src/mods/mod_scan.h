// Every mod of the dedicated server, of the three kinds hosts use:
// official mods (a folder with Info.json under Mods\Workshop, switched by
// ActiveModList lines of PalModSettings.ini), Pak mods
// (Pal\Content\Paks\~mods\x.pak, switched off as x.pak.disabled) and script mods of the
// UE4SS loader (Pal\Binaries\Win64\ue4ss\Mods\<name>\, switched by the
// enabled.txt in their folder or their line in mods.txt).
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "mods/mod_settings_file.h"

namespace korvane {

enum class ModKind { kOfficial, kPak, kScript };

// "官方", "Pak", "脚本".
const char* ModKindText(ModKind kind);

struct ModRow {
  ModKind kind = ModKind::kOfficial;
  std::string name;     // ModName; the file name of a Pak; the folder of a script mod
  std::string version;  // official mods only
  std::string author;   // official mods only
  bool enabled = false;
  // Official mods: Info.json declares no part with "IsServer": true, so the
  // server loads nothing of it (it is for the players' game).
  bool clientOnly = false;
  std::string packageName;  // official mods: the name ActiveModList uses
  std::string path;         // the mod's folder, or the .pak file (as it is named now)
  std::string problem;      // why Info.json could not be read, when it could not
};

struct ModScan {
  ModSettingsRead settings;  // the file as read (a read failure is kept here)
  ModSettings parsed;
  std::vector<ModRow> rows;  // official, then Pak, then script mods; by name within each
};

// Folders the kinds live in (ending with the separator).
std::string PakModsDir(const std::string& serverDir);
std::string ScriptModsDir(const std::string& serverDir);

ModScan ScanMods(const std::string& serverDir);

// Reads one Info.json; false with `row->problem` set when it is not JSON
// or names no PackageName.
bool ReadModInfo(const std::string& json, ModRow* row);

// Whether mods.txt of the script loader switches `name` on ("Name : 1").
bool ModsTxtEnables(const std::string& modsTxt, const std::string& name);
// mods.txt with `name`'s line switched off ("Name : 0"), other bytes kept.
std::string ModsTxtDisabling(const std::string& modsTxt, const std::string& name);

}  // namespace korvane
