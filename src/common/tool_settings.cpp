/*
 * Moves the main window's settings between their INI file and the controls. One table, kRows, ties
 * settings to control, kind and default, and loading and saving both walk it. Loading first swaps
 * outdated defaults in the file, then fills the controls and hands back the title, which the
 * caller passes in again when saving. Saving checks the texts before it changes the document or
 * the file. Settings without a control are read one at a time, with a fresh load of the file at
 * each call.
 */
#include "common/tool_settings.h"

#include "common/control_ids.h"
#include "korvane_version.h"
#include "common/helpers.h"
#include "common/ini.h"
#include "common/text.h"

namespace korvane {

std::string ProgramTitle() { return "Korvane (Ver " KORVANE_VERSION_TEXT ")"; }

namespace {

// The web address earlier versions put into their defaults.
constexpr char kOldMakerAddress[] = "www.vennport.com";

bool IsLowerLetters(const std::string& text, size_t count) {
  if (text.size() != count) return false;
  for (char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// compare cuts the range to the text's length, so a text shorter than the prefix comes out unequal
// without a length test.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

enum class Kind { kCheckbox, kText };

// Ties a setting to the control that shows it. Checkbox rows hold "1" or "0" as fallback; for a
// null fallback LoadToolSettings picks the random form by the control id.
struct Row {
  Setting setting;
  Kind kind;
  const char* fallback;  // nullptr: drawn at random at load
  int control;
};

// In the order in which both operations handle them.
const Row kRows[] = {
    {settings::kHideServerConsole, Kind::kCheckbox, "1", ids::kHideConsoleCheckbox},
    {settings::kAutoUpdateServer, Kind::kCheckbox, "1", ids::kAutoUpdateCheckbox},
    {settings::kCrashRestart, Kind::kCheckbox, "1", ids::kCrashRestartCheckbox},
    {settings::kTimedRestart, Kind::kCheckbox, "1", ids::kTimedRestartCheckbox},
    {settings::kTimedRestartMinutes, Kind::kText, "120", ids::kTimedRestartMinutesBox},
    {settings::kOptimise, Kind::kCheckbox, "0", ids::kOptimiseCheckbox},
    {settings::kTimedBackup, Kind::kCheckbox, "1", ids::kTimedBackupCheckbox},
    {settings::kTimedBackupMinutes, Kind::kText, "10",
     ids::kTimedBackupMinutesBox},
    {settings::kGamePort, Kind::kText, "8211", ids::kGamePortBox},
    {settings::kQueryPort, Kind::kText, "27015", ids::kQueryPortBox},
    {settings::kMaxPlayers, Kind::kText, kDefaultMaxPlayers, ids::kMaxPlayersBox},
    {settings::kAdminPassword, Kind::kText, nullptr, ids::kAdminPasswordBox},
    {settings::kServerName, Kind::kText, nullptr, ids::kServerNameBox},
    {settings::kCommunity, Kind::kCheckbox, "1", ids::kCommunityCheckbox},
    {settings::kJoinPassword, Kind::kText, "", ids::kJoinPasswordBox},
    {settings::kGameDataApi, Kind::kCheckbox, "0", ids::kGameDataApiCheckbox},
    {settings::kPublicIp, Kind::kText, "", ids::kPublicIpBox},
    {settings::kWorkerThreads, Kind::kText, "", ids::kWorkerThreadsBox},
    {settings::kAllowNegativeDeltaTime, Kind::kCheckbox, "0", ids::kDeltaTimeCheckbox},
};

// The caption beside each edit box, to name it in a refused save.
const char* BoxName(int control) {
  switch (control) {
    case ids::kTimedRestartMinutesBox: return "自动间隔重启分钟数";
    case ids::kTimedBackupMinutesBox: return "自动备份间隔分钟数";
    case ids::kGamePortBox: return "开服游戏端口";
    case ids::kQueryPortBox: return "列表查询端口";
    case ids::kMaxPlayersBox: return "最大游戏人数";
    case ids::kAdminPasswordBox: return "管理员密码";
    case ids::kServerNameBox: return "服务器名字";
    case ids::kJoinPasswordBox: return "服务器进服密码";
    case ids::kWorkerThreadsBox: return "工作线程数";
  }
  return "";
}

}  // namespace

// Tells a missing file from an unreadable one: the missing one passes, because it holds nothing
// that a save could overwrite.
bool ToolSettingsReadable(const AppPaths& paths) {
  std::string bytes;
  return ReadFileIfThere(ToolSettingsPath(paths), &bytes) != FileRead::kUnreadable;
}

std::string ToolSettingsUnreadableText(const AppPaths& paths) {
  return " 无法读取设置文件 " + ToolSettingsPath(paths) +
         " (被其他程序占用或没有读取权限). 为免其中的设置被默认值覆盖, 程序不会写入该文件, "
         "也不会启动服务端, 直到它可以读取 ";
}

std::string SettingNotFittingText(const std::string& box) {
  return " 设置未能保存: “" + box +
         "” 中有设置文件 (GBK 编码) 无法保存的字符 (例如表情符号或韩文), 保存后会变成 ? . "
         "文件保持原样, 请改用其他字符 ";
}

std::string ToolSettingsPath(const AppPaths& paths) {
  return paths.dataDir + kToolSettingsFile;
}

bool ReplaceOldDefaults(IniDocument& ini) {
  bool changed = false;
  auto replace = [&](Setting setting, const std::string& value) {
    ini.Set(setting.section, setting.key, value);
    changed = true;
  };
  // Asks Has first, so a missing key returns false and leaves value alone instead of passing for
  // an empty text. The checks below share one value and look at it after a true result.
  auto stored = [&](Setting setting, std::string* value) {
    if (!ini.Has(setting.section, setting.key)) return false;
    *value = ini.Get(setting.section, setting.key, "");
    return true;
  };
  std::string value;
  // "Korvane (Ver <any version>)  |  To: Vennport信息 www.vennport.com"
  const std::string titleHead = "Korvane (Ver ";
  const std::string titleTail = std::string(")  |  To: Vennport信息 ") + kOldMakerAddress;
  // The strict size test leaves at least one byte between head and tail, so the two cannot
  // overlap. The find demands that the first ')' after the head is the one that opens the tail, so
  // a title with another ')' in its version part is taken as the host's and kept.
  if (stored(settings::kWindowTitle, &value) && value.size() > titleHead.size() + titleTail.size() &&
      StartsWith(value, titleHead) &&
      value.compare(value.size() - titleTail.size(), titleTail.size(), titleTail) == 0 &&
      value.find(')', titleHead.size()) == value.size() - titleTail.size()) {
    replace(settings::kWindowTitle, ProgramTitle());
  }
  // "Vennport服务器 - www.vennport.com - <8 letters>": the letters are kept,
  // so friends still find the server by the end of its name.
  const std::string nameHead = std::string(kServerNamePrefix) + " - " + kOldMakerAddress + " - ";
  // A name ending in abcdefgh becomes the prefix, " - " and abcdefgh. Seven or nine letters, a
  // digit or a capital in that place make it the host's own name, which stays.
  if (stored(settings::kServerName, &value) && StartsWith(value, nameHead) &&
      IsLowerLetters(value.substr(nameHead.size()), 8)) {
    replace(settings::kServerName,
            std::string(kServerNamePrefix) + " - " + value.substr(nameHead.size()));
  }
  if (stored(settings::kMakerAddressService, &value) && value == kOldMakerAddress) {
    replace(settings::kMakerAddressService, kDefaultMakerAddressService);
  }
  // 88 was the first-run player limit, beyond the 32 the game takes.
  if (stored(settings::kMaxPlayers, &value) && value == "88") {
    replace(settings::kMaxPlayers, kDefaultMaxPlayers);
  }
  return changed;
}

std::string LoadToolSettings(const AppPaths& paths, MainView& view) {
  IniDocument ini = IniDocument::Load(ToolSettingsPath(paths));
  // Written back at once: the address service is read from the file at
  // each use. A file that could not be read loaded as empty and is not
  // touched.
  if (ReplaceOldDefaults(ini)) ini.Save(ToolSettingsPath(paths));
  std::string windowTitle = ReadText(ini, settings::kWindowTitle, ProgramTitle());
  for (const Row& row : kRows) {
    // The random fallbacks are drawn at every load, used or not. The Save above comes too early to
    // store them, so a new password or name lives in its box until SaveToolSettings writes it.
    std::string fallback;
    if (row.fallback) {
      fallback = row.fallback;
    } else if (row.control == ids::kAdminPasswordBox) {
      fallback = RandomLetters(12);
    } else {
      fallback = std::string(kServerNamePrefix) + " - " + RandomLetters(8);
    }
    const std::string value = ReadText(ini, row.setting, fallback);
    if (row.kind == Kind::kCheckbox) {
      // The exact text "1" ticks the box; "0", "true" or anything else clears it.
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
  // Runs ahead of the GBK test, so the box keeps the replaced brackets even when the save is then
  // refused. "[A] x" shows as "【A】 x".
  std::string name = ReplaceAll(view.Text(ids::kServerNameBox), "[", "【");
  view.SetText(ids::kServerNameBox, name);
  name = ReplaceAll(name, "]", "】");
  view.SetText(ids::kServerNameBox, name);

  // A text GBK cannot hold would be stored as '?': a password friends
  // could no longer type. Refused, naming the box.
  for (const Row& row : kRows) {
    if (row.kind == Kind::kText && !FitsGbk(view.Text(row.control))) {
      return Failed<FileWriteResult>(ErrorCode::kCannotEncode, BoxName(row.control));
    }
  }
  const std::string path = ToolSettingsPath(paths);
  // Starts from what the file holds now, so keys outside kRows, such as those ReadToolSetting
  // adds, survive the save.
  IniDocument ini = IniDocument::Load(path);
  for (const Row& row : kRows) {
    if (row.kind == Kind::kCheckbox) {
      WriteFlag(ini, row.setting, view.Checked(row.control));
    } else {
      WriteText(ini, row.setting, view.Text(row.control));
    }
  }
  WriteText(ini, settings::kWindowTitle, windowTitle);
  return ini.Save(path);
}

std::string ReadToolSetting(const AppPaths& paths, const std::string& section,
                            const std::string& key, const std::string& fallback) {
  const std::string path = ToolSettingsPath(paths);
  IniDocument ini = IniDocument::Load(path);
  // The fallback goes back to the caller whether or not the file could be written; after a failed
  // write the key is still missing and the next call tries again.
  if (!ini.Has(section, key)) {
    ini.Set(section, key, fallback);
    ini.Save(path);
    return fallback;
  }
  return ini.Get(section, key, fallback);
}

}  // namespace korvane
