#include "worldsettings/editor_window_win.h"

#include <commctrl.h>

#include "common/control_ids.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

using ui::ControlSpec;
using ui::Kind;

// Fixed border, title bar with the system menu and close button only.
constexpr ui::Frame kFrame{L"KorvaneWorldSettingsWindow", "世界属性设置 <更改后保存重启服务端生效>",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, {50, 50, 714, 538}};

// The group box's place; the other controls lie inside it.
constexpr int kGroupX = 6;
constexpr int kGroupY = 4;

constexpr COLORREF kGreen = RGB(0, 128, 0);

const ControlSpec kGroup[] = {
    {ids::kSettingsGroup, "分组框1", Kind::kGroupBox, L"游戏设置项目", kGroupX, kGroupY,
     696, 498},
};

// The list's columns: the catalog's five.
const ui::ListColumn kColumns[] = {
    {kCatalogColumns[0].title, kCatalogColumns[0].width},
    {kCatalogColumns[1].title, kCatalogColumns[1].width},
    {kCatalogColumns[2].title, kCatalogColumns[2].width},
    {kCatalogColumns[3].title, kCatalogColumns[3].width},
    {kCatalogColumns[4].title, kCatalogColumns[4].width},
};

const ControlSpec kDetails[] = {
    // relative to the group box
    {ids::kSettingsList, "设置项目列表框", Kind::kListView, L"", 8, 17, 678, 400, ui::kBlack,
     ui::kWhite, 13, false, ui::kLeft, LVS_SHOWSELALWAYS, kColumns, 5},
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
};

bool DecimalChar(wchar_t typed, HWND) { return DecimalInputAccepts(typed); }

}  // namespace

WorldSettingsWindow::WorldSettingsWindow(const std::string& serverDir)
    : editor_(*this, serverDir) {}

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
  // Drawing off while the rows go in: one repaint instead of one per row.
  SendMessageW(Item(ids::kSettingsList), WM_SETREDRAW, FALSE, 0);
  FillList();
  SendMessageW(Item(ids::kSettingsList), WM_SETREDRAW, TRUE, 0);
  editor_.OnCreated();
}

void WorldSettingsWindow::FillList() {
  HWND list = Item(ids::kSettingsList);
  const auto& rows = editor_.settings().rows;
  for (size_t r = 0; r < rows.size(); ++r) {
    std::wstring key = Wide(rows[r].key);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(r);
    item.pszText = key.data();
    const int at = ListView_InsertItem(list, &item);
    for (int column = 1; column < 5; ++column) {
      std::wstring text = Wide(rows[r].Cell(column));
      ListView_SetItemText(list, at, column, text.data());
    }
  }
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
