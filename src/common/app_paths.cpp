/*
 * Puts path text together without touching the disk, except in CreateDirectoryChain, which makes
 * the directories. The fixed pieces are written with backslashes and pass through Native, so one
 * spelling serves both platforms; runDir is kept as given.
 */
#include "common/app_paths.h"

#include <filesystem>
#include <system_error>

#include "common/file_util.h"
#include "common/text.h"

namespace korvane {

namespace {
std::string Native(std::string s) {
  for (char& c : s) {
    if (c == '\\' || c == '/') c = kPathSep;
  }
  return s;
}
}  // namespace

AppPaths MakeAppPaths(const std::string& runDir) {
  AppPaths p;
  p.runDir = runDir;
  p.dataDir = runDir + Native("\\PaLWorld_Data\\");
  p.serverDir = runDir + Native("\\PaLWorld_Data\\steamapps\\common\\PalServer\\");
  return p;
}

std::string JoinPath(const std::string& base, const std::string& relative) {
  std::string b = Native(base);
  std::string r = Native(relative);
  if (b.empty()) return r;
  if (b.back() != kPathSep && !r.empty() && r.front() != kPathSep) b.push_back(kPathSep);
  // With a separator on both sides one is dropped: "a\" and "\b" give "a\b".
  if (!b.empty() && b.back() == kPathSep && !r.empty() && r.front() == kPathSep) r.erase(0, 1);
  return b + r;
}

std::string RunDirFromExePath(const std::string& exePath) {
  size_t cut = exePath.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : exePath.substr(0, cut);
}

bool CreateDirectoryChain(const std::string& path) {
  const std::string p = Native(path);
  std::error_code ec;
  // A bare drive such as "E:" (2 + 1 < 4) is only looked up, never created.
  if (Utf8ToUtf16(p).size() + 1 < 4) return std::filesystem::is_directory(PathFromUtf8(p), ec);
  // Each level in turn, skipping the piece before the first separator (the
  // drive, or the empty root of an absolute POSIX path).
  size_t first = p.find(kPathSep);
  // For "E:\a\b" the search starts after index 2, so the loop makes "E:\a" and the call below it
  // the full path.
  for (size_t at = first == std::string::npos ? p.size() : p.find(kPathSep, first + 1);
       at != std::string::npos; at = p.find(kPathSep, at + 1)) {
    std::filesystem::create_directory(PathFromUtf8(p.substr(0, at)), ec);
  }
  std::filesystem::create_directory(PathFromUtf8(p), ec);
  return std::filesystem::is_directory(PathFromUtf8(p), ec);
}

}  // namespace korvane
