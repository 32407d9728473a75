/*
 * Builds and drives the roster controls inside a parent window: a virtual list with its filter,
 * note box, action buttons and whitelist switch. Clicks and edits reach OnCommand, which passes
 * them on through the callbacks in actions_; the owner answers by handing a new set of rows to
 * Show. The list stores no texts of its own, so painting comes back through OnNotify to FillCell,
 * which reads rows_. Create has to run first, because the other methods find their controls
 * through parent_.
 */
#include "app/players_roster_pane_win.h"

#include <commctrl.h>
#include <commdlg.h>

#include "common/control_ids.h"
#include "platform/clipboard_win.h"
#include "platform/win_util.h"
#include "ui/controls_win.h"

namespace korvane {
namespace {

// In the order of RosterColumn.
const ui::ListColumn kColumns[] = {
    {"名字", 110},     {"曾用名", 90},   {"平台", 50}, {"状态", 80},  {"最后出现", 110},
    {"首次出现", 110}, {"累计时长", 80}, {"等级", 40}, {"备注", 100}, {"用户ID", 170}};
// FillCell uses the list's column number directly as an index into a row's cells, so a column
// added on one side only must stop the build. The check covers the count, not the order.
static_assert(sizeof kColumns / sizeof kColumns[0] == kRosterColumnCount);

// Design places relative to the pane's top (RosterPane::kTop).
const ui::ControlSpec kControls[] = {
    {ids::kRosterCaption, "标签_全部玩家", ui::Kind::kLabel, L"全部玩家  筛选:", 8, 0, 104, 24,
     ui::kTeal, ui::kWhite, 12, false, ui::kLeft | ui::kVCenter},
    {ids::kRosterFilterBox, "编辑框_筛选", ui::Kind::kTextBox, L"", 112, 0, 260, 24, ui::kBlack,
     ui::kLightGrey, 12},
    {ids::kRosterBannedCheckbox, "选择_已封禁", ui::Kind::kCheckbox, L"已封禁", 382, 0, 70, 24},
    {ids::kRosterTotalsLine, "标签_名册合计", ui::Kind::kLabel, L"", 456, 0, 280, 24, ui::kGrey,
     ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kRosterList, "名册列表框", ui::Kind::kListView, L"", 8, 28, 728, 214, ui::kBlack,
     ui::kWhite, 12, false, ui::kLeft, LVS_OWNERDATA, kColumns, kRosterColumnCount,
     WS_EX_CLIENTEDGE},
    {ids::kRosterNoteCaption, "标签_备注", ui::Kind::kLabel, L"备注", 8, 252, 34, 24, ui::kGrey,
     ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kRosterNoteBox, "编辑框_备注", ui::Kind::kTextBox, L"", 42, 252, 206, 24, ui::kBlack,
     ui::kLightGrey, 12},
    {ids::kRosterNoteButton, "按钮_保存备注", ui::Kind::kButton, L"保存备注", 254, 250, 74, 28},
    {ids::kRosterBanButton, "按钮_名册封禁", ui::Kind::kButton, L"封禁", 334, 250, 64, 28},
    {ids::kRosterUnbanButton, "按钮_名册解封", ui::Kind::kButton, L"解除封禁", 404, 250, 76, 28},
    {ids::kRosterWhitelistButton, "按钮_加入白名单", ui::Kind::kButton, L"加入白名单", 486, 250, 86,
     28},
    {ids::kRosterExportButton, "按钮_导出CSV", ui::Kind::kButton, L"导出 CSV", 652, 250, 84, 28},
    {ids::kWhitelistCheckbox, "选择_白名单", ui::Kind::kCheckbox, L"启用白名单", 8, 286, 96, 24},
    // 109 wide, not 110: scaled place and width are rounded apart, and at
    // 120 DPI a 110 reached one pixel into the note beside it.
    {ids::kWhitelistCountLine, "标签_白名单人数", ui::Kind::kLabel, L"", 106, 286, 109, 24,
     ui::kBlack, ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kWhitelistAuthNote, "标签_白名单提示", ui::Kind::kLabel,
     L"注意：世界设置 bUseAuth 关闭时，用户ID 可以被冒用，白名单挡不住冒名者。", 216, 286, 520, 24,
     ui::kDarkRed, ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
};

bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

void RosterPane::Create(HWND parent) {
  parent_ = parent;
  ui::CreateControls(parent, kControls, 0, kTop);
  HWND list = GetDlgItem(parent, ids::kRosterList);
  // The header has to be visible, since the titles in kColumns are the only labels the cells have.
  SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) & ~LVS_NOCOLUMNHEADER);
  ListView_SetExtendedListViewStyleEx(list, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  // The limit holds for what the user types or pastes; text put in by SetText may be longer.
  SendMessageW(GetDlgItem(parent, ids::kRosterNoteBox), EM_SETLIMITTEXT, 1000, 0);
}

// Before Create there is no box to read, so the result is the default filter.
RosterFilter RosterPane::Filter() const {
  RosterFilter filter;
  if (!parent_) return filter;
  filter.text = Narrow(ui::GetText(GetDlgItem(parent_, ids::kRosterFilterBox)));
  filter.bannedOnly = Checked(GetDlgItem(parent_, ids::kRosterBannedCheckbox));
  return filter;
}

// The result tells the caller whether the command was the pane's. The filter box and the
// checkboxes claim their other notifications too, so a focus change in the filter box returns true
// without calling anything. Buttons are claimed for clicks only.
bool RosterPane::OnCommand(int id, int code) {
  switch (id) {
    case ids::kRosterFilterBox:
      if (code == EN_CHANGE && actions_.changed) actions_.changed();
      return true;
    case ids::kRosterBannedCheckbox:
      if (code == BN_CLICKED && actions_.changed) actions_.changed();
      return true;
    case ids::kWhitelistCheckbox:
      if (code == BN_CLICKED && actions_.whitelistSwitch) {
        actions_.whitelistSwitch(Checked(GetDlgItem(parent_, id)));
      }
      return true;
    default:
      break;
  }
  if (code != BN_CLICKED) return false;
  switch (id) {
    case ids::kRosterBanButton:
      Ban();
      return true;
    case ids::kRosterUnbanButton:
      // With no row chosen, Selected has already told the user, so nothing more is said here.
      if (const RosterRow* row = Selected(); row && actions_.unban) actions_.unban(*row);
      return true;
    case ids::kRosterWhitelistButton:
      if (const RosterRow* row = Selected(); row && actions_.whitelist) actions_.whitelist(*row);
      return true;
    case ids::kRosterNoteButton:
      if (const RosterRow* row = Selected(); row && actions_.note) {
        actions_.note(*row, Narrow(ui::GetText(GetDlgItem(parent_, ids::kRosterNoteBox))));
      }
      return true;
    case ids::kRosterExportButton:
      ExportCsv();
      return true;
    default:
      return false;
  }
}

bool RosterPane::OnNotify(const NMHDR& header) {
  if (header.idFrom != static_cast<UINT_PTR>(ids::kRosterList)) return false;
  if (header.code == LVN_GETDISPINFOW) {
    // The list view hands us its item to fill; the header is its first member.
    FillCell(const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item);
  } else if (header.code == NM_DBLCLK) {
    CopySelectedId();
  } else if (header.code == LVN_ITEMCHANGED) {
    // The note box shows the chosen player's note, ready to be changed.
    const int row = ListView_GetNextItem(header.hwndFrom, -1, LVNI_SELECTED);
    // The note is loaded only when the choice moves to another player. A refresh that selects the
    // same player again at a new row leaves a half-typed note in the box alone.
    if (row >= 0 && row < static_cast<int>(rows_.size()) && rows_[row].userId != shownNoteFor_) {
      shownNoteFor_ = rows_[row].userId;
      ui::SetText(GetDlgItem(parent_, ids::kRosterNoteBox), Wide(rows_[row].cells[kRosterNote]));
    }
  }
  return true;
}

// The list view owns the text buffer and gives its size in characters. An index outside rows_ or
// the columns yields an empty cell instead of a read past the end.
void RosterPane::FillCell(LVITEMW& item) {
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  const bool known = item.iItem >= 0 && static_cast<size_t>(item.iItem) < rows_.size() &&
                     item.iSubItem >= 0 && item.iSubItem < kRosterColumnCount;
  cell_ = known ? Wide(rows_[item.iItem].cells[item.iSubItem]) : std::wstring();
  // Cuts long text to fit and always ends it: a buffer of 260 takes 259 characters and the zero.
  lstrcpynW(item.pszText, cell_.c_str(), item.cchTextMax);
}

// A virtual list remembers its selection by row number, not by player, so the chosen id is taken
// from the old rows and looked up in the new ones.
void RosterPane::Show(std::vector<RosterRow> rows, const std::string& totals) {
  HWND list = GetDlgItem(parent_, ids::kRosterList);
  // The chosen player stays chosen where the new order puts him.
  std::string selectedId;
  const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  if (selected >= 0 && selected < static_cast<int>(rows_.size()))
    selectedId = rows_[selected].userId;
  // Must come before the list calls below: they can send notifications that make OnNotify read
  // rows_ at the new indexes.
  rows_ = std::move(rows);
  int newIndex = -1;
  for (size_t i = 0; !selectedId.empty() && i < rows_.size(); ++i) {
    if (rows_[i].userId == selectedId) newIndex = static_cast<int>(i);
  }
  // Keeps the scroll position, so a periodic refresh does not throw the reader back to the top.
  ListView_SetItemCountEx(list, static_cast<int>(rows_.size()), LVSICF_NOSCROLL);
  // A player moving from row 5 to row 2 has 5 cleared and 2 selected. One filtered out gives -1,
  // so the selection is only cleared. With nobody chosen both are -1 and nothing is touched.
  if (newIndex != selected) {
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (newIndex >= 0) {
      ListView_SetItemState(list, newIndex, LVIS_SELECTED | LVIS_FOCUSED,
                            LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  // The same row may now hold other texts; repainting makes the list ask for them again. Without
  // erasing first it flickers less.
  InvalidateRect(list, nullptr, FALSE);
  ui::SetText(GetDlgItem(parent_, ids::kRosterTotalsLine), Wide(totals));
}

// Setting the check by message raises no BN_CLICKED, so this cannot set off whitelistSwitch again.
// The owner passes the stored setting, which puts the box back when a switch could not be saved.
void RosterPane::ShowWhitelist(bool on, size_t count) {
  SendMessageW(GetDlgItem(parent_, ids::kWhitelistCheckbox), BM_SETCHECK,
               on ? BST_CHECKED : BST_UNCHECKED, 0);
  ui::SetText(GetDlgItem(parent_, ids::kWhitelistCountLine),
              Wide("名单上 " + std::to_string(count) + " 人"));
}

// The pointer leads into rows_ and is valid only until the next Show. Callers that let messages
// run in between need a copy.
const RosterRow* RosterPane::Selected() {
  const int row = ListView_GetNextItem(GetDlgItem(parent_, ids::kRosterList), -1, LVNI_SELECTED);
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    if (actions_.say) actions_.say("请先在「全部玩家」中选中一名玩家。");
    return nullptr;
  }
  return &rows_[row];
}

void RosterPane::CopySelectedId() {
  const RosterRow* row = Selected();
  if (!row) return;
  WinClipboard clipboard(parent_);
  const bool copied = clipboard.PutText(row->userId);
  if (actions_.say) {
    actions_.say(copied ? "已复制用户ID " + row->userId : "无法写入剪贴板，请稍后再试。");
  }
}

void RosterPane::Ban() {
  const RosterRow* found = Selected();
  if (!found) return;
  const RosterRow row = *found;  // a refresh may replace the rows while the box is open
  const std::string name = row.cells[kRosterName].empty() ? "" : row.cells[kRosterName] + " ";
  const std::string question = "确定要封禁玩家 " + name + "(" + row.userId +
                               ") 吗？\n封禁后该账号无法再进入服务器，可用「解除封禁」撤销。";
  // No is the default button, so a stray Enter bans nobody. The ban message is fetched only after
  // Yes, and is empty when no source for it is set.
  if (MessageBoxW(parent_, Wide(question).c_str(), L"封禁玩家",
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  if (actions_.ban) actions_.ban(row, message_ ? message_() : std::string());
}

void RosterPane::ExportCsv() {
  // Serves both ways: it suggests the file name and receives the full path chosen.
  wchar_t file[MAX_PATH * 4] = L"玩家名册.csv";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = parent_;
  // Pairs of label and pattern, each ended by a zero; the literal's own closing zero supplies the
  // second one that ends the list.
  ofn.lpstrFilter = L"CSV 文件 (*.csv)\0*.csv\0所有文件\0*.*\0";
  ofn.lpstrFile = file;
  // Counted in characters, not bytes.
  ofn.nMaxFile = sizeof file / sizeof file[0];
  ofn.lpstrDefExt = L"csv";
  ofn.lpstrTitle = L"导出玩家名册";
  // Asks before replacing an existing file, and keeps the dialog from changing the process's
  // current directory, on which relative paths depend.
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&ofn)) return;
  if (actions_.exportCsv) actions_.exportCsv(Narrow(file));
}

}  // namespace korvane
