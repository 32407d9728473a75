// The run directory and the two working directories built from it.
#pragma once

#include <string>

namespace korvane {

#ifdef _WIN32
constexpr char kPathSep = '\\';
#else
constexpr char kPathSep = '/';
#endif

// UTF-8 paths; dataDir and serverDir end with the separator.
struct AppPaths {
  std::string runDir;     // the executable's directory, no trailing separator ("E:" at a drive root)
  std::string dataDir;    // runDir\PaLWorld_Data\ .
  std::string serverDir;  // runDir\PaLWorld_Data\steamapps\common\PalServer\ .
};

// Fills dataDir and serverDir from runDir (does not touch the disk).
AppPaths MakeAppPaths(const std::string& runDir);

// Joins path pieces with the platform's separator: Join("a\\", "b", "c") is
// "a\\b\\c". Pieces may themselves hold '\\' or '/'; they are converted.
std::string JoinPath(const std::string& base, const std::string& relative);

// runDir from the executable's full path: cut at the last separator.
std::string RunDirFromExePath(const std::string& exePath);

// Creates every directory along the path, ignoring failures (an existing
// directory is no failure). Returns whether the path names a directory now.
bool CreateDirectoryChain(const std::string& path);

}  // namespace korvane
