#include "app/tray_feature_win.h"

#include <shellapi.h>

#include "app/resource.h"
#include "app/single_instance_win.h"
#include "app/ui_events_win.h"
#include "common/control_ids.h"
#include "common/settings.h"
#include "common/tool_settings.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

constexpr UINT kMsgTrayIcon = WM_APP + 50;
// The window handle and this id together name the icon, so adding, changing and deleting must use
// the same pair.
constexpr UINT kIconId = 1;
constexpr UINT_PTR kMainSubclass = 0x7A7;

// A hidden top-level window: the icon's messages come here, and so does
// Explorer's "TaskbarCreated" broadcast, which message-only windows miss.
constexpr ui::Frame kFrame{L"KorvaneTray", "Korvane", WS_POPUP, {0, 0, 0, 0}};

// Log kinds without a row here raise no balloon.
struct BalloonKind {
  const char* kind;
  const char* title;
  bool warning;
};
const BalloonKind kBalloons[] = {
    {log_kind::kCrash, "服务端崩溃", true},
    {log_kind::kRestart, "服务端重启", false},
    {log_kind::kBackupFailed, "存档备份失败", true},
    {log_kind::kUpdateRun, "服务端已更新", false},
    {log_kind::kCrashLoop, "服务端反复崩溃, 已停止自动重启", true},
    {log_kind::kHang, "服务端无响应", true},
    {log_kind::kSaveStale, "存档停止写入", true},
    {log_kind::kUpdateFailed, "服务端更新失败", true},
    {log_kind::kUpdateHeld, "服务端有新版本 (已启用模组, 未自动更新)", false},
};

struct MenuItem {
  int id;
  const wchar_t* text;
};
const MenuItem kMenu[] = {
    {ids::kTrayShowMain, L"显示主窗口"}, {ids::kTrayStartStop, L"启动/停止"},
    {ids::kTrayPlayers, L"在线玩家"},     {ids::kTrayBackups, L"管理存档备份"},
    {0, nullptr},  // a separator
    {ids::kTrayExit, L"退出"},
};

// The size counts the terminator and longer text is cut: a field of 64 takes at most 63 UTF-16
// units.
void CopyTo(wchar_t* to, size_t size, const std::string& utf8) {
  lstrcpynW(to, Wide(utf8).c_str(), static_cast<int>(size));
}

// One of the 设置 menu's ticked items: flips it, ticks the item to match
// and keeps the choice for the next start.
void FlipSetting(const AppContext& context, bool* flag, UINT menuId, Setting setting) {
  *flag = !*flag;
  CheckMenuItem(GetMenu(context.mainWindow), menuId,
                MF_BYCOMMAND | (*flag ? MF_CHECKED : MF_UNCHECKED));
  const std::string path = ToolSettingsPath(context.paths);
  IniDocument ini = IniDocument::Load(path);
  WriteFlag(ini, setting, *flag);
  ini.Save(path);
}

}  // namespace

TrayFeature::TrayFeature(const AppContext& context, const AppServices& services,
                         TrayCommands commands)
    : context_(context), commands_(std::move(commands)) {
  // Written when first changed (the first-run file keeps its layout).
  minimizeToTray_ = ReadFlag(IniDocument::Load(ToolSettingsPath(context.paths)),
                             settings::kMinimizeToTray, false);
  CheckMenuItem(GetMenu(context.mainWindow), ids::kMenuMinimizeToTray,
                MF_BYCOMMAND | (minimizeToTray_ ? MF_CHECKED : MF_UNCHECKED));
  closeToTray_ = ReadFlag(IniDocument::Load(ToolSettingsPath(context.paths)), settings::kCloseToTray,
                          false);
  CheckMenuItem(GetMenu(context.mainWindow), ids::kMenuCloseToTray,
                MF_BYCOMMAND | (closeToTray_ ? MF_CHECKED : MF_UNCHECKED));
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
  services.log.AddObserver(
      [this](const std::string& kind, const std::string& text) { OnLogLine(kind, text); });
  // The main window's minimising is watched here, so the main window needs
  // no part in this setting.
  SetWindowSubclass(context.mainWindow, MainWindowProc, kMainSubclass,
                    reinterpret_cast<DWORD_PTR>(this));
  // A panel running as administrator still hears a plain second panel ask
  // it to the front: Windows drops messages from a lower integrity level
  // unless the window lets that one in.
  ChangeWindowMessageFilterEx(context.mainWindow, BringToFrontMessage(), MSGFLT_ALLOW, nullptr);
}

// The hidden window's handle doubles as the mark that this has run, so a second call does nothing.
// The window has to exist before AddIcon, which passes its handle to the shell.
void TrayFeature::ShowIcon() {
  if (handle()) return;
  // Loaded without LR_SHARED, so this object owns the icon and the destructor destroys it.
  icon_ = static_cast<HICON>(LoadImageW(context_.instance, MAKEINTRESOURCEW(IDI_KORVANE),
                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                        GetSystemMetrics(SM_CYSMICON), 0));
  CreateFrame(context_.instance, nullptr, kFrame);
  AddIcon();
}

TrayFeature::~TrayFeature() {
  // Goes first, so that no message of the main window reaches a half-destroyed object. The hidden
  // window still exists in this body, so its handle is valid for NIM_DELETE.
  RemoveWindowSubclass(context_.mainWindow, MainWindowProc, kMainSubclass);
  if (iconAdded_) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = handle();
    data.uID = kIconId;
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  if (icon_) DestroyIcon(icon_);
}

void TrayFeature::AddIcon() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = handle();
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kMsgTrayIcon;
  data.hIcon = icon_;
  CopyTo(data.szTip, ARRAYSIZE(data.szTip), tip_);
  iconAdded_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  RecordUiEvent(std::string("tray-add|") + (iconAdded_ ? "ok" : "failed"));
}

