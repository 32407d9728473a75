#include "worldsettings/editor_window_win.h"

#include <commctrl.h>

#include "common/control_ids.h"
#include "platform/win_util.h"
#include "worldsettings/running_settings.h"

namespace korvane {
namespace {

using ui::ControlSpec;
using ui::Kind;

// Fixed border, title bar with the system menu and close button only. The
// lines and buttons under the group box make it taller than the design's 538.
constexpr ui::Frame kFrame{L"KorvaneWorldSettingsWindow", "世界属性设置 <更改后保存重启服务端生效>",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, {50, 50, 714, 664}};

// The group box's place; the other controls lie inside it.
constexpr int kGroupX = 6;
constexpr int kGroupY = 4;

constexpr COLORREF kGreen = RGB(0, 128, 0);

const ControlSpec kGroup[] = {
    {ids::kSettingsGroup, "分组框1", Kind::kGroupBox, L"游戏设置项目", kGroupX, kGroupY,
     696, 498},
};

// The list's columns: the catalog's five (the name narrower by the marker's
// width), then the marker of a running value that differs.
constexpr int kColumnRunning = 5;
constexpr int kMarkerWidth = 24;
const ui::ListColumn kColumns[] = {
    {kCatalogColumns[0].title, kCatalogColumns[0].width},
    {kCatalogColumns[1].title, kCatalogColumns[1].width - kMarkerWidth},
    {kCatalogColumns[2].title, kCatalogColumns[2].width},
    {kCatalogColumns[3].title, kCatalogColumns[3].width},
    {kCatalogColumns[4].title, kCatalogColumns[4].width},
    {"运行值", kMarkerWidth},
};

const ControlSpec kDetails[] = {
    // relative to the group box
    {ids::kSettingsList, "设置项目列表框", Kind::kListView, L"", 8, 17, 678, 400, ui::kBlack,
     ui::kWhite, 13, false, ui::kLeft, LVS_SHOWSELALWAYS, kColumns, 6},
    {ids::kSettingDescriptionBox, "设置项目列表框_项目注释", Kind::kTextBox,
     L"我是项目的注释文本，请看这里~~", 8, 422, 678, 24, kGreen, ui::kWhite, 12, false, ui::kCenter,
     ES_READONLY},
    {ids::kSettingKeyLabel, "标签_项目原名字显示", Kind::kLabel, L"<当前选中的值注释文本>", 8, 446,
     554, 16, ui::kBlack, ui::kWhite, 11, true},
    {ids::kSettingValueBox, "编辑框_设置值_参数", Kind::kTextBox, L"在这里修改选中项目的值", 8, 464,
     554, 24, ui::kBlack, ui::kLightGrey, 12, false, ui::kCenter},
    {ids::kSettingChoiceCheckbox, "编辑框_设置值_选项", Kind::kCheckbox, L"启用此设置选项", 16, 464,
     112, 24},
    {ids::kSaveSettingsButton, "按钮_保存设置", Kind::kButton, L"保存全部设置", 570, 464, 116, 24,
     ui::kBlack, ui::kWhite, 11},
    // A list row's platforms, in the value box's place (hidden until one is shown).
    {ids::kSettingPlatformCheckbox + 0, "选择_平台_Steam", Kind::kCheckbox, L"Steam", 16, 464, 96, 24},
    {ids::kSettingPlatformCheckbox + 1, "选择_平台_Xbox", Kind::kCheckbox, L"Xbox", 120, 464, 96, 24},
    {ids::kSettingPlatformCheckbox + 2, "选择_平台_PS5", Kind::kCheckbox, L"PS5", 224, 464, 96, 24},
    {ids::kSettingPlatformCheckbox + 3, "选择_平台_Mac", Kind::kCheckbox, L"Mac", 328, 464, 96, 24},
};

// Under the group box: what the host must know before saving, and the
// WorldOption.sav buttons. A line with nothing to say stays empty.
const ControlSpec kNotes[] = {
    {ids::kSettingsLoadNoteLabel, "标签_读取提示", Kind::kLabel, L"", 12, 506, 690, 34, ui::kRed,
     ui::kWhite, 12},
    {ids::kRunningLegendLabel, "标签_运行值图例", Kind::kLabel, L"", 12, 542, 690, 18, ui::kTeal,
     ui::kWhite, 12},
    {ids::kWorldOptionWarningLabel, "标签_WorldOption提示", Kind::kLabel, L"", 12, 562, 690, 34,
     ui::kDarkRed, ui::kWhite, 12},
    {ids::kWorldOptionAsideButton, "按钮_移出WorldOption", Kind::kButton, L"移出 WorldOption.sav", 12,
     598, 170, 24, ui::kBlack, ui::kWhite, 11},
    {ids::kWorldOptionBackButton, "按钮_放回WorldOption", Kind::kButton, L"放回 WorldOption.sav", 190,
     598, 170, 24, ui::kBlack, ui::kWhite, 11},
};

// The activity log's kind for moving WorldOption.sav aside and back.
constexpr char kWorldOptionLogKind[] = "world-option";

bool DecimalChar(wchar_t typed, HWND) { return DecimalInputAccepts(typed); }

}  // namespace

WorldSettingsWindow::WorldSettingsWindow(const std::string& serverDir, WorldSettingsHooks hooks)
    : serverDir_(serverDir), hooks_(std::move(hooks)), editor_(*this, serverDir) {
  editor_.SetRestartOffer(hooks_.restartAvailable, hooks_.restartGracefully);
  editor_.SetLaunchValues(hooks_.launchValues);
}

bool WorldSettingsWindow::Open(HINSTANCE instance, HWND owner) {
  if (!CreateFrame(instance, owner, kFrame)) return false;
  ShowWindow(handle(), SW_SHOWNORMAL);
  UpdateWindow(handle());
  // The arrow keys move through the settings at once.
  SetFocus(Item(ids::kSettingsList));
  return true;
}

void WorldSettingsWindow::OnCreate() {
  ui::CreateControls(handle(), kGroup);
  ui::CreateControls(handle(), kDetails, kGroupX, kGroupY);
  // The checkbox shares the value box's place and starts hidden.
  ShowWindow(Item(ids::kSettingChoiceCheckbox), SW_HIDE);
  ShowPlatformBoxes(false);
  ui::CreateControls(handle(), kNotes);
  FillList();
  editor_.OnCreated();
  // The keys of the file that the catalog lacks are known once it is read;
  // their rows follow the catalog rows.
  FillList();
  ShowLoadNote();
  ShowWorldOptionState();
  MarkRunningDifferences();
}

// Adds the rows of the working list that the list view does not hold yet.
void WorldSettingsWindow::FillList() {
  HWND list = Item(ids::kSettingsList);
  const auto& rows = editor_.settings().rows;
  // Over a hundred rows of six cells: drawn once at the end, not per cell.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  for (size_t r = static_cast<size_t>(ListView_GetItemCount(list)); r < rows.size(); ++r) {
    std::wstring key = Wide(rows[r].key);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(r);
    item.pszText = key.data();
    const int at = ListView_InsertItem(list, &item);
    for (int column = 1; column < 5; ++column) {
      std::wstring text = Wide(column == kColumnValue ? editor_.ShownValue(static_cast<int>(r))
                                                      : rows[r].Cell(column));
      ListView_SetItemText(list, at, column, text.data());
    }
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void WorldSettingsWindow::ShowLoadNote() {
  const WorldSettingsLoad& load = editor_.loadResult();
  ui::SetText(Item(ids::kSettingsLoadNoteLabel),
              load.complete ? L"" : Wide(std::string(kIncompleteLoadNote) + load.detail));
}

void WorldSettingsWindow::ShowWorldOptionState() {
  const std::string warning = WorldOptionWarning(serverDir_);
  ui::SetText(Item(ids::kWorldOptionWarningLabel), Wide(warning));
  EnableWindow(Item(ids::kWorldOptionAsideButton), warning.empty() ? FALSE : TRUE);
}

void WorldSettingsWindow::MarkRunningDifferences() {
  std::vector<RunningSetting> running;
  if (!hooks_.runningSettings || !hooks_.runningSettings(&running)) return;
  const std::vector<int> rows = RowsDifferingFromRunning(editor_.settings(), running);
  HWND list = Item(ids::kSettingsList);
  std::wstring marker = Wide(kRunningDiffersMarker);
  for (int row : rows) ListView_SetItemText(list, row, kColumnRunning, marker.data());
  if (rows.empty()) return;
  const bool worldOption = !FindWorldOptionFiles(serverDir_).empty();
  ui::SetText(Item(ids::kRunningLegendLabel),
              Wide(worldOption ? kRunningDiffersLegendWorldOption : kRunningDiffersLegend));
}

void WorldSettingsWindow::MoveWorldOptionAside() {
  const std::string stamp = hooks_.stamp ? hooks_.stamp() : "WorldOption";
  const bool running = hooks_.serverRunning && hooks_.serverRunning();
  ReportWorldOptionMove(korvane::MoveWorldOptionAside(serverDir_, hooks_.dataDir, stamp, running),
                        "移出 WorldOption.sav");
}

void WorldSettingsWindow::PutWorldOptionBack() {
  const bool running = hooks_.serverRunning && hooks_.serverRunning();
  ReportWorldOptionMove(korvane::PutWorldOptionBack(serverDir_, hooks_.dataDir, running),
                        "放回 WorldOption.sav");
}

void WorldSettingsWindow::ReportWorldOptionMove(const WorldOptionMove& result, const char* what) {
  if (hooks_.log) {
    hooks_.log(kWorldOptionLogKind,
               std::string(what) + (result.ok ? ": " : " 未完成: ") + result.detail);
  }
  ShowWorldOptionState();
  ShowMessage(" " + result.detail + " ", result.ok ? " Info" : " Error",
              kMbOk | (result.ok ? kMbIconInformation : kMbIconExclamation));
}

void WorldSettingsWindow::OnCommand(int id, int code) {
  switch (id) {
    case ids::kSettingValueBox:
      if (code == EN_CHANGE) {
        textChangeSeen_ = true;
        editor_.StoreEditedValue();
      }
      break;
    case ids::kSettingChoiceCheckbox:
      if (code == BN_CLICKED) editor_.StoreChoiceValue();
      break;
    case ids::kSaveSettingsButton:
      if (code == BN_CLICKED) editor_.Save();
      break;
    case ids::kSettingPlatformCheckbox + 0:
    case ids::kSettingPlatformCheckbox + 1:
    case ids::kSettingPlatformCheckbox + 2:
    case ids::kSettingPlatformCheckbox + 3:
      if (code == BN_CLICKED) editor_.StorePlatformValue(id - ids::kSettingPlatformCheckbox);
      break;
    case ids::kWorldOptionAsideButton:
      if (code == BN_CLICKED) MoveWorldOptionAside();
      break;
    case ids::kWorldOptionBackButton:
      if (code == BN_CLICKED) PutWorldOptionBack();
      break;
  }
}

void WorldSettingsWindow::OnNotify(const NMHDR& header) {
  if (header.idFrom != static_cast<UINT_PTR>(ids::kSettingsList)) return;
  if (header.code != LVN_ITEMCHANGED) return;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(&header);
  // A row becomes the current row when it gains the focus state: by a
  // click, by the arrow keys or by SelectRow.
  if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_FOCUSED) &&
      !(change->uOldState & LVIS_FOCUSED)) {
    editor_.ShowSettingDetails();
  }
}

