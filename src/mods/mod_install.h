// Installing a mod from a ZIP, a folder or a .pak file: where its files go,
// the names an archive may use, and the staging that keeps a half-written
// mod away from the game.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/result.h"
#include "mods/mod_scan.h"

namespace korvane {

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

// Whether a ZIP entry's name stays inside the folder it is extracted into:
// relative, no drive letter, no "." or ".." step.
bool SafeEntryName(const std::string& name);
// Whether a part of the path is a name Windows keeps for a device (CON,
// PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, also with an extension: COM1.txt):
// such a file cannot be made, and opening it reaches the device.
bool HasReservedPart(const std::string& name);

}  // namespace korvane
