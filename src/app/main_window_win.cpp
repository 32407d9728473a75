#include "app/main_window_win.h"

#include "app/ui_win.h"
#include "common/control_ids.h"
#include "platform/win_util.h"
#include "app/resource.h"
#include "app/tool_settings.h"

namespace korvane {
namespace {

using ui::ControlSpec;
using ui::Kind;

// Outer size of the window, border and title bar included.
constexpr int kWidth = 688;
constexpr int kHeight = 474;

constexpr COLORREF kLabel7Back = RGB(0x80, 0x80, 0xFF);
constexpr COLORREF kLabel9Back = RGB(0xC0, 0x60, 0x00);

// 显示_选择夹 is the single-page container at 0, 0; its tab strip is not
// drawn, so places relative to it are places in the client area.
const ControlSpec kGroups[] = {
    {ids::分组框1, Kind::kGroupBox, L"服务端运行控制", 8, 8, 664, 112},
    {ids::分组框4, Kind::kGroupBox, L"自动化管理", 8, 128, 664, 56},
    {ids::分组框2, Kind::kGroupBox, L"服务器启动参数", 8, 192, 664, 132},
    {ids::分组框3, Kind::kGroupBox, L"快捷功能", 8, 332, 664, 72},
};

const ControlSpec kPage[] = {
    {ids::标签10, Kind::kActionLabel, nullptr /* set at creation */, 8, 410, 664, 28, ui::kGrey,
     ui::kWhite, 11, false, ui::kCenter | ui::kVCenter},
};

const ControlSpec kGroup1[] = {  // at 8, 8
    {ids::按钮_启动服务端, Kind::kButton, L"启动服务端", 16, 26, 150, 30},
    {ids::选择_使用四核优化参数, Kind::kCheckbox, L"官方优化参数 (可能负优化)", 182, 26, 176, 30},
    {ids::选择_隐藏原版控制台, Kind::kCheckbox, L"隐藏原版控制台", 376, 26, 118, 30},
    {ids::选择_自动更新服务端, Kind::kCheckbox, L"自动更新服务端", 512, 26, 118, 30},
    {ids::分割线1, Kind::kLine, L"", 16, 68, 632, 1, ui::kLineGrey, ui::kLineGrey},
    {ids::标签_服务端版本, Kind::kLabel, L"等待服务端启动", 16, 76, 632, 30, ui::kTeal, ui::kWhite,
     12, false, ui::kCenter | ui::kVCenter},
};

// The minute boxes lie over the gap of ideographic spaces in the captions of
// the checkboxes to their left; they are raised above them at creation.
const ControlSpec kGroup4[] = {  // at 8, 128
    {ids::选择_崩溃自动重启, Kind::kCheckbox, L"崩溃自动重启", 22, 18, 104, 30},
    {ids::选择_定时间隔重启, Kind::kCheckbox, L"自动间隔\u3000\u3000\u3000\u3000分钟重启", 142, 18,
     178, 30, ui::kBlack, ui::kWhite, 12, false, ui::kLeft, WS_CLIPSIBLINGS},
    {ids::编辑框_定时重启_分钟, Kind::kNumberBox, L"120", 230, 22, 32, 20, ui::kBlack,
     ui::kLightGrey, 11, false, ui::kCenter},
    {ids::选择_定时保存玩家存档, Kind::kCheckbox,
     L"自动间隔\u3000\u3000\u3000\u3000分钟备份游戏存档", 336, 18, 226, 30, ui::kBlack, ui::kWhite,
     12, false, ui::kLeft, WS_CLIPSIBLINGS},
    {ids::选择_定时保存玩家存档_分钟, Kind::kNumberBox, L"10", 424, 22, 32, 20, ui::kBlack,
     ui::kLightGrey, 11, false, ui::kCenter},
    {ids::标签12, Kind::kActionLabel, L"(管理存档备份)", 569, 18, 86, 30, ui::kRed, ui::kWhite, 12,
     false, ui::kLeft | ui::kVCenter},
};

const ControlSpec kGroup2[] = {  // at 8, 192
    {ids::标签1, Kind::kLabel, L"开服游戏端口", 16, 22, 96, 16, ui::kGrey, ui::kWhite, 11, true,
     ui::kLeft | ui::kVCenter},
    {ids::编辑框_开服游戏端口, Kind::kNumberBox, L"8211", 16, 40, 112, 24, ui::kBlack,
     ui::kLightGrey, 12, false, ui::kCenter},
    {ids::标签2, Kind::kLabel, L"列表查询端口", 136, 22, 96, 16, ui::kGrey, ui::kWhite, 11, true,
     ui::kLeft | ui::kVCenter},
    {ids::编辑框_列表查询端口, Kind::kNumberBox, L"27015", 136, 40, 112, 24, ui::kBlack,
     ui::kLightGrey, 12, false, ui::kCenter},
    {ids::标签4, Kind::kLabel, L"最大游戏人数", 256, 22, 96, 16, ui::kGrey, ui::kWhite, 11, true,
     ui::kLeft | ui::kVCenter},
    {ids::编辑框_最大游戏人数, Kind::kNumberBox, L"88", 256, 40, 112, 24, ui::kBlack,
     ui::kLightGrey, 12, false, ui::kCenter},
    {ids::标签5, Kind::kLabel, L"管理员密码", 376, 22, 96, 16, ui::kGrey, ui::kWhite, 11, true,
     ui::kLeft | ui::kVCenter},
    {ids::显示密码, Kind::kCheckbox, L"显示密码", 566, 21, 80, 18, ui::kGrey, ui::kWhite, 11},
    {ids::编辑框_管理员密码, Kind::kPasswordBox, L"", 376, 40, 270, 24, ui::kBlack,
     ui::kLightGrey, 12, false, ui::kCenter},
    {ids::标签3, Kind::kLabel, L"服务器名字", 16, 71, 96, 16, ui::kGrey, ui::kWhite, 11, true,
     ui::kLeft | ui::kVCenter},
    {ids::选择_社区公开服务器, Kind::kCheckbox, L"社区列表中公开服务器", 223, 72, 144, 16},
    {ids::标签11, Kind::kLabel, L"服务器进服密码", 376, 71, 96, 16, ui::kGrey, ui::kWhite, 11, true,
     ui::kLeft | ui::kVCenter},
    {ids::编辑框_服务器列表名字, Kind::kTextBox,
     L"Vennport服务器 - 这个是服务器的名字，可自定义修改显示", 16, 89, 351, 24, ui::kBlack,
     ui::kLightGrey, 12, false, ui::kCenter},
    {ids::编辑框_服务器进入密码, Kind::kPasswordBox, L"", 376, 89, 270, 24, ui::kBlack,
     ui::kLightGrey, 12, false, ui::kCenter},
};

const ControlSpec kGroup3[] = {  // at 8, 332
    {ids::标签7, Kind::kActionLabel, L"配置开服设置 (PalWorldSettings.GUI)", 16, 28, 220, 24,
     ui::kWhite, kLabel7Back, 12, false, ui::kCenter | ui::kVCenter},
    {ids::标签8, Kind::kActionLabel, L"游戏服务端主目录", 244, 28, 110, 24, ui::kWhite, ui::kTeal,
     12, false, ui::kCenter | ui::kVCenter},
    {ids::标签9, Kind::kActionLabel, L"复制游戏联机地址", 362, 28, 110, 24, ui::kWhite, kLabel9Back,
     12, false, ui::kCenter | ui::kVCenter},
    {ids::标签6, Kind::kActionLabel, L"更新游戏官方服务端", 480, 28, 124, 24, ui::kWhite,
     ui::kDarkRed, 12, false, ui::kCenter | ui::kVCenter},
};

constexpr wchar_t kMaskChar = L'\x25CF';

}  // namespace

bool MainWindow::Create(HINSTANCE instance) {
  ui::RegisterWindowClass(
      instance, kMainWindowClass, WindowProc, LoadIconW(instance, MAKEINTRESOURCEW(IDI_KORVANE)),
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_KORVANE), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                    0)));
  // Fixed border, system menu, minimise button, no maximise button.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  const std::wstring title = Wide(ProgramTitle());
  window_ = CreateWindowExW(0, kMainWindowClass, title.c_str(), style, ui::Scale(50),
                            ui::Scale(50), ui::Scale(kWidth), ui::Scale(kHeight), nullptr, nullptr,
                            instance, this);
  return window_ != nullptr;
}

