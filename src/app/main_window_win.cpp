#include "app/main_window_win.h"

#include <iterator>

#include "app/resource.h"
#include "common/access_keys.h"
#include "common/tool_settings.h"
#include "common/wide_win.h"
#include "server/launch_command.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

using ui::ControlSpec;
using ui::Kind;

// Fixed border, system menu, minimise button, no maximise button; centred
// on the screen at showing. The menu bar adds its own height.
constexpr ui::Frame kFrame{L"KorvaneMainWindow", "",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           {50, 50, 688, 474}};

constexpr COLORREF kLabel7Back = RGB(0x80, 0x80, 0xFF);
constexpr COLORREF kLabel9Back = RGB(0xC0, 0x60, 0x00);

// 显示_选择夹 is the single-page container at 0, 0; its tab strip is not
// drawn, so places relative to it are places in the client area.
const ControlSpec kGroups[] = {
    {ids::kRunControlGroup, "分组框1", Kind::kGroupBox, L"服务端运行控制", 8, 8, 664, 112},
    {ids::kAutomationGroup, "分组框4", Kind::kGroupBox, L"自动化管理", 8, 128, 664, 56},
    {ids::kLaunchGroup, "分组框2", Kind::kGroupBox, L"服务器启动参数", 8, 192, 664, 132},
    {ids::kShortcutsGroup, "分组框3", Kind::kGroupBox, L"快捷功能", 8, 332, 664, 72},
};

const ControlSpec kPage[] = {
    {ids::kJoinGuideLabel, "标签10", Kind::kActionLabel, nullptr /* set at creation */, 8, 410, 664, 28,
     ui::kGrey, ui::kWhite, 11, false, ui::kCenter | ui::kVCenter},
};

const ControlSpec kGroup1[] = {
    // at 8, 8
    {ids::kStartStopButton, "按钮_启动服务端", Kind::kButton, L"启动服务端", 16, 26, 150, 30},
    {ids::kOptimiseCheckbox, "选择_使用四核优化参数", Kind::kCheckbox, L"官方优化参数 (可能负优化)",
     182, 26, 176, 30},
    {ids::kHideConsoleCheckbox, "选择_隐藏原版控制台", Kind::kCheckbox, L"隐藏原版控制台", 376, 26,
     118, 30},
    {ids::kAutoUpdateCheckbox, "选择_自动更新服务端", Kind::kCheckbox, L"自动更新服务端", 512, 26,
     118, 30},
    {ids::kRunControlLine, "分割线1", Kind::kLine, L"", 16, 68, 632, 1, ui::kLineGrey,
     ui::kLineGrey},
    // The status line keeps its place and gives the lower half of its
    // height to the figures read at a glance (players, FPS, uptime).
    // Pressed, it takes the remedy of a crash whose cause it shows.
    {ids::kServerStatusLabel, "标签_服务端版本", Kind::kActionLabel, L"等待服务端启动", 16, 76, 632, 18,
     ui::kTeal, ui::kWhite, 12, false, ui::kCenter | ui::kVCenter},
    {ids::kServerFiguresLabel, "标签_服务端概况", Kind::kLabel, L"", 16, 94, 632, 16, ui::kGrey,
     ui::kWhite, 11, false, ui::kCenter | ui::kVCenter},
};

