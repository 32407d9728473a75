// WorldOption.sav: a world folder holding it takes its gameplay settings from
// it and not from PalWorldSettings.ini (the server name, description,
// passwords, ports, player limit and REST/RCON keys still come from the
// file). Hosts who see "my settings do nothing" need to see it and to move it
// aside; it is never deleted, only moved into the data directory, and the
// newest one moved aside can be put back.
#pragma once

#include <string>
#include <vector>

namespace korvane {

constexpr char kWorldOptionFileName[] = "WorldOption.sav";
constexpr char kWorldOptionAsideFolder[] = "WorldOption_Aside";
constexpr char kLocalSettingsSection[] = "/Script/Pal.PalGameLocalSettings";
constexpr char kDedicatedServerNameKey[] = "DedicatedServerName";

// serverDir + "Pal\Saved\Config\WindowsServer\GameUserSettings.ini".
std::string GameUserSettingsPath(const std::string& serverDir);
// serverDir + "Pal\Saved\SaveGames\0\" (with the trailing separator).
std::string SaveGamesDir(const std::string& serverDir);
// dataDir + "WorldOption_Aside\" (with the trailing separator).
std::string WorldOptionAsideDir(const std::string& dataDir);

// The folders of the active world: the one DedicatedServerName names when it
// is set and the folder exists, else every world folder in SaveGames\0
// (sorted by name).
std::vector<std::string> ActiveWorldDirs(const std::string& serverDir);

// The WorldOption.sav files of the active world folders.
std::vector<std::string> FindWorldOptionFiles(const std::string& serverDir);

// The warning line the editor shows while the active world holds a
// WorldOption.sav; empty when it holds none.
constexpr char kWorldOptionWarning[] =
    "当前世界存在 WorldOption.sav：文件中的游戏玩法设置在它存在时不生效（服务器名称、描述、密码、端口、"
    "玩家上限和 REST/RCON 设置仍然生效）";
std::string WorldOptionWarning(const std::string& serverDir);

struct WorldOptionMove {
  bool ok = false;
  std::string detail;                // for the host and the log (Chinese, UTF-8)
  std::vector<std::string> moved;    // where each file went
};

// Moves each WorldOption.sav of the active world into
// dataDir\WorldOption_Aside\<stamp>\<world folder>\ (a stamp folder that
// exists already gets "-2", "-3"...). Refused while the server runs: it
// reads the file at start and writes it while running.
WorldOptionMove MoveWorldOptionAside(const std::string& serverDir, const std::string& dataDir,
                                     const std::string& stamp, bool serverRunning);

// Puts the files of the newest stamp folder (by name) back into their world
// folders. A world folder that holds a WorldOption.sav again, or is gone,
// keeps the moved-aside copy where it is. Refused while the server runs.
WorldOptionMove PutWorldOptionBack(const std::string& serverDir, const std::string& dataDir,
                                   bool serverRunning);

}  // namespace korvane
