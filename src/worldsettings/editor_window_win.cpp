#include "worldsettings/editor_window_win.h"

#include <commctrl.h>

#include "app/ui_win.h"
#include "common/control_ids.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

using ui::ControlSpec;
using ui::Kind;

// Outer size of the window, border and title bar included, and its place.
constexpr int kWidth = 714;
constexpr int kHeight = 538;
constexpr int kLeft = 50;
constexpr int kTop = 50;

// The group box's place; the other controls lie inside it.
constexpr int kGroupX = 6;
constexpr int kGroupY = 4;

constexpr COLORREF kGreen = RGB(0, 128, 0);

const ControlSpec kGroup[] = {
    {ids::世界属性_分组框1, Kind::kGroupBox, L"游戏设置项目", kGroupX, kGroupY, 696, 498},
};

// List place and font (the list itself is not a table kind).
constexpr int kListX = 8, kListY = 17, kListWidth = 678, kListHeight = 400, kListFont = 13;

const ControlSpec kDetails[] = {  // relative to the group box
    {ids::设置项目列表框_项目注释, Kind::kTextBox, L"我是项目的注释文本，请看这里~~", 8, 422, 678,
     24, kGreen, ui::kWhite, 12, false, ui::kCenter, ES_READONLY},
    {ids::标签_项目原名字显示, Kind::kLabel, L"<当前选中的值注释文本>", 8, 446, 554, 16, ui::kBlack,
     ui::kWhite, 11, true},
    {ids::编辑框_设置值_参数, Kind::kTextBox, L"在这里修改选中项目的值", 8, 464, 554, 24,
     ui::kBlack, ui::kLightGrey, 12, false, ui::kCenter},
    {ids::编辑框_设置值_选项, Kind::kCheckbox, L"启用此设置选项", 16, 464, 112, 24},
    {ids::按钮_保存设置, Kind::kButton, L"保存全部设置", 570, 464, 116, 24, ui::kBlack, ui::kWhite,
     11},
};

bool DecimalChar(wchar_t typed, HWND) { return DecimalInputAccepts(typed); }

}  // namespace

WorldSettingsWindow::WorldSettingsWindow(HINSTANCE instance, HWND owner,
                                         const std::string& serverDir)
    : instance_(instance), owner_(owner), editor_(*this, serverDir) {}

WorldSettingsWindow::~WorldSettingsWindow() {
  if (window_) DestroyWindow(window_);
}

bool WorldSettingsWindow::Open() {
  ui::RegisterWindowClass(instance_, kWorldSettingsWindowClass, WindowProc);
  // Fixed border, title bar with the system menu and close button only.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  const std::wstring title = Wide(kWorldSettingsTitle);
  window_ = CreateWindowExW(0, kWorldSettingsWindowClass, title.c_str(), style, ui::Scale(kLeft),
                            ui::Scale(kTop), ui::Scale(kWidth), ui::Scale(kHeight), owner_,
                            nullptr, instance_, this);
  if (!window_) return false;
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  // The arrow keys move through the settings at once.
  SetFocus(Item(ids::设置项目列表框));
  return true;
}

void WorldSettingsWindow::BringToFront() {
  if (!window_) return;
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
}

LRESULT CALLBACK WorldSettingsWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<WorldSettingsWindow*>(
        reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WorldSettingsWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->Handle(message, wParam, lParam);
}

LRESULT WorldSettingsWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      FillList();
      editor_.OnCreated();
      return 0;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY:
      OnListNotify(reinterpret_cast<const NMHDR*>(lParam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      HBRUSH brush =
          ui::ControlColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      if (brush) return reinterpret_cast<LRESULT>(brush);
      SetBkColor(reinterpret_cast<HDC>(wParam), ui::kWhite);
      return reinterpret_cast<LRESULT>(ui::Brush(ui::kWhite));
    }
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void WorldSettingsWindow::CreateControls() {
  ui::CreateControls(window_, kGroup);
  CreateList();
  ui::CreateControls(window_, kDetails, kGroupX, kGroupY);
  // The checkbox shares the value box's place and starts hidden.
  ShowWindow(Item(ids::编辑框_设置值_选项), SW_HIDE);
}

void WorldSettingsWindow::CreateList() {
  HWND list = CreateWindowExW(
      0, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL |
          LVS_SHOWSELALWAYS,
      ui::Scale(kGroupX + kListX), ui::Scale(kGroupY + kListY), ui::Scale(kListWidth),
      ui::Scale(kListHeight), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids::设置项目列表框)), instance_, nullptr);
  if (!list) return;
  SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(ui::Font(kListFont)), FALSE);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
  ListView_SetBkColor(list, ui::kWhite);
  ListView_SetTextBkColor(list, ui::kWhite);
  ListView_SetTextColor(list, ui::kBlack);
  for (int i = 0; i < 5; ++i) {
    std::wstring title = Wide(kCatalogColumns[i].title);
    LVCOLUMNW column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = ui::Scale(kCatalogColumns[i].width);
    column.pszText = title.data();
    column.iSubItem = i;
    ListView_InsertColumn(list, i, &column);
  }
}