// The minute boxes lie over the gap of ideographic spaces in the captions of
// the checkboxes to their left; they are raised above them at creation.
// Five spaces: with four the box covered the 分 after the gap.
const ControlSpec kGroup4[] = {
    // at 8, 128
    {ids::kCrashRestartCheckbox, "选择_崩溃自动重启", Kind::kCheckbox, L"崩溃自动重启", 22, 18, 104,
     30},
    {ids::kTimedRestartCheckbox, "选择_定时间隔重启", Kind::kCheckbox,
     L"自动间隔\u3000\u3000\u3000\u3000\u3000分钟重启", 142, 18, 178, 30, ui::kBlack, ui::kWhite, 12,
     false, ui::kLeft, WS_CLIPSIBLINGS},
    {ids::kTimedRestartMinutesBox, "编辑框_定时重启_分钟", Kind::kNumberBox, L"120", 230, 22, 32,
     20, ui::kBlack, ui::kLightGrey, 11, false, ui::kCenter},
    {ids::kTimedBackupCheckbox, "选择_定时保存玩家存档", Kind::kCheckbox,
     L"自动间隔\u3000\u3000\u3000\u3000\u3000分钟备份游戏存档", 336, 18, 226, 30, ui::kBlack, ui::kWhite,
     12, false, ui::kLeft, WS_CLIPSIBLINGS},
    {ids::kTimedBackupMinutesBox, "选择_定时保存玩家存档_分钟", Kind::kNumberBox, L"10", 424, 22,
     32, 20, ui::kBlack, ui::kLightGrey, 11, false, ui::kCenter},
    {ids::kBackupManagerLabel, "标签12", Kind::kActionLabel, L"(管理存档备份)", 569, 18, 86, 30,
     ui::kRed, ui::kWhite, 12, false, ui::kLeft | ui::kVCenter},
};

// TogglePasswordReveal searches this table for the shape of the two password boxes, so their rows
// have to stay here.
const ControlSpec kGroup2[] = {
    // at 8, 192
    {ids::kGamePortCaption, "标签1", Kind::kLabel, L"开服游戏端口", 16, 22, 96, 16, ui::kGrey,
     ui::kWhite, 11, true, ui::kLeft | ui::kVCenter},
    {ids::kGamePortBox, "编辑框_开服游戏端口", Kind::kNumberBox, L"8211", 16, 40, 112, 24,
     ui::kBlack, ui::kLightGrey, 12, false, ui::kCenter},
    {ids::kQueryPortCaption, "标签2", Kind::kLabel, L"列表查询端口", 136, 22, 96, 16, ui::kGrey,
     ui::kWhite, 11, true, ui::kLeft | ui::kVCenter},
    {ids::kQueryPortBox, "编辑框_列表查询端口", Kind::kNumberBox, L"27015", 136, 40, 112, 24,
     ui::kBlack, ui::kLightGrey, 12, false, ui::kCenter},
    {ids::kMaxPlayersCaption, "标签4", Kind::kLabel, L"最大游戏人数", 256, 22, 96, 16, ui::kGrey,
     ui::kWhite, 11, true, ui::kLeft | ui::kVCenter},
    {ids::kMaxPlayersBox, "编辑框_最大游戏人数", Kind::kNumberBox, L"88", 256, 40, 112, 24,
     ui::kBlack, ui::kLightGrey, 12, false, ui::kCenter},
    {ids::kAdminPasswordCaption, "标签5", Kind::kLabel, L"管理员密码", 376, 22, 96, 16, ui::kGrey,
     ui::kWhite, 11, true, ui::kLeft | ui::kVCenter},
    {ids::kShowPasswordsCheckbox, "显示密码", Kind::kCheckbox, L"显示密码", 566, 21, 80, 18,
     ui::kGrey, ui::kWhite, 11},
    {ids::kAdminPasswordBox, "编辑框_管理员密码", Kind::kPasswordBox, L"", 376, 40, 270, 24,
     ui::kBlack, ui::kLightGrey, 12, false, ui::kCenter},
    {ids::kServerNameCaption, "标签3", Kind::kLabel, L"服务器名字", 16, 71, 96, 16, ui::kGrey,
     ui::kWhite, 11, true, ui::kLeft | ui::kVCenter},
    {ids::kCommunityCheckbox, "选择_社区公开服务器", Kind::kCheckbox, L"社区列表中公开服务器", 223,
     72, 144, 16},
    {ids::kJoinPasswordCaption, "标签11", Kind::kLabel, L"服务器进服密码", 376, 71, 96, 16,
     ui::kGrey, ui::kWhite, 11, true, ui::kLeft | ui::kVCenter},
    {ids::kServerNameBox, "编辑框_服务器列表名字", Kind::kTextBox,
     L"Vennport服务器 - 这个是服务器的名字，可自定义修改显示", 16, 89, 351, 24, ui::kBlack,
     ui::kLightGrey, 12, false, ui::kCenter},
    {ids::kJoinPasswordBox, "编辑框_服务器进入密码", Kind::kPasswordBox, L"", 376, 89, 270, 24,
     ui::kBlack, ui::kLightGrey, 12, false, ui::kCenter},
    // Launch options of the current game, in the free strip below the second row.
    {ids::kGameDataApiCheckbox, "选择_开启游戏数据接口", Kind::kCheckbox,
     L"开启游戏数据接口 (-enable-gamedata-api)", 16, 114, 300, 16, ui::kBlack, ui::kWhite, 11},
    {ids::kPublicIpCaption, "标签_公网IP", Kind::kLabel, L"公网IP (可留空)", 376, 114, 86, 16,
     ui::kGrey, ui::kWhite, 11, true, ui::kLeft | ui::kVCenter},
    {ids::kPublicIpBox, "编辑框_公网IP", Kind::kTextBox, L"", 466, 114, 180, 16, ui::kBlack,
     ui::kLightGrey, 11, false, ui::kCenter},
};

