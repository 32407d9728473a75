// "Update only when needed": the installed server's build id (from the app
// manifest SteamCMD keeps) against Steam's current public build (from
// SteamCMD's app_info_print), and the decision whether a start runs the
// update script.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/program_run.h"

namespace korvane {

constexpr char kServerAppId[] = "2394010";
// SteamCMD answers from its cache file when it has one, and a stale cache
// answers the old build, so the file goes before each question.
constexpr char kAppInfoArguments[] =
    "+login anonymous +app_info_update 1 +app_info_print 2394010 +quit";
// The whole question: SteamCMD may update itself first on a slow line.
constexpr int kAppInfoTimeoutMs = 180 * 1000;

// dataDir + "steamapps\appmanifest_2394010.acf" and
// dataDir + "appcache\appinfo.vdf", with the platform's separator.
std::string AppManifestPath(const std::string& dataDir);
std::string AppInfoCachePath(const std::string& dataDir);

// A build id is a decimal number; anything else is treated as unknown.
bool IsBuildId(const std::string& text);

// "AppState" → "buildid" of an app manifest's text; nullopt when the text is
// no KeyValues or holds no usable build id.
std::optional<std::string> InstalledBuildIdFromManifest(const std::string& manifestText);
// The same, read from dataDir's manifest (nullopt when the file is missing).
std::optional<std::string> InstalledBuildId(const std::string& dataDir);

// The public branch's build id from SteamCMD's printed output: the KeyValues
// block that opens with the line "2394010", amid SteamCMD's own progress and
// status lines; "depots" → "branches" → "public" → "buildid". nullopt when no
// such block or value is found.
std::optional<std::string> SteamBuildIdFromAppInfo(const std::string& output);

// Runs a program with its console hidden and its output captured, bounded in
// time: RunProgramCaptured (platform/program_run.h); tests bring a fake.
using RunProgramFn = std::function<ProgramRun(const std::string& program,
                                              const std::string& arguments,
                                              const std::string& workingDir, int timeoutMs)>;

struct SteamBuildQuery {
  std::optional<std::string> buildId;
  enum class Failure { kNone, kCacheNotRemoved, kNotStarted, kTimedOut, kNoBuildId };
  Failure failure = Failure::kNone;
};

// Removes the cached appinfo.vdf, runs dataDir's Steamcmd.exe with
// kAppInfoArguments in dataDir and reads the answer. A cache that cannot be
// removed fails at once: its answer could be the old build.
SteamBuildQuery QuerySteamBuildId(const std::string& dataDir, const RunProgramFn& run);

// What a start with "自动更新服务端" ticked does.
struct UpdateDecision {
  enum class Reason { kAlwaysValidate, kInstalledUnknown, kSteamUnknown, kNewBuild, kUpToDate };
  bool runUpdate = true;
  Reason reason = Reason::kAlwaysValidate;
};
// Skips only when both ids are known and equal and Always_Validate is off;
// anything unknown runs the update script, as every start did before.
UpdateDecision DecideUpdate(const std::optional<std::string>& installed,
                            const std::optional<std::string>& steam, bool alwaysValidate);

// Everything a start needs to decide and to log it.
struct BuildCheck {
  UpdateDecision decision;
  std::optional<std::string> installed;
  SteamBuildQuery steam;  // not asked when Always_Validate is on
};
// Reads the installed build and, unless `alwaysValidate`, asks SteamCMD for
// Steam's (through `run`), then decides.
BuildCheck CheckBuild(const std::string& dataDir, bool alwaysValidate, const RunProgramFn& run);

}  // namespace korvane
