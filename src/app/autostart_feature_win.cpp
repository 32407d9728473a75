/*
 * Registers the panel to start with Windows through the current user's Run key, and decides at
 * launch whether the game server is started too. The Run entry itself is the state of the first
 * choice, while the other flags live in the tool settings file. NoteServerWanted keeps one of
 * those flags up to date during a run, and the next launch reads it in the constructor, before
 * StartServerIfDue weighs it.
 */
#include "app/autostart_feature_win.h"

#include "app/ui_events_win.h"
#include "common/control_ids.h"
#include "common/settings.h"
#include "common/tool_settings.h"
#include "platform/win_util.h"
#include "watchdog/autostart.h"

namespace korvane {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kKindAutoStart = log_kind::kAutoStart;

// Uppercases the path so that D:\Srv and d:\srv lead to the same Run value name.
std::string FoldedPath(const std::string& path) {
  std::wstring wide = Wide(path);
  if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Narrow(wide);
}

bool ReadFlagSetting(const AppPaths& paths, Setting setting, bool fallback) {
  return ReadFlag(IniDocument::Load(ToolSettingsPath(paths)), setting, fallback);
}

// Loads the file afresh and changes one flag in it, so the save carries along what other code has
// written there since.
void WriteFlagSetting(const AppPaths& paths, Setting setting, bool value) {
  const std::string path = ToolSettingsPath(paths);
  IniDocument ini = IniDocument::Load(path);
  WriteFlag(ini, setting, value);
  ini.Save(path);
}

}  // namespace

AutostartFeature::AutostartFeature(const AppContext& context, const AppServices& services,
                                   std::string exePath)
    : context_(context),
      services_(services),
      exePath_(std::move(exePath)),
      valueName_(AutostartValueName(FoldedPath(context.paths.runDir))),
      wanted_(ReadFlagSetting(context.paths, settings::kServerWasRunning, false)) {
  Check(ids::kMenuStartWithWindows, RunEntryPresent());
  Check(ids::kMenuAutoStartServer, ReadFlagSetting(context.paths, settings::kAutoStartServer, false));
}

void AutostartFeature::Check(int menuId, bool ticked) {
  CheckMenuItem(GetMenu(context_.mainWindow), static_cast<UINT>(menuId),
                MF_BYCOMMAND | (ticked ? MF_CHECKED : MF_UNCHECKED));
}

// Looks only for the value's name, not the command stored in it. A key that cannot be opened
// counts as no entry.
bool AutostartFeature::RunEntryPresent() const {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return false;
  }
  const bool present = RegQueryValueExW(key, Wide(valueName_).c_str(), nullptr, nullptr, nullptr,
                                        nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return present;
}

void AutostartFeature::ToggleStartWithWindows() {
  // The direction comes from the registry, not the menu tick, which is stale if the entry was
  // changed elsewhere.
  const bool on = !RunEntryPresent();
  HKEY key = nullptr;
  LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                &key, nullptr);
  if (result == ERROR_SUCCESS) {
    const std::wstring name = Wide(valueName_);
    if (on) {
      const std::wstring command = Wide(AutostartCommand(exePath_));
      // REG_SZ data is sized in bytes with its terminating null: a command of 10 characters gives
      // (10 + 1) * 2 = 22.
      result = RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                              reinterpret_cast<const BYTE*>(command.c_str()),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    } else {
      result = RegDeleteValueW(key, name.c_str());
    }
    RegCloseKey(key);
  }
  if (result != ERROR_SUCCESS) {
    services_.log.Write(kKindAutoStart, "无法修改开机启动项 (错误 " + std::to_string(result) + ")");
    context_.view.ShowMessage(" 无法修改开机启动项, 请检查是否有权限写入注册表 ", " Error",
                              kMbIconError);
  } else {
    services_.log.Write(kKindAutoStart, on ? "已设置开机时启动 Korvane: " + AutostartCommand(exePath_)
                                           : "已取消开机时启动 Korvane");
  }
  // Read back rather than set from `on`, so a failed change leaves the tick showing what is really
  // registered.
  Check(ids::kMenuStartWithWindows, RunEntryPresent());
}

void AutostartFeature::ToggleAutoStartServer() {
  const bool on = !ReadFlagSetting(context_.paths, settings::kAutoStartServer, false);
  WriteFlagSetting(context_.paths, settings::kAutoStartServer, on);
  Check(ids::kMenuAutoStartServer, on);
}

void AutostartFeature::NoteServerWanted(bool wanted) {
  // Repeated calls with the same value cost no file write.
  if (wanted == wanted_) return;
  wanted_ = wanted;
  WriteFlagSetting(context_.paths, settings::kServerWasRunning, wanted);
}

void AutostartFeature::StartServerIfDue(bool running, const std::function<void()>& start) {
  const bool setting = ReadFlagSetting(context_.paths, settings::kAutoStartServer, false);
  // wanted_ still true here means the last run never noted the server as unwanted.
  if (!StartServerAtLaunch(running, setting, wanted_)) return;
  // The reason goes to the log and (through its kind) to the webhook.
  services_.log.Write(kKindAutoStart,
                      wanted_ ? "上次服务端运行中面板或电脑意外结束, 重新启动服务端"
                              : "打开程序后自动启动服务端");
  // Comes after the log line because starting can reach NoteServerWanted through the server's
  // hooks and change wanted_, which picks the reason.
  start();
}

}  // namespace korvane