const ControlSpec kGroup3[] = {
    // at 8, 332
    {ids::kWorldSettingsLabel, "标签7", Kind::kActionLabel, L"配置开服设置 (PalWorldSettings.GUI)",
     16, 28, 220, 24, ui::kWhite, kLabel7Back, 12, false, ui::kCenter | ui::kVCenter},
    {ids::kServerDirectoryLabel, "标签8", Kind::kActionLabel, L"游戏服务端主目录", 244, 28, 110, 24,
     ui::kWhite, ui::kTeal, 12, false, ui::kCenter | ui::kVCenter},
    {ids::kJoinAddressLabel, "标签9", Kind::kActionLabel, L"复制游戏联机地址", 362, 28, 110, 24,
     ui::kWhite, kLabel9Back, 12, false, ui::kCenter | ui::kVCenter},
    {ids::kUpdateServerLabel, "标签6", Kind::kActionLabel, L"更新游戏官方服务端", 480, 28, 124, 24,
     ui::kWhite, ui::kDarkRed, 12, false, ui::kCenter | ui::kVCenter},
    // Launch options of the 1.0 server, in the free strip below the labels
    // (the launch group has no room left).
    {ids::kWorkerThreadsCaption, "标签_工作线程数", Kind::kLabel, L"工作线程数 (可留空)", 16, 54,
     120, 16, ui::kGrey, ui::kWhite, 11, true, ui::kLeft | ui::kVCenter},
    {ids::kWorkerThreadsBox, "编辑框_工作线程数", Kind::kNumberBox, L"", 140, 54, 48, 16,
     ui::kBlack, ui::kLightGrey, 11, false, ui::kCenter},
    {ids::kDeltaTimeCheckbox, "选择_允许负DeltaTime", Kind::kCheckbox,
     L"允许负 DeltaTime (1.0 版时钟崩溃修复)", 244, 54, 280, 16, ui::kBlack, ui::kWhite, 11},
};

