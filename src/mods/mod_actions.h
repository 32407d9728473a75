// What the mods window does to the server's files: switching a mod on or
// off, installing one (mods/mod_install.h), and removing one (moved aside
// into PaLWorld_Data\Mods_Removed\<stamp>\, never deleted).
// Each result's detail is the sentence shown to the host and logged.
#pragma once

#include <string>

#include "common/file_util.h"
#include "common/result.h"
#include "mods/mod_install.h"
#include "mods/mod_scan.h"

namespace korvane {

constexpr char kModsRemovedFolder[] = "Mods_Removed";

// Switches one mod: an official mod's ActiveModList line, a Pak file's
// ".disabled" ending (with its .utoc/.ucas beside it), a script mod's
// enabled.txt (and its mods.txt line when that switches it on).
Status SetModEnabled(const std::string& serverDir, const ModRow& mod, bool enabled,
                     const ReplacePolicy& policy = ReplacePolicy());

// Moves the mod to dataDir\Mods_Removed\<stamp>\ (a "-2" etc. is added
// when that folder is taken). An official mod's ActiveModList line stays.
struct ModRemoval : Status {
  std::string movedTo;
};
ModRemoval RemoveMod(const std::string& dataDir, const ModRow& mod, const std::string& stamp,
                     const ReplacePolicy& policy = ReplacePolicy());

// What may be done while the server runs. A running server holds its Pak
// files open, so on Windows they can neither be renamed nor moved: those
// changes wait for a stop. The other changes are read only at the next
// start: they are made when the host restarts the server with them.
enum class RunningRule { kFree, kNeedsRestart, kNeedsStop };
enum class ModChange { kSwitch, kInstall, kRemove, kGlobalSwitch };
RunningRule RuleWhileRunning(ModChange change, ModKind kind, bool serverRunning);

}  // namespace korvane