void WorldSettingsWindow::FillList() {
  HWND list = Item(ids::设置项目列表框);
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
    case ids::编辑框_设置值_参数:
      if (code == EN_CHANGE) {
        textChangeSeen_ = true;
        editor_.StoreEditedValue();
      }
      break;
    case ids::编辑框_设置值_选项:
      if (code == BN_CLICKED) editor_.StoreChoiceValue();
      break;
    case ids::按钮_保存设置:
      if (code == BN_CLICKED) editor_.Save();
      break;
  }
}

void WorldSettingsWindow::OnListNotify(const NMHDR* header) {
  if (!header || header->idFrom != static_cast<UINT_PTR>(ids::设置项目列表框)) return;
  if (header->code != LVN_ITEMCHANGED) return;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // A row becomes the current row when it gains the focus state: by a
  // click, by the arrow keys or by SelectRow.
  if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_FOCUSED) &&
      !(change->uOldState & LVIS_FOCUSED)) {
    editor_.ShowSettingDetails();
  }
}

int WorldSettingsWindow::SelectedRow() const {
  return static_cast<int>(ListView_GetNextItem(Item(ids::设置项目列表框), -1, LVNI_SELECTED));
}

void WorldSettingsWindow::SelectRow(int row) {
  HWND list = Item(ids::设置项目列表框);
  const bool wasCurrent = (ListView_GetItemState(list, row, LVIS_FOCUSED) & LVIS_FOCUSED) != 0;
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list, row, FALSE);
  // Already the current row: the list reports no change, so show it here.
  if (wasCurrent) editor_.ShowSettingDetails();
}

void WorldSettingsWindow::ShowValue(int row, const std::string& value) {
  std::wstring text = Wide(value);
  ListView_SetItemText(Item(ids::设置项目列表框), row, kColumnValue, text.data());
}

void WorldSettingsWindow::SetKeyCaption(const std::string& text) {
  ui::SetText(Item(ids::标签_项目原名字显示), Wide(text));
}

void WorldSettingsWindow::SetDescription(const std::string& text) {
  ui::SetText(Item(ids::设置项目列表框_项目注释), Wide(text));
}

void WorldSettingsWindow::SetDecimalInput(bool decimal) {
  ui::SetCharFilter(Item(ids::编辑框_设置值_参数), decimal ? DecimalChar : nullptr);
}

void WorldSettingsWindow::ShowValueBox(bool visible) {
  ShowWindow(Item(ids::编辑框_设置值_参数), visible ? SW_SHOW : SW_HIDE);
}

void WorldSettingsWindow::ShowChoiceBox(bool visible) {
  ShowWindow(Item(ids::编辑框_设置值_选项), visible ? SW_SHOW : SW_HIDE);
}

std::string WorldSettingsWindow::ValueText() const {
  return Narrow(ui::GetText(Item(ids::编辑框_设置值_参数)));
}

void WorldSettingsWindow::SetValueText(const std::string& text) {
  // The edit box reports the new text with EN_CHANGE, which stores it; should
  // no notification come, the text is stored here so the row still gets it.
  textChangeSeen_ = false;
  ui::SetText(Item(ids::编辑框_设置值_参数), Wide(text));
  if (!textChangeSeen_) editor_.StoreEditedValue();
}

bool WorldSettingsWindow::ChoiceTicked() const {
  return SendMessageW(Item(ids::编辑框_设置值_选项), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void WorldSettingsWindow::SetChoiceTicked(bool ticked) {
  SendMessageW(Item(ids::编辑框_设置值_选项), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

int WorldSettingsWindow::ShowMessage(const std::string& text, const std::string& caption,
                                     unsigned flags) {
  return MessageBoxW(window_, Wide(text).c_str(), Wide(caption).c_str(), MessageBoxFlags(flags));
}

void WorldSettingsWindow::Close() {
  if (window_) DestroyWindow(window_);
}

}  // namespace korvane
