#include "update/build_id.h"

#include <filesystem>
#include <system_error>

#include "common/file_util.h"
#include "update/keyvalues.h"
#include "update/update_scripts.h"

namespace korvane {
namespace {

// Manifests are a few KiB; SteamCMD's whole answer for one app some tens.
constexpr size_t kMaxManifestBytes = 1024 * 1024;

std::string InDataDir(const std::string& dataDir, const char* folder, const std::string& file) {
  return PathToUtf8(PathFromUtf8(dataDir) / folder / file);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The end of the block whose "{" is at `open`: one past its matching "}",
// skipping quoted strings (with their escapes); npos when it never closes.
size_t BlockEnd(const std::string& text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return std::string::npos;
}

}  // namespace

std::string AppManifestPath(const std::string& dataDir) {
  return InDataDir(dataDir, "steamapps", std::string("appmanifest_") + kServerAppId + ".acf");
}

std::string AppInfoCachePath(const std::string& dataDir) {
  return InDataDir(dataDir, "appcache", "appinfo.vdf");
}

bool IsBuildId(const std::string& text) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::string> InstalledBuildIdFromManifest(const std::string& manifestText) {
  KeyValues root;
  std::string error;
  if (!ParseKeyValues(manifestText, &root, &error)) return std::nullopt;
  const KeyValues* state = root.Find("AppState");
  if (!state || !state->isBlock) return std::nullopt;
  const std::string id = state->Value("buildid");
  // "0" is what Steam writes before the first complete install.
  if (!IsBuildId(id) || id == "0") return std::nullopt;
  return id;
}

std::optional<std::string> InstalledBuildId(const std::string& dataDir) {
  std::string text;
  if (!ReadWholeFile(AppManifestPath(dataDir), &text, kMaxManifestBytes)) return std::nullopt;
  return InstalledBuildIdFromManifest(text);
}

std::optional<std::string> SteamBuildIdFromAppInfo(const std::string& output) {
  const std::string name = std::string("\"") + kServerAppId + "\"";
  for (size_t at = output.find(name); at != std::string::npos; at = output.find(name, at + 1)) {
    // The block's name stands alone at the start of a line ...
    size_t lineStart = at;
    while (lineStart > 0 && (output[lineStart - 1] == ' ' || output[lineStart - 1] == '\t')) {
      --lineStart;
    }
    if (lineStart > 0 && output[lineStart - 1] != '\n') continue;
    // ... and the block opens after it.
    size_t open = at + name.size();
    while (open < output.size() && IsBlank(output[open])) ++open;
    if (open >= output.size() || output[open] != '{') continue;
    const size_t end = BlockEnd(output, open);
    if (end == std::string::npos) continue;

    KeyValues root;
    std::string error;
    if (!ParseKeyValues(std::string_view(output).substr(at, end - at), &root, &error)) continue;
    const KeyValues* app = root.Find(kServerAppId);
    const KeyValues* depots = app ? app->Find("depots") : nullptr;
    const KeyValues* branches = depots ? depots->Find("branches") : nullptr;
    const KeyValues* pub = branches ? branches->Find("public") : nullptr;
    if (!pub || !pub->isBlock) continue;
    const std::string id = pub->Value("buildid");
    if (IsBuildId(id)) return id;
  }
  return std::nullopt;
}

SteamBuildQuery QuerySteamBuildId(const std::string& dataDir, const RunProgramFn& run) {
  SteamBuildQuery query;
  std::error_code ec;
  std::filesystem::remove(PathFromUtf8(AppInfoCachePath(dataDir)), ec);
  if (ec || std::filesystem::exists(PathFromUtf8(AppInfoCachePath(dataDir)), ec)) {
    query.failure = SteamBuildQuery::Failure::kCacheNotRemoved;
    return query;
  }
  const ProgramRun ran = run(PathToUtf8(PathFromUtf8(dataDir) / kSteamCmdFile), kAppInfoArguments,
                             dataDir, kAppInfoTimeoutMs);
  if (!ran.started) {
    query.failure = SteamBuildQuery::Failure::kNotStarted;
  } else if (ran.timedOut) {
    query.failure = SteamBuildQuery::Failure::kTimedOut;
  } else {
    // The exit code is not trusted either way: SteamCMD has been seen to
    // print the answer and exit with a code, and to print nothing and exit 0.
    query.buildId = SteamBuildIdFromAppInfo(ran.output);
    if (!query.buildId) query.failure = SteamBuildQuery::Failure::kNoBuildId;
  }
  return query;
}

BuildCheck CheckBuild(const std::string& dataDir, bool alwaysValidate, const RunProgramFn& run) {
  BuildCheck check;
  check.installed = InstalledBuildId(dataDir);
  // Validation runs anyway: the question would only cost its minute.
  if (!alwaysValidate) check.steam = QuerySteamBuildId(dataDir, run);
  check.decision = DecideUpdate(check.installed, check.steam.buildId, alwaysValidate);
  return check;
}

UpdateDecision DecideUpdate(const std::optional<std::string>& installed,
                            const std::optional<std::string>& steam, bool alwaysValidate) {
  using Reason = UpdateDecision::Reason;
  if (alwaysValidate) return {true, Reason::kAlwaysValidate};
  if (!installed) return {true, Reason::kInstalledUnknown};
  if (!steam) return {true, Reason::kSteamUnknown};
  if (*installed != *steam) return {true, Reason::kNewBuild};
  return {false, Reason::kUpToDate};
}

}  // namespace korvane