// The menu bar. Later windows add their items here; an item's id is its
// Command.
constexpr ui::MenuSpec kMenu[] = {
    {ui::MenuLevel::kMenu, L"服务端(&S)"},
    {ui::MenuLevel::kItem, L"启动/停止(&R)", ids::kMenuStartStop},
    {ui::MenuLevel::kItem, L"更新游戏官方服务端(&U)", ids::kMenuUpdateServer},
    {ui::MenuLevel::kItem, L"打开服务端目录(&D)", ids::kMenuServerDirectory},
    {ui::MenuLevel::kItem, L"复制游戏联机地址(&C)", ids::kMenuJoinAddress},
    {ui::MenuLevel::kItem, L"在线玩家(&P)", ids::kMenuPlayers},
    {ui::MenuLevel::kItem, L"模组管理(&M)", ids::kMenuMods},
    {ui::MenuLevel::kItem, L"不加载模组启动(&N)", ids::kMenuStartWithoutMods},
    {ui::MenuLevel::kMenu, L"存档(&B)"},
    {ui::MenuLevel::kItem, L"管理存档备份(&M)", ids::kMenuBackupManager},
    {ui::MenuLevel::kMenu, L"设置(&O)"},
    {ui::MenuLevel::kItem, L"配置开服设置(&W)", ids::kMenuWorldSettings},
    {ui::MenuLevel::kItem, L"最小化到托盘(&T)", ids::kMenuMinimizeToTray},
    {ui::MenuLevel::kItem, L"关闭按钮缩到托盘(&C)", ids::kMenuCloseToTray},
    {ui::MenuLevel::kItem, L"计划任务(&K)", ids::kMenuSchedule},
    {ui::MenuLevel::kItem, L"开机时启动 Korvane(&B)", ids::kMenuStartWithWindows},
    {ui::MenuLevel::kItem, L"打开程序后自动启动服务端(&A)", ids::kMenuAutoStartServer},
    {ui::MenuLevel::kMenu, L"帮助(&H)"},
    {ui::MenuLevel::kItem, L"使用说明(&G)", ids::kMenuGuide},
    {ui::MenuLevel::kItem, L"开服向导(&W)", ids::kMenuSetupGuide},
    {ui::MenuLevel::kItem, L"关于 Korvane(&A)", ids::kMenuAbout},
    {ui::MenuLevel::kItem, L"运行日志(&L)", ids::kMenuActivityLog},
    {ui::MenuLevel::kItem, L"联机诊断(&N)", ids::kMenuConnectionChecks},
};

// Every item (and every menu of the bar) keeps a letter of its own.
static_assert(FirstAccessKeyFault(
                  kMenu, std::size(kMenu),
                  [](const ui::MenuSpec& row) {
                    return row.level == ui::MenuLevel::kMenu   ? AccessKeyRole::kMenu
                           : row.level == ui::MenuLevel::kItem ? AccessKeyRole::kItem
                                                               : AccessKeyRole::kNone;
                  },
                  [](const ui::MenuSpec& row) { return row.text; }) == std::size(kMenu),
              "a menu entry has no access letter or shares one with another entry");

// What the buttons and action labels stand for.
enum class Via { kClick, kLeftPress, kRightPress };
struct Routing {
  int control;
  Via via;
  Command command;
};
const Routing kRoutes[] = {
    {ids::kStartStopButton, Via::kClick, Command::kStartStop},
    {ids::kHideConsoleCheckbox, Via::kClick, Command::kConsoleCheckbox},
    {ids::kWorldSettingsLabel, Via::kLeftPress, Command::kOpenWorldSettings},
    {ids::kWorldSettingsLabel, Via::kRightPress, Command::kShowWorldSettingsFile},
    {ids::kServerDirectoryLabel, Via::kLeftPress, Command::kShowServerDirectory},
    {ids::kJoinAddressLabel, Via::kLeftPress, Command::kCopyJoinAddress},
    {ids::kUpdateServerLabel, Via::kLeftPress, Command::kUpdateServer},
    {ids::kJoinGuideLabel, Via::kLeftPress, Command::kShowJoinGuide},
    {ids::kBackupManagerLabel, Via::kLeftPress, Command::kOpenBackupManager},
    {ids::kServerStatusLabel, Via::kLeftPress, Command::kCrashRemedy},
};

// Guards the cast from id to Command in OnCommand. The level is checked as well, because the rows
// that head a menu carry no command of their own.
bool IsMenuItem(int id) {
  for (const ui::MenuSpec& item : kMenu) {
    if (item.level == ui::MenuLevel::kItem && item.command == id) return true;
  }
  return false;
}

constexpr wchar_t kMaskChar = L'\x25CF';