void TrayFeature::SetTip(const std::string& text) {
  if (text == tip_) return;
  tip_ = text;
  RecordUiEvent("tray-tip|" + text);
  if (!iconAdded_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = handle();
  data.uID = kIconId;
  data.uFlags = NIF_TIP;
  CopyTo(data.szTip, ARRAYSIZE(data.szTip), tip_);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayFeature::OnLogLine(const std::string& kind, const std::string& text) {
  for (const BalloonKind& b : kBalloons) {
    if (kind == b.kind) return Balloon(b.title, text, b.warning);
  }
}

void TrayFeature::Balloon(const std::string& title, const std::string& text, bool warning) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = handle();
  data.uID = kIconId;
  // Only the balloon fields are marked as valid, so the icon, its tip and its callback stay as
  // they are.
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = warning ? NIIF_WARNING : NIIF_INFO;
  CopyTo(data.szInfoTitle, ARRAYSIZE(data.szInfoTitle), title);
  CopyTo(data.szInfo, ARRAYSIZE(data.szInfo), text);
  // Without an icon the shell is not called, but the event below is still recorded, as "failed".
  const bool shown = iconAdded_ && Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  RecordUiEvent("balloon|" + title + "|" + text + "|" + (shown ? "ok" : "failed"));
}

void TrayFeature::ShowMenu() {
  HMENU menu = CreatePopupMenu();
  // The start/stop item says which it will do.
  const bool running = commands_.running && commands_.running();
  const wchar_t* startStop = running ? L"停止服务端" : L"启动服务端";
  RecordUiEvent(std::string("tray-item|") + (running ? "停止服务端" : "启动服务端"));
  for (const MenuItem& item : kMenu) {
    if (item.text) {
      AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.id),
                  item.id == ids::kTrayStartStop ? startStop : item.text);
    } else {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
  }
  SetMenuDefaultItem(menu, ids::kTrayShowMain, FALSE);
  POINT at{};
  GetCursorPos(&at);
  // The menu closes on a click elsewhere only when its window is in front,
  // and needs a message after it to close at once (the documented pair).
  SetForegroundWindow(handle());
  RecordUiEvent("tray-menu|open");
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, handle(), nullptr);
  PostMessageW(handle(), WM_NULL, 0, 0);
  DestroyMenu(menu);
}

void TrayFeature::OnCommand(int id, int /*code*/) {
  switch (id) {
    case ids::kTrayShowMain: ShowMainWindow(); break;
    case ids::kTrayStartStop: if (commands_.startStop) commands_.startStop(); break;
    case ids::kTrayPlayers: if (commands_.openPlayers) commands_.openPlayers(); break;
    case ids::kTrayBackups: if (commands_.openBackups) commands_.openBackups(); break;
    // As closing the main window: the settings are saved, the server runs on.
    case ids::kTrayExit:
      exitRequested_ = true;
      PostMessageW(context_.mainWindow, WM_CLOSE, 0, 0);
      break;
  }
}

bool TrayFeature::OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message == kMsgTrayIcon) {
    // No NIM_SETVERSION is sent, so lParam is the bare mouse message, with no icon id packed into
    // it.
    switch (static_cast<UINT>(lParam)) {
      case WM_RBUTTONUP:
      case WM_CONTEXTMENU: ShowMenu(); break;
      case WM_LBUTTONDBLCLK: ShowMainWindow(); break;
    }
    *result = 0;
    return true;
  }
  // The test for 0 matters: WM_NULL is 0 and ShowMenu posts it here, so after a failed
  // registration each menu would add the icon again.
  if (taskbarCreated_ && message == taskbarCreated_) {
    AddIcon();  // Explorer restarted and forgot the icons
    *result = 0;
    return true;
  }
  return false;
}

void TrayFeature::ShowMainWindow() {
  HWND main = context_.mainWindow;
  // A window hidden while minimised is still iconic, and SW_SHOW would bring it back minimised;
  // SW_RESTORE opens it.
  ShowWindow(main, IsIconic(main) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(main);
}

void TrayFeature::ToggleMinimizeToTray() {
  FlipSetting(context_, &minimizeToTray_, ids::kMenuMinimizeToTray, settings::kMinimizeToTray);
}

void TrayFeature::ToggleCloseToTray() {
  FlipSetting(context_, &closeToTray_, ids::kMenuCloseToTray, settings::kCloseToTray);
}

bool TrayFeature::HideInsteadOfClosing() {
  const bool exit = exitRequested_;
  exitRequested_ = false;
  // Without the icon a hidden panel could not be found again.
  if (exit || !closeToTray_ || !iconAdded_) return false;
  ShowWindow(context_.mainWindow, SW_HIDE);
  return true;
}

void TrayFeature::OnMainMinimized() {
  // Without an icon a hidden window would leave the user no way to bring it back, so it then stays
  // on the taskbar.
  if (minimizeToTray_ && iconAdded_) ShowWindow(context_.mainWindow, SW_HIDE);
}

LRESULT CALLBACK TrayFeature::MainWindowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  // The main window handles the message first and its result is returned unchanged; hiding it
  // comes after its own work on the minimising. self is the pointer given to SetWindowSubclass.
  const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  if (message == WM_SIZE && wParam == SIZE_MINIMIZED) {
    reinterpret_cast<TrayFeature*>(self)->OnMainMinimized();
  }
  // A second panel started in this folder asks this one to the front.
  if (message == BringToFrontMessage()) reinterpret_cast<TrayFeature*>(self)->ShowMainWindow();
  return result;
}

}  // namespace korvane
