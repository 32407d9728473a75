// Obtaining SteamCMD when the data directory has none: Valve publishes a
// KeyValues manifest naming the current bootstrapper package with its size
// and SHA-256; the package is a ZIP (possibly behind a short header) that
// holds steamcmd.exe. Nothing is written unless every check has passed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/result.h"
#include "common/settings.h"
#include "platform/http.h"
#include "update/keyvalues.h"

namespace korvane {

// The manifest's address is a setting (common/settings.h).
// Where users download SteamCMD by hand.
constexpr char kSteamCmdManualDownload[] =
    "https://steamcdn-a.akamaihd.net/client/installer/steamcmd.zip";

struct SteamCmdPackage {
  std::string file;    // file name under the manifest's folder
  uint64_t size = 0;   // bytes
  std::string sha256;  // lower-case hex
};

// The bootstrapper package of a parsed manifest: the block
// "steamcmd_win32" (or, failing that, one marked IsBootstrapperPackage).
// False with a reason when it is missing or its fields are unusable: a file
// name that is not a plain name, a size that is not a positive number up to
// 64 MiB, a digest that is not 64 hex digits.
bool FindSteamCmdPackage(const KeyValues& manifest, SteamCmdPackage* package, std::string* error);

// The package's address: the manifest's address up to its last "/", then
// the file name. Empty when the manifest address has no path.
std::string PackageUrl(const std::string& manifestUrl, const std::string& file);

enum class SteamCmdStage { kManifest, kPackage };

// Ok when Steamcmd.exe is in place now; otherwise the code, and the detail
// worded for the user (SteamCmdMissingMessage puts it in its message).
struct SteamCmdFetchResult : Status {
  bool downloaded = false;  // Steamcmd.exe was written by this call
};

// Called while downloading; returning false cancels.
using SteamCmdProgress =
    std::function<bool(SteamCmdStage stage, uint64_t received, uint64_t total)>;

// Whether `dataDir` (ending with a separator) holds anything named
// Steamcmd.exe (yes when that cannot be told: it is never replaced).
bool SteamCmdInPlace(const std::string& dataDir);

// If `dataDir` has no Steamcmd.exe: fetches the
// manifest at `manifestUrl`, the package it names, checks size and
// SHA-256, extracts steamcmd.exe and writes it as Steamcmd.exe through a
// temporary file and a rename. An existing file is never touched.
SteamCmdFetchResult EnsureSteamCmd(const std::string& dataDir, const std::string& manifestUrl,
                                   HttpClient& http, const SteamCmdProgress& progress = {});

// The message shown when SteamCMD could not be obtained: what happened and
// how to place Steamcmd.exe by hand.
std::string SteamCmdMissingMessage(const std::string& dataDir, const std::string& reason);

}  // namespace korvane
