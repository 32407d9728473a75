/*
 * Carries the panel's settings between the ini file and the main window's controls, driven by one
 * table that ties each section and key to a control and a fallback. Loading fills the controls and
 * hands back the window title, which the caller passes in again when saving. Saving reads the
 * controls into a freshly loaded document and writes that. Single values can also be read without
 * the view, and such a read adds a missing key to the file.
 */
#include "app/tool_settings.h"

#include "common/control_ids.h"
#include "common/helpers.h"
#include "common/ini.h"
#include "common/text.h"

namespace korvane {

const char kMakerAddress[] = "www.vennport.com";
const char kShopPageAddress[] = "https://www.vennport.com/shop";

std::string ProgramTitle() {
  return std::string("Korvane (Ver 1.0.0.5)  |  To: Vennport信息 ") + kMakerAddress;
}

namespace {

enum class Kind { kCheckbox, kText };

struct Row {
  const char* section;
  const char* key;
  Kind kind;
  const char* fallback;  // nullptr: drawn at random at load
  int control;
};

// In the order in which both operations handle them.
const Row kRows[] = {
    {kSectionRunControl, "Hide_ServerConsole", Kind::kCheckbox, "1", ids::选择_隐藏原版控制台},
    {kSectionRunControl, "Auto_CheckServer", Kind::kCheckbox, "1", ids::选择_自动更新服务端},
    {kSectionRunControl, "Crash_Autorun", Kind::kCheckbox, "1", ids::选择_崩溃自动重启},
    {kSectionRunControl, "Timeer_Autorestart", Kind::kCheckbox, "1", ids::选择_定时间隔重启},
    {kSectionRunControl, "Timeer_Autorestart_Min", Kind::kText, "120", ids::编辑框_定时重启_分钟},
    {kSectionRunControl, "Use_4To_optimize", Kind::kCheckbox, "0", ids::选择_使用四核优化参数},
    {kSectionRunControl, "Timeer_Autobackup_Saved", Kind::kCheckbox, "1", ids::选择_定时保存玩家存档},
    {kSectionRunControl, "Timeer_Autobackup_Saved_Min", Kind::kText, "10",
     ids::选择_定时保存玩家存档_分钟},
    {kSectionLaunch, "Port_Game", Kind::kText, "8211", ids::编辑框_开服游戏端口},
    {kSectionLaunch, "Port_SteamList", Kind::kText, "27015", ids::编辑框_列表查询端口},
    {kSectionLaunch, "Max_Player", Kind::kText, "88", ids::编辑框_最大游戏人数},
    {kSectionLaunch, "Admin_Password", Kind::kText, nullptr, ids::编辑框_管理员密码},
    {kSectionLaunch, "Server_Name", Kind::kText, nullptr, ids::编辑框_服务器列表名字},
    {kSectionLaunch, "Open_community", Kind::kCheckbox, "1", ids::选择_社区公开服务器},
    {kSectionLaunch, "Connect_Password", Kind::kText, "", ids::编辑框_服务器进入密码},
};

}  // namespace

std::string ToolSettingsPath(const AppPaths& paths) {
  return paths.dataDir + kToolSettingsFile;
}

// Nothing is written here: a fallback drawn at random stays only in its control until
// SaveToolSettings stores it.
std::string LoadToolSettings(const AppPaths& paths, MainView& view) {
  const IniDocument ini = IniDocument::Load(ToolSettingsPath(paths));
  std::string windowTitle = ini.Get(kSectionProgram, kKeyWindowTitle, ProgramTitle());
  for (const Row& row : kRows) {
    std::string fallback;
    // Null and "" differ: null asks for a random draw, while "" (Connect_Password) is itself the
    // fallback.
    if (row.fallback) {
      fallback = row.fallback;
    } else if (row.control == ids::编辑框_管理员密码) {
      fallback = RandomLetters(12);
    } else {
      fallback = std::string("Vennport服务器 - ") + kMakerAddress + " - " + RandomLetters(8);
    }
    const std::string value = ini.Get(row.section, row.key, fallback);
    if (row.kind == Kind::kCheckbox) {
      // Only the exact text "1" ticks the box; "true" or an empty value leaves it clear.
      view.SetChecked(row.control, value == "1");
    } else {
      view.SetText(row.control, value);
    }
  }
  view.SetTitle(windowTitle);
  return windowTitle;
}

FileWriteResult SaveToolSettings(const AppPaths& paths, MainView& view,
                                 const std::string& windowTitle) {
  // Square brackets become full-width ones, so "[EU] One" is kept as "【EU】 One". The control is
  // changed before the loop below reads it, so the file and the window show the same name.
  std::string name = ReplaceAll(view.Text(ids::编辑框_服务器列表名字), "[", "【");
  view.SetText(ids::编辑框_服务器列表名字, name);
  name = ReplaceAll(name, "]", "】");
  view.SetText(ids::编辑框_服务器列表名字, name);

  const std::string path = ToolSettingsPath(paths);
  // Starting from the file's present content keeps the keys that are not in the table, such as the
  // tray's minimise flag.
  IniDocument ini = IniDocument::Load(path);
  for (const Row& row : kRows) {
    if (row.kind == Kind::kCheckbox) {
      ini.Set(row.section, row.key, view.Checked(row.control) ? "1" : "0");
    } else {
      ini.Set(row.section, row.key, view.Text(row.control));
    }
  }
  ini.Set(kSectionProgram, kKeyWindowTitle, windowTitle);
  return ini.Save(path);
}

std::string ReadToolSetting(const AppPaths& paths, const std::string& section,
                            const std::string& key, const std::string& fallback) {
  const std::string path = ToolSettingsPath(paths);
  IniDocument ini = IniDocument::Load(path);
  // A missing key is written with its fallback, so the entry then stands in the file for editing;
  // the caller gets the fallback whether or not the save succeeds.
  if (!ini.Has(section, key)) {
    ini.Set(section, key, fallback);
    ini.Save(path);
    return fallback;
  }
  return ini.Get(section, key, fallback);
}

}  // namespace korvane