int WorldSettingsWindow::SelectedRow() const {
  return static_cast<int>(ListView_GetNextItem(Item(ids::kSettingsList), -1, LVNI_SELECTED));
}

void WorldSettingsWindow::SelectRow(int row) {
  HWND list = Item(ids::kSettingsList);
  const bool wasCurrent = (ListView_GetItemState(list, row, LVIS_FOCUSED) & LVIS_FOCUSED) != 0;
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list, row, FALSE);
  // Already the current row: the list reports no change, so show it here.
  if (wasCurrent) editor_.ShowSettingDetails();
}

void WorldSettingsWindow::ShowValue(int row, const std::string& value) {
  std::wstring text = Wide(value);
  ListView_SetItemText(Item(ids::kSettingsList), row, kColumnValue, text.data());
}

void WorldSettingsWindow::SetKeyCaption(const std::string& text) {
  ui::SetText(Item(ids::kSettingKeyLabel), Wide(text));
}

void WorldSettingsWindow::SetDescription(const std::string& text) {
  ui::SetText(Item(ids::kSettingDescriptionBox), Wide(text));
}

void WorldSettingsWindow::SetDecimalInput(bool decimal) {
  ui::SetCharFilter(Item(ids::kSettingValueBox), decimal ? DecimalChar : nullptr);
}