// 标签10: what a new host needs next, in the guide.
constexpr char kJoinGuideText[] = "好友怎样加入你的服务器? 点这里查看使用说明中的 “让好友加入”";

}  // namespace

bool MainWindow::Create(HINSTANCE instance, const std::string& title) {
  ui::Frame frame = kFrame;
  // The frame only borrows the characters of title, which is enough because it is used up within
  // this call.
  frame.title = title.c_str();
  frame.icon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_KORVANE));
  // The small icon is loaded at the system's own small size, so Windows need not shrink the large
  // one for the title bar.
  frame.smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_KORVANE),
                                                  IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                  GetSystemMetrics(SM_CYSMICON), 0));
  frame.menu = ui::CreateMenuBar(kMenu);
  frame.centred = true;
  return CreateFrame(instance, nullptr, frame);
}

// UpdateWindow paints at once instead of waiting for the message loop, so the window is already
// drawn while the caller goes on with its remaining setup.
void MainWindow::Show(int showCommand) {
  ShowWindow(handle(), showCommand);
  UpdateWindow(handle());
}

void MainWindow::OnCreate() {
  HWND window = handle();
  ui::CreateControls(window, kGroups);
  ui::CreateControls(window, kPage);
  ui::CreateControls(window, kGroup1, 8, 8);
  ui::CreateControls(window, kGroup4, 8, 128);
  for (int id : {ids::kTimedRestartMinutesBox, ids::kTimedBackupMinutesBox}) {
    SetWindowPos(Item(id), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  ui::CreateControls(window, kGroup2, 8, 192);
  ui::CreateControls(window, kGroup3, 8, 332);
  // Earlier children lie above later ones: send the group frames to the
  // bottom so that the checkboxes clip only against the minute boxes.
  for (const ControlSpec& group : kGroups) {
    SetWindowPos(Item(group.id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  SetText(ids::kJoinGuideLabel, kJoinGuideText);
  // Every checkbox is ticked in the design; the settings load sets each one.
  for (int id : {ids::kOptimiseCheckbox, ids::kHideConsoleCheckbox, ids::kAutoUpdateCheckbox,
                 ids::kCrashRestartCheckbox, ids::kTimedRestartCheckbox, ids::kTimedBackupCheckbox,
                 ids::kCommunityCheckbox}) {
    SetChecked(id, true);
  }
  SetText(ids::kAdminPasswordBox, "PaLWorld-Admin");
  // The edit boxes take text of any length (the default stops typing at
  // 32767 characters).
  for (int id : {ids::kTimedRestartMinutesBox, ids::kTimedBackupMinutesBox, ids::kGamePortBox,
                 ids::kQueryPortBox, ids::kMaxPlayersBox, ids::kAdminPasswordBox,
                 ids::kServerNameBox, ids::kJoinPasswordBox, ids::kPublicIpBox}) {
    SendMessageW(Item(id), EM_SETLIMITTEXT, 0, 0);
  }
}

// The threading flags are kept for servers that run better with them, but
// the game now calls them legacy: the checkbox says so on hover.
void MainWindow::AddOptimiseTooltip() {
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle(),
                             nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!tip) return;
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, ui::Scale(360));
  static const std::wstring optimise = Wide(kOptimiseTooltip);
  static const std::wstring threads = Wide(kWorkerThreadsTooltip);
  static const std::wstring deltaTime = Wide(kDeltaTimeTooltip);
  const std::pair<int, const std::wstring*> tools[] = {
      {ids::kOptimiseCheckbox, &optimise},
      {ids::kWorkerThreadsCaption, &threads},
      {ids::kWorkerThreadsBox, &threads},
      {ids::kDeltaTimeCheckbox, &deltaTime},
  };
  for (const auto& [id, text] : tools) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = handle();
    tool.uId = reinterpret_cast<UINT_PTR>(Item(id));
    tool.lpszText = const_cast<wchar_t*>(text->c_str());
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void MainWindow::CheckWorkerThreads() {
  const std::string problem = WorkerThreadsProblem(Text(ids::kWorkerThreadsBox), MachineCoreCount());
  SetText(ids::kWorkerThreadsCaption, problem.empty() ? "工作线程数 (可留空)" : "工作线程数" + problem);
  ui::RecolourControl(Item(ids::kWorkerThreadsCaption), problem.empty() ? ui::kGrey : ui::kRed,
                      ui::kWhite);
}

// Posted when an edit box has lost the focus: the value is checked once the
// focus has moved (a box shown inside the move would upset it).
constexpr UINT kMsgBoxLeft = WM_APP + 40;

void MainWindow::OnCommand(int id, int code) {
  if (id == ids::kWorkerThreadsBox && code == EN_CHANGE) return CheckWorkerThreads();
  if (code == EN_KILLFOCUS) {
    PostMessageW(handle(), kMsgBoxLeft, static_cast<WPARAM>(id), 0);
    return;
  }
  if (code != BN_CLICKED) return;  // also the code of a menu item
  if (id == ids::kShowPasswordsCheckbox) return TogglePasswordReveal();
  if (IsMenuItem(id)) return Run(static_cast<Command>(id));
  Route(id, static_cast<int>(Via::kClick));
}

void MainWindow::OnLabelPressed(int id, bool rightButton) {
  Route(id, static_cast<int>(rightButton ? Via::kRightPress : Via::kLeftPress));
}

// The first row that matches both the control and the way of pressing wins, and the return keeps
// one press from running two Commands.
void MainWindow::Route(int id, int via) {
  for (const auto& route : kRoutes) {
    if (route.control == id && static_cast<int>(route.via) == via) return Run(route.command);
  }
}

void MainWindow::Run(Command command) {
  // The receiver is set only after Create has returned, so a Command raised while the window is
  // being built is dropped.
  if (events_) events_->Run(command);
}

bool MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message != kMsgBoxLeft) return false;
  if (events_) events_->OnBoxLeft(static_cast<int>(wParam));
  *result = 0;
  return true;
}

void MainWindow::OnTimer(UINT_PTR timerId) {
  if (events_) events_->OnTimer(static_cast<int>(timerId));
}

void MainWindow::OnDestroy() {
  // A stopped timer keeps its entry with a period of 0, so only those still running are killed.
  for (auto& [id, period] : timerPeriods_) {
    if (period > 0) KillTimer(handle(), static_cast<UINT_PTR>(id));
  }
  // The receiver hears of the closing before the quit message is posted; that message ends the
  // loop in wWinMain with exit code 0.
  if (events_) events_->OnClosing();
  PostQuitMessage(0);
}

// EM_SETPASSWORDCHAR only changes the mask: on Windows an edit control
// created with ES_PASSWORD keeps the input method off for good, so a
// Chinese password could never be typed. Each box is made anew with or
// without ES_PASSWORD, in the old one's place, font, tab position and text.
void MainWindow::TogglePasswordReveal() {
  // The tick is read as the state now wanted, and both boxes are rebuilt to match it.
  const bool reveal = Checked(ids::kShowPasswordsCheckbox);
  for (int id : {ids::kAdminPasswordBox, ids::kJoinPasswordBox}) {
    const ControlSpec* row = nullptr;
    for (const ControlSpec& s : kGroup2) {
      if (s.id == id) row = &s;
    }
    HWND old = Item(id);
    if (!row || !old) continue;
    // Works on a copy, since the table row is constant and always describes the masked form.
    ControlSpec shape = *row;
    shape.kind = reveal ? Kind::kTextBox : Kind::kPasswordBox;
    const std::wstring text = ui::GetText(old);
    // Focus and selection have to be read while the old box still exists; destroying it loses
    // both.
    const bool focused = GetFocus() == old;
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(old, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart),
                 reinterpret_cast<LPARAM>(&selEnd));
    RECT place;
    GetWindowRect(old, &place);
    // GetWindowRect answers in screen coordinates, while a child is placed in its parent's client
    // area. The count of 2 converts both corners of the rectangle.
    MapWindowPoints(nullptr, handle(), reinterpret_cast<POINT*>(&place), 2);
    // No group offset is passed, so the new box first appears at the table's own place, such as
    // 376, 40, and is then moved over the old one. Until the old box is destroyed two controls
    // share the id, so the code below uses the handles and not Item.
    HWND fresh = ui::CreateControls(handle(), &shape, 1);
    // If the new box cannot be made, the old one stays with its text, and the other password box
    // still gets its turn.
    if (!fresh) continue;
    // Right after the old box in the z-order, which is the tab order.
    SetWindowPos(fresh, old, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOACTIVATE);
    SendMessageW(fresh, WM_SETFONT, SendMessageW(old, WM_GETFONT, 0, 0), FALSE);
    // A new edit control starts with the default limit again, so the setting from OnCreate is
    // repeated before the text goes in.
    SendMessageW(fresh, EM_SETLIMITTEXT, 0, 0);
    // A revealed box must get no mask character, because that would hide the text even without
    // ES_PASSWORD.
    if (!reveal) SendMessageW(fresh, EM_SETPASSWORDCHAR, kMaskChar, 0);
    ui::SetText(fresh, text);
    // The old box goes only now: it was needed as the z-order reference and as the source of the
    // font.
    DestroyWindow(old);
    if (focused) {
      SetFocus(fresh);
      // Puts the caret back where it was; equal values such as 3 and 3 mean a caret after the
      // third character with nothing selected.
      SendMessageW(fresh, EM_SETSEL, selStart, selEnd);
    }
  }
}

// Controls hold wide text and the rest of the program narrow strings, so the conversion is made
// here and reversed in SetText.
std::string MainWindow::Text(int id) const { return Narrow(ui::GetText(Item(id))); }

void MainWindow::SetText(int id, const std::string& text) { ui::SetText(Item(id), Wide(text)); }

bool MainWindow::Checked(int id) const {
  return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void MainWindow::SetChecked(int id, bool ticked) {
  // BM_SETCHECK sends no click, so setting ticks from code does not come back through OnCommand
  // and runs no Command.
  SendMessageW(Item(id), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MainWindow::SetTitle(const std::string& title) { ui::SetText(handle(), Wide(title)); }

// A result of 0 covers both a timer that was never started and one that was stopped.
int MainWindow::TimerPeriod(int timerId) const {
  auto it = timerPeriods_.find(timerId);
  return it == timerPeriods_.end() ? 0 : it->second;
}

void MainWindow::SetTimerPeriod(int timerId, int milliseconds) {
  // ApplyTimerPeriod decides from the recorded and the wanted period; with kNone both the timer
  // and its record are left as they are.
  switch (ApplyTimerPeriod(TimerPeriod(timerId), milliseconds)) {
    case TimerChange::kStart:
      // SetTimer replaces a timer already running under the same id, so a changed period needs no
      // KillTimer first. The null callback makes the ticks arrive as window messages.
      SetTimer(handle(), static_cast<UINT_PTR>(timerId), static_cast<UINT>(milliseconds), nullptr);
      // The record must follow every SetTimer and KillTimer, since the next call compares against
      // it and OnDestroy uses it to find the running timers.
      timerPeriods_[timerId] = milliseconds;
      break;
    case TimerChange::kStop:
      KillTimer(handle(), static_cast<UINT_PTR>(timerId));
      timerPeriods_[timerId] = 0;
      break;
    case TimerChange::kNone: break;
  }
}

int MainWindow::ShowMessage(const std::string& text, const std::string& caption, unsigned flags,
                            bool owned) {
  // An owned box disables the main window until it is answered; with a null owner that window
  // stays usable. Either way the call returns only after the answer, with the id of the chosen
  // button, and messages such as timer ticks are still handled meanwhile.
  return MessageBoxW(owned ? handle() : nullptr, Wide(text).c_str(), Wide(caption).c_str(),
                     MessageBoxFlags(flags));
}

}  // namespace korvane
