/*
 * Finds a server process by comparing normalised path text with the server folder, then searches
 * the same process table for its parent. The first server process that fits decides the result.
 * When none fits, both ids stay 0.
 */
#include "watchdog/left_server.h"

#include "common/text.h"

namespace korvane {
namespace {

std::string Key(const std::string& path) {
  std::string key;
  key.reserve(path.size());
  for (char c : path) key += c == '/' ? '\\' : LowerAscii(c);
  return key;
}

}  // namespace

bool PathIsBelow(const std::string& path, const std::string& dir) {
  if (dir.empty() || path.empty()) return false;
  std::string folder = Key(dir);
  // The closing separator keeps C:\Pal from matching C:\Pal2\a.exe.
  if (folder.back() != '\\') folder += '\\';
  const std::string file = Key(path);
  return file.size() > folder.size() && file.compare(0, folder.size(), folder) == 0;
}

LeftServer FindLeftServer(const std::vector<ProcessEntry>& table,
                          const std::function<std::string(uint32_t)>& imagePath,
                          const std::string& serverDir) {
  LeftServer found;
  for (const ProcessEntry& e : table) {
    if (e.pid == 0 || !IsServerImageName(e.imageName)) continue;
    // An unreadable path comes back empty, which PathIsBelow rejects.
    if (!PathIsBelow(imagePath(e.pid), serverDir)) continue;
    found.serverPid = e.pid;
    for (const ProcessEntry& parent : table) {
      if (parent.pid != e.parentPid || parent.pid == 0 || parent.pid == e.pid) continue;
      if (!EqualsIgnoringAsciiCase(parent.imageName, "PalServer.exe")) continue;
      // An id reused by a later process is not the server's launcher.
      if (parent.createdAt != 0 && e.createdAt != 0 && parent.createdAt > e.createdAt) continue;
      if (!PathIsBelow(imagePath(parent.pid), serverDir)) continue;
      found.launcherPid = parent.pid;
    }
    // Without a fitting parent launcherPid is still 0, and root() falls back to the server.
    return found;
  }
  return found;
}

}  // namespace korvane
