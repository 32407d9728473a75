// The server name, both passwords and the player limit reach the game twice:
// on the launch line and in PalWorldSettings.ini. The main window is where
// the host sets them; each start writes them into the file, and the editor
// shows them as set there, so the two never disagree.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

// The main window's four values, as typed.
struct LaunchValues {
  std::string serverName;
  std::string adminPassword;
  std::string joinPassword;
  std::string maxPlayers;
};

// One of the four: the file's key and the caption of the main window's box.
struct LaunchKey {
  const char* key;
  const char* box;
  bool secret;  // a password: never shown in clear outside its box
};
constexpr LaunchKey kLaunchKeys[] = {
    {"ServerName", "服务器名字", false},
    {"AdminPassword", "管理员密码", true},
    {"ServerPassword", "服务器进服密码", true},
    {"ServerPlayerMaxNum", "最大游戏人数", false},
};

// The key's entry of kLaunchKeys (compared without regard to case), or null.
const LaunchKey* FindLaunchKey(const std::string& key);

// The value the file gets for one of the keys: the name and the passwords
// as quoted strings, the player limit as the number the launch line's
// -players= carries.
std::string LaunchFileValue(const LaunchValues& values, const std::string& key);

// The file's text with the four keys set to the main window's values: the
// value of every element of such a key is replaced (a key written twice
// keeps no stale copy), a missing key is added at the end of the list, and
// every other byte stays as it was; a file without any OptionSettings
// list gets the section with the four at its end. Not ok (text untouched)
// when a list is there but cannot be read exactly, or when a value cannot
// stand in the one-line list (`detail` names the box).
struct LaunchFileText : Status {
  std::string text;
};
LaunchFileText WithLaunchValues(const std::string& fileText, const LaunchValues& values);

// Before a start: makes sure the file exists (the first-use file when not),
// then writes the four values through a temporary file and a rename. A file
// that already holds them is not rewritten. The detail of a failure is
// worded for the host.
Status WriteLaunchValues(const std::string& serverDir, const LaunchValues& values);

// The editor: the four rows take the main window's values and are marked as
// set there (added as rows of their own when the list lacks them).
void ShowLaunchValues(const LaunchValues& values, WorldSettings* settings);

// Added to the description of such a row in the editor.
std::string LaunchRowNote(const LaunchKey& key);
// The list's value cell of a password row: never the password itself.
constexpr char kLaunchSecretShown[] = "（已在主界面设置）";
constexpr char kLaunchSecretEmpty[] = "（空：未设置）";

}  // namespace korvane
