// A game server that an earlier run of the panel (closed, or ended by
// force) left running in this folder: found at start-up and taken back, so
// it is watched and stopped like one the panel started, and never started
// a second time on the same world.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace korvane {

struct LeftServer {
  uint32_t serverPid = 0;    // the game server process
  uint32_t launcherPid = 0;  // its PalServer.exe, 0 when that has gone
  // What the panel watches and stops: the launcher while it lives, else
  // the server itself.
  uint32_t root() const { return launcherPid ? launcherPid : serverPid; }
  explicit operator bool() const { return serverPid != 0; }
};

// Whether `path` (a full file path) lies below the folder `dir`, letter case
// of ASCII letters and '/' against '\' aside.
bool PathIsBelow(const std::string& path, const std::string& dir);

// The first server process of the table whose executable (its full path
// from `imagePath`, empty when it cannot be read) lies below `serverDir`,
// and its launcher: the parent named PalServer.exe below the same folder,
// created no later than the server.
LeftServer FindLeftServer(const std::vector<ProcessEntry>& table,
                          const std::function<std::string(uint32_t)>& imagePath,
                          const std::string& serverDir);

}  // namespace korvane
