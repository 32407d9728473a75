/*
 * Finds the WorldOption.sav files that apply to the active world, warns about them, and moves them
 * out of the save folders or back in. The search goes from the server's ini file to the world
 * folders and then to the files; the warning and the move aside both rely on it. Putting back does
 * not consult the ini: it relies on the world folder names recorded under the stamp folder. The
 * caller supplies the running state of the server, as nothing here detects it.
 */
#include "worldsettings/world_option.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/ini.h"
#include "common/text.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr char kServerRunningDetail[] = "服务端正在运行，不能移动 WorldOption.sav，请先停止服务端";

bool IsFile(const std::string& path) {
  // With an error code the query does not throw on a file system error; a missing or unreadable
  // path simply counts as no file.
  std::error_code ec;
  return fs::is_regular_file(PathFromUtf8(path), ec);
}

bool IsDir(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(PathFromUtf8(path), ec);
}

// Names of the folders directly inside `dir`, sorted.
std::vector<std::string> SubfolderNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened gives an empty list, and an error midway ends the loop with the
  // names gathered so far.
  for (fs::directory_iterator it(PathFromUtf8(dir), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_directory(typeEc)) names.push_back(PathToUtf8(it->path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A world folder name is one folder: no separator, no "." or "..".
bool PlainFolderName(const std::string& name) {
  // The name comes from an ini file and is joined to the saves path, so anything that could lead
  // to another folder or drive is rejected.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/:") == std::string::npos;
}

// Renames a file; both places lie under the program's run directory, so on
// one volume, and a rename moves the bytes untouched.
bool MoveByRename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(PathFromUtf8(from), PathFromUtf8(to), ec);
  return !ec;
}

}  // namespace

std::string GameUserSettingsPath(const std::string& serverDir) {
  return JoinPath(serverDir, "Pal\\Saved\\Config\\WindowsServer\\GameUserSettings.ini");
}

std::string SaveGamesDir(const std::string& serverDir) {
  return JoinPath(serverDir, "Pal\\Saved\\SaveGames\\0\\");
}

std::string WorldOptionAsideDir(const std::string& dataDir) {
  return JoinPath(dataDir, std::string(kWorldOptionAsideFolder) + "\\");
}

std::vector<std::string> ActiveWorldDirs(const std::string& serverDir) {
  const std::string saves = SaveGamesDir(serverDir);
  const std::string named = IniDocument::Load(GameUserSettingsPath(serverDir))
                                .Get(kLocalSettingsSection, kDedicatedServerNameKey, "");
  // A name that is unset, not plain or without a folder falls through to all the world folders, so
  // several worlds may then count as active.
  if (PlainFolderName(named) && IsDir(JoinPath(saves, named))) return {JoinPath(saves, named)};
  std::vector<std::string> dirs;
  for (const std::string& name : SubfolderNames(saves)) dirs.push_back(JoinPath(saves, name));
  return dirs;
}

std::vector<std::string> FindWorldOptionFiles(const std::string& serverDir) {
  std::vector<std::string> files;
  for (const std::string& dir : ActiveWorldDirs(serverDir)) {
    const std::string file = JoinPath(dir, kWorldOptionFileName);
    if (IsFile(file)) files.push_back(file);
  }
  return files;
}

std::string WorldOptionWarning(const std::string& serverDir) {
  return FindWorldOptionFiles(serverDir).empty() ? std::string() : kWorldOptionWarning;
}

WorldOptionMove MoveWorldOptionAside(const std::string& serverDir, const std::string& dataDir,
                                     const std::string& stamp, bool serverRunning) {
  WorldOptionMove result;
  if (serverRunning) {
    result.detail = kServerRunningDetail;
    return result;
  }
  const std::vector<std::string> files = FindWorldOptionFiles(serverDir);
  if (files.empty()) {
    result.detail = "当前世界没有 WorldOption.sav";
    return result;
  }
  std::string target = JoinPath(WorldOptionAsideDir(dataDir), stamp);
  // A plain file of that name also blocks the target. With "S" and "S-2" taken, the files go to
  // "S-3", so one move never mixes with an earlier one.
  for (int n = 2; IsDir(target) || IsFile(target); ++n) {
    target = JoinPath(WorldOptionAsideDir(dataDir), stamp + "-" + std::to_string(n));
  }
  for (const std::string& file : files) {
    // The world's folder name becomes the subfolder name: it keeps files of several worlds apart
    // and tells PutWorldOptionBack where each one belongs.
    const std::string world = PathToUtf8(PathFromUtf8(file).parent_path().filename());
    const std::string dir = JoinPath(target, world);
    CreateDirectoryChain(dir + kPathSep);
    const std::string to = JoinPath(dir, kWorldOptionFileName);
    if (!MoveByRename(file, to)) {
      // Files moved before the failure stay moved and are listed in result.moved, while ok remains
      // false.
      result.detail = "无法移动 " + file + "（文件可能被占用）";
      return result;
    }
    result.moved.push_back(to);
  }
  result.ok = true;
  result.detail = "已将 WorldOption.sav 移到 " + target;
  return result;
}

WorldOptionMove PutWorldOptionBack(const std::string& serverDir, const std::string& dataDir,
                                   bool serverRunning) {
  WorldOptionMove result;
  if (serverRunning) {
    result.detail = kServerRunningDetail;
    return result;
  }
  // Stamps sort by time, and "-2" after the plain stamp of the same second.
  std::vector<std::string> stamps = SubfolderNames(WorldOptionAsideDir(dataDir));
  std::string newest;
  // Goes from the newest stamp backwards and stops at the first that still holds a file. Putting
  // files back leaves the emptied folders behind, so these must be passed over.
  for (auto it = stamps.rbegin(); it != stamps.rend() && newest.empty(); ++it) {
    const std::string dir = JoinPath(WorldOptionAsideDir(dataDir), *it);
    for (const std::string& world : SubfolderNames(dir)) {
      if (IsFile(JoinPath(JoinPath(dir, world), kWorldOptionFileName))) newest = dir;
    }
  }
  if (newest.empty()) {
    result.detail = "没有移走的 WorldOption.sav 可以放回";
    return result;
  }
  const std::string saves = SaveGamesDir(serverDir);
  for (const std::string& world : SubfolderNames(newest)) {
    const std::string from = JoinPath(JoinPath(newest, world), kWorldOptionFileName);
    if (!IsFile(from)) continue;
    const std::string worldDir = JoinPath(saves, world);
    const std::string to = JoinPath(worldDir, kWorldOptionFileName);
    // Tested before the rename, because a rename can replace an existing file and the world's
    // current one must survive.
    if (!IsDir(worldDir) || IsFile(to)) {
      result.detail = "未放回 " + from + "：世界文件夹不存在或已有 WorldOption.sav";
      // One world that cannot be restored does not stop the others; detail keeps the last problem
      // met.
      continue;
    }
    if (!MoveByRename(from, to)) {
      result.detail = "无法放回 " + from + "（文件可能被占用）";
      continue;
    }
    result.moved.push_back(to);
  }
  // Success needs at least one file moved and no problem noted: with one world restored and
  // another gone, ok is false although moved has one entry.
  result.ok = !result.moved.empty() && result.detail.empty();
  if (result.detail.empty()) result.detail = "已将 WorldOption.sav 放回世界文件夹";
  return result;
}

}  // namespace korvane
