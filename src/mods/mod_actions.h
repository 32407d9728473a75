// What the mods window does to the server's files: switching a mod on or
// off, installing one from a ZIP, a folder or a .pak file, and removing one
// (moved aside into PaLWorld_Data\Mods_Removed\<stamp>\, never deleted).
// Each result's detail is the sentence shown to the host and logged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "common/result.h"
#include "mods/mod_scan.h"

namespace korvane {

constexpr char kModsRemovedFolder[] = "Mods_Removed";

// Switches one mod: an official mod's ActiveModList line, a Pak file's
// ".disabled" ending (with its .utoc/.ucas beside it), a script mod's
// enabled.txt (and its mods.txt line when that switches it on).
Status SetModEnabled(const std::string& serverDir, const ModRow& mod, bool enabled,
                     const ReplacePolicy& policy = ReplacePolicy());

struct ModInstall : Status {
  ModKind kind = ModKind::kOfficial;
  std::string name;    // PackageName, or the .pak files' names
  std::string target;  // the folder or file made
};

// Where an install writes its files before they are moved into place: in
// the server's folder (the same volume, so the last step is a rename) but
// outside every folder the game loads, so a start meanwhile never loads a
// half-written mod.
constexpr char kModStagingRel[] = "Korvane_Installing";
std::string ModStagingRoot(const std::string& serverDir);

// The moves of an install, replaceable in tests (a rename refused half-way,
// as a virus scanner holding a file makes Windows do).
struct InstallDisk {
  std::function<bool(const std::string& from, const std::string& to)> rename;
};

// Installs from `source`: a .zip, a folder or a .pak file. A mod with
// Info.json goes to Mods\Workshop\<PackageName>\, .pak files (with their
// .utoc/.ucas) to ~mods; anything else is refused. A ZIP is refused before
// anything is written when an entry would land outside the mod's folder (a
// "..", an absolute path, a drive letter), uses a Windows device name, or
// names the same file as another once letter case is ignored. The files are
// written into a staging folder (ModStagingRoot) and moved into place at
// the end; a move that fails takes the ones made back, so a failure leaves
// no half-installed mod.
ModInstall InstallMod(const std::string& serverDir, const std::string& source,
                      const InstallDisk& disk = {});

// What an install of a ZIP would place where, decided without touching any
// folder: each file's name in the archive and its path (UTF-8, '/'
// separators) below the mod's folder (the official mod's folder, or ~mods).
struct PlannedFile {
  std::string from;
  std::string to;
};
struct InstallPlan : Status {
  ModKind kind = ModKind::kOfficial;
  std::string name;  // PackageName, or the .pak files' names
  std::vector<PlannedFile> files;  // in the order they are moved into place
};
InstallPlan PlanZipInstall(const std::string& zipBytes);

// Removes what installs that never finished left behind (the panel ended
// during one): the staging area, and the ".korvane-install-N" folders that
// earlier versions staged inside ~mods and Mods\Workshop. Returns the
// folders removed. Only while no install runs (the panel's start).
std::vector<std::string> SweepStaleStaging(const std::string& serverDir);

// Moves the mod to dataDir\Mods_Removed\<stamp>\ (a "-2" etc. is added
// when that folder is taken). An official mod's ActiveModList line stays.
struct ModRemoval : Status {
  std::string movedTo;
};
ModRemoval RemoveMod(const std::string& dataDir, const ModRow& mod, const std::string& stamp,
                     const ReplacePolicy& policy = ReplacePolicy());

// Whether a ZIP entry's name stays inside the folder it is extracted into:
// relative, no drive letter, no "." or ".." step.
bool SafeEntryName(const std::string& name);
// Whether a part of the path is a name Windows keeps for a device (CON,
// PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, also with an extension: COM1.txt):
// such a file cannot be made, and opening it reaches the device.
bool HasReservedPart(const std::string& name);

// What may be done while the server runs. A running server holds its Pak
// files open, so on Windows they can neither be renamed nor moved: those
// changes wait for a stop. The other changes are read only at the next
// start: they are made when the host restarts the server with them.
enum class RunningRule { kFree, kNeedsRestart, kNeedsStop };
enum class ModChange { kSwitch, kInstall, kRemove, kGlobalSwitch };
RunningRule RuleWhileRunning(ModChange change, ModKind kind, bool serverRunning);

}  // namespace korvane