void WorldSettingsWindow::ShowValueBox(bool visible) {
  ShowWindow(Item(ids::kSettingValueBox), visible ? SW_SHOW : SW_HIDE);
}

void WorldSettingsWindow::ShowChoiceBox(bool visible) {
  ShowWindow(Item(ids::kSettingChoiceCheckbox), visible ? SW_SHOW : SW_HIDE);
}

std::string WorldSettingsWindow::ValueText() const {
  return Narrow(ui::GetText(Item(ids::kSettingValueBox)));
}

void WorldSettingsWindow::SetValueText(const std::string& text) {
  // The edit box reports the new text with EN_CHANGE, which stores it; should
  // no notification come, the text is stored here so the row still gets it.
  textChangeSeen_ = false;
  ui::SetText(Item(ids::kSettingValueBox), Wide(text));
  if (!textChangeSeen_) editor_.StoreEditedValue();
}

void WorldSettingsWindow::ShowPlatformBoxes(bool visible) {
  for (int i = 0; i < ids::kSettingPlatformCount; ++i) {
    ShowWindow(Item(ids::kSettingPlatformCheckbox + i), visible ? SW_SHOW : SW_HIDE);
  }
}

bool WorldSettingsWindow::PlatformTicked(int index) const {
  return SendMessageW(Item(ids::kSettingPlatformCheckbox + index), BM_GETCHECK, 0, 0) ==
         BST_CHECKED;
}

void WorldSettingsWindow::SetPlatformTicked(int index, bool ticked) {
  SendMessageW(Item(ids::kSettingPlatformCheckbox + index), BM_SETCHECK,
               ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool WorldSettingsWindow::ChoiceTicked() const {
  return SendMessageW(Item(ids::kSettingChoiceCheckbox), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void WorldSettingsWindow::SetChoiceTicked(bool ticked) {
  SendMessageW(Item(ids::kSettingChoiceCheckbox), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED,
               0);
}

int WorldSettingsWindow::ShowMessage(const std::string& text, const std::string& caption,
                                     unsigned flags) {
  return MessageBoxW(handle(), Wide(text).c_str(), Wide(caption).c_str(), MessageBoxFlags(flags));
}

void WorldSettingsWindow::Close() { Destroy(); }

}  // namespace korvane