void MainWindow::Show(int showCommand) {
  ui::CentreWindow(window_, kWidth, kHeight);
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
}

void MainWindow::CreateControls() {
  ui::CreateControls(window_, kGroups);
  ui::CreateControls(window_, kPage);
  ui::CreateControls(window_, kGroup1, 8, 8);
  ui::CreateControls(window_, kGroup4, 8, 128);
  for (int id : {ids::编辑框_定时重启_分钟, ids::选择_定时保存玩家存档_分钟}) {
    SetWindowPos(GetDlgItem(window_, id), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  ui::CreateControls(window_, kGroup2, 8, 192);
  ui::CreateControls(window_, kGroup3, 8, 332);
  // Earlier children lie above later ones: send the group frames to the
  // bottom so that the checkboxes clip only against the minute boxes.
  for (const ControlSpec& group : kGroups) {
    SetWindowPos(GetDlgItem(window_, group.id), HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  SetText(ids::标签10, std::string("全天候流畅联机开服? 点这里租用专业游戏开服云服务器 (") +
                           kMakerAddress + ")");
  // Every checkbox is ticked in the design; the settings load sets each one.
  for (int id : {ids::选择_使用四核优化参数, ids::选择_隐藏原版控制台, ids::选择_自动更新服务端,
                 ids::选择_崩溃自动重启, ids::选择_定时间隔重启, ids::选择_定时保存玩家存档,
                 ids::选择_社区公开服务器}) {
    SetChecked(id, true);
  }
  SetText(ids::编辑框_管理员密码, "PaLWorld-Admin");
  // The edit boxes take text of any length (the default stops typing at
  // 32767 characters).
  for (int id : {ids::编辑框_定时重启_分钟, ids::选择_定时保存玩家存档_分钟, ids::编辑框_开服游戏端口,
                 ids::编辑框_列表查询端口, ids::编辑框_最大游戏人数, ids::编辑框_管理员密码,
                 ids::编辑框_服务器列表名字, ids::编辑框_服务器进入密码}) {
    SendMessageW(GetDlgItem(window_, id), EM_SETLIMITTEXT, 0, 0);
  }
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->Handle(message, wParam, lParam)
              : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case ui::kMsgLabelPressed:
      OnLabelPressed(static_cast<int>(wParam), lParam != 0);
      return 0;
    case WM_TIMER:
      OnTimer(static_cast<int>(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      HBRUSH brush = ui::ControlColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      if (brush) return reinterpret_cast<LRESULT>(brush);
      SetBkColor(reinterpret_cast<HDC>(wParam), ui::kWhite);
      return reinterpret_cast<LRESULT>(ui::Brush(ui::kWhite));
    }
    case WM_DESTROY:
      for (auto& [id, period] : timerPeriods_) {
        if (period > 0) KillTimer(window_, static_cast<UINT_PTR>(id));
      }
      app_.OnDestroying();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case ids::按钮_启动服务端: app_.OnStartStop(); break;
    case ids::选择_隐藏原版控制台: app_.OnConsoleCheckbox(); break;
    case ids::显示密码: TogglePasswordReveal(); break;
  }
}

void MainWindow::OnLabelPressed(int id, bool rightButton) {
  switch (id) {
    case ids::标签7: rightButton ? app_.OnShowWorldSettingsFile() : app_.OnOpenWorldSettings(); break;
    case ids::标签8: if (!rightButton) app_.ShowServerDirectory(); break;
    case ids::标签9: if (!rightButton) app_.OnCopyJoinAddress(); break;
    case ids::标签6: if (!rightButton) app_.OnManualUpdate(); break;
    case ids::标签10: if (!rightButton) app_.OpenShopPage(); break;
    case ids::标签12: if (!rightButton) app_.OnOpenBackupManager(); break;
  }
}

void MainWindow::OnTimer(int timerId) {
  switch (timerId) {
    case ids::时钟_检查游戏服务端状态: app_.OnStatusTick(); break;
    case ids::时钟_定时保存玩家存档: app_.OnBackupTick(); break;
  }
}

void MainWindow::TogglePasswordReveal() {
  const wchar_t mask = Checked(ids::显示密码) ? 0 : kMaskChar;
  for (int id : {ids::编辑框_管理员密码, ids::编辑框_服务器进入密码}) {
    HWND edit = GetDlgItem(window_, id);
    SendMessageW(edit, EM_SETPASSWORDCHAR, mask, 0);
    InvalidateRect(edit, nullptr, TRUE);
  }
}

std::string MainWindow::Text(int id) const {
  return Narrow(ui::GetText(GetDlgItem(window_, id)));
}

void MainWindow::SetText(int id, const std::string& text) {
  ui::SetText(GetDlgItem(window_, id), Wide(text));
}

bool MainWindow::Checked(int id) const {
  return SendMessageW(GetDlgItem(window_, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::SetChecked(int id, bool ticked) {
  SendMessageW(GetDlgItem(window_, id), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindow::SetTitle(const std::string& title) { ui::SetText(window_, Wide(title)); }

int MainWindow::TimerPeriod(int timerId) const {
  auto it = timerPeriods_.find(timerId);
  return it == timerPeriods_.end() ? 0 : it->second;
}

void MainWindow::SetTimerPeriod(int timerId, int milliseconds) {
  switch (ApplyTimerPeriod(TimerPeriod(timerId), milliseconds)) {
    case TimerChange::kStart:
      SetTimer(window_, static_cast<UINT_PTR>(timerId), static_cast<UINT>(milliseconds), nullptr);
      timerPeriods_[timerId] = milliseconds;
      break;
    case TimerChange::kStop:
      KillTimer(window_, static_cast<UINT_PTR>(timerId));
      timerPeriods_[timerId] = 0;
      break;
    case TimerChange::kNone:
      break;
  }
}

int MainWindow::ShowMessage(const std::string& text, const std::string& caption, unsigned flags,
                            bool owned) {
  return MessageBoxW(owned ? window_ : nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                     MessageBoxFlags(flags));
}

}  // namespace korvane
