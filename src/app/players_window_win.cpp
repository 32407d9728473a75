/*
 * Shows the online players and sends what the user does with them to PlayersActions, with the
 * roster pane in the lower part. A timer asks for fresh data through actions_.refresh, and the
 * owner fills the window through the Show methods. rows_ mirrors the list by index, so the
 * selected line leads back to its player for a kick or a ban. Commands are offered to the roster
 * pane first and handled here only if it does not claim them.
 */
#include "app/players_window_win.h"

#include <commctrl.h>

#include "platform/win_util.h"

namespace korvane {
namespace {

// The height includes the roster pane's, 520 + 318 = 838, so a taller pane makes a taller window.
constexpr ui::Frame kFrame{L"KorvanePlayers", "在线玩家",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           {60, 40, 760, 520 + RosterPane::kHeight}};

// The order must match the column numbers in ShowPlayers, and the number of entries the 8 in the
// list's line of kControls.
const ui::ListColumn kColumns[] = {{"名字", 130},     {"账号", 110}, {"等级", 60},
                                   {"延迟", 60},      {"位置", 110}, {"平台", 60},
                                   {"用户ID", 180},   {"公会", 120}};

// The last line here ends at 456 + 22 = 478, just above RosterPane::kTop at 486. Controls added
// below it need kTop moved as well.
const ui::ControlSpec kControls[] = {
    {ids::kPlayersProblemLine, "标签_提示", ui::Kind::kLabel, L"", 8, 8, 728, 36, ui::kRed,
     ui::kWhite, 12, false, ui::kLeft | ui::kVCenter},
    {ids::kPlayersFiguresLine, "标签_服务器数据", ui::Kind::kLabel, L"", 8, 48, 728, 22, ui::kTeal,
     ui::kWhite, 12, false, ui::kLeft | ui::kVCenter},
    {ids::kPlayersList, "玩家列表框", ui::Kind::kListView, L"", 8, 74, 728, 260, ui::kBlack,
     ui::kWhite, 12, false, ui::kLeft, 0, kColumns, 8, WS_EX_CLIENTEDGE},
    {ids::kPlayersMessageCaption, "标签_消息", ui::Kind::kLabel, L"踢出/封禁附言", 8, 346, 100, 24,
     ui::kGrey, ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kPlayersMessageBox, "编辑框_附言", ui::Kind::kTextBox, L"", 112, 346, 388, 24,
     ui::kBlack, ui::kLightGrey, 12},
    {ids::kKickButton, "按钮_踢出", ui::Kind::kButton, L"踢出选中玩家", 508, 344, 110, 28},
    {ids::kBanButton, "按钮_封禁", ui::Kind::kButton, L"封禁选中玩家", 626, 344, 110, 28},
    {ids::kUnbanCaption, "标签_解封", ui::Kind::kLabel, L"解除封禁 (用户ID)", 8, 384, 100, 24,
     ui::kGrey, ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kUnbanBox, "编辑框_解封", ui::Kind::kTextBox, L"", 112, 384, 506, 24, ui::kBlack,
     ui::kLightGrey, 12},
    {ids::kUnbanButton, "按钮_解封", ui::Kind::kButton, L"解除封禁", 626, 382, 110, 28},
    {ids::kBroadcastCaption, "标签_广播", ui::Kind::kLabel, L"向全服广播", 8, 422, 100, 24,
     ui::kGrey, ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kBroadcastBox, "编辑框_广播", ui::Kind::kTextBox, L"", 112, 422, 506, 24, ui::kBlack,
     ui::kLightGrey, 12},
    {ids::kBroadcastButton, "按钮_广播", ui::Kind::kButton, L"发送广播", 626, 420, 110, 28},
    {ids::kPlayersActionLine, "标签_结果", ui::Kind::kLabel, L"", 8, 456, 728, 22, ui::kBlack,
     ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
};

// The macro wants a writable pointer, hence the local wide copy; the list keeps its own copy of
// the text.
void SetCell(HWND list, int row, int column, const std::string& text) {
  std::wstring wide = Wide(text);
  ListView_SetItemText(list, row, column, wide.data());
}

}  // namespace

bool PlayersWindow::Create(HINSTANCE instance, HWND owner) {
  return CreateOwnedFrame(instance, owner, kFrame);
}

// The order matters: the controls and the pane exist before the first refresh, whose answer may
// fill them.
void PlayersWindow::OnCreate() {
  ui::CreateControls(handle(), kControls);
  // The control table's lists have no header; this one names its columns.
  HWND list = Item(ids::kPlayersList);
  SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) & ~LVS_NOCOLUMNHEADER);
  for (int id : {ids::kPlayersMessageBox, ids::kUnbanBox, ids::kBroadcastBox}) {
    // Zero does not forbid typing: it lifts the limit to the largest the edit control allows.
    SendMessageW(Item(id), EM_SETLIMITTEXT, 0, 0);
  }
  ShowWindow(Item(ids::kPlayersProblemLine), SW_HIDE);
  // Hands the pane a way to read the box rather than its text, so a ban from the roster uses what
  // stands there at that time.
  roster_.SetMessageSource([this] { return BoxText(ids::kPlayersMessageBox); });
  roster_.Create(handle());
  SetTimer(handle(), ids::kPlayersRefreshTimer, kRefreshMs, nullptr);
  // The first look at once, not after five seconds.
  if (actions_.refresh) actions_.refresh();
}

void PlayersWindow::OnTimer(UINT_PTR timerId) {
  if (timerId == ids::kPlayersRefreshTimer && actions_.refresh) actions_.refresh();
}

void PlayersWindow::OnDestroy() { KillTimer(handle(), ids::kPlayersRefreshTimer); }

void PlayersWindow::OnCommand(int id, int code) {
  // The pane is asked before the code is tested, because it also needs codes other than clicks,
  // such as the filter's EN_CHANGE.
  if (roster_.OnCommand(id, code) || code != BN_CLICKED) return;
  switch (id) {
    case ids::kKickButton: KickSelected(); break;
    case ids::kBanButton: BanSelected(); break;
    case ids::kUnbanButton: Unban(); break;
    case ids::kBroadcastButton: Broadcast(); break;
  }
}

// A problem also empties the figures and the list, so no old data stands under it. An empty text
// only hides the line and leaves both alone.
void PlayersWindow::ShowProblem(const std::string& text) {
  HWND line = Item(ids::kPlayersProblemLine);
  ui::SetText(line, Wide(text));
  ShowWindow(line, text.empty() ? SW_HIDE : SW_SHOW);
  if (!text.empty()) {
    ShowFigures("");
    ShowPlayers({});
  }
}

void PlayersWindow::ShowFigures(const std::string& text) {
  ui::SetText(Item(ids::kPlayersFiguresLine), Wide(text));
}

// Rebuilds the list from scratch, then puts back the selection and the scroll position that the
// rebuild loses.
void PlayersWindow::ShowPlayers(std::vector<PlayerRow> rows) {
  HWND list = Item(ids::kPlayersList);
  // Keep the selected player selected across a refresh (by user id).
  std::string selectedId;
  // Looked up while rows_ still holds the old rows, as the index belongs to them.
  const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  if (selected >= 0 && selected < static_cast<int>(rows_.size())) selectedId = rows_[selected].userId;
  // And the rows the user scrolled to: a refresh every few seconds must
  // not throw the view back to the top.
  const int top = ListView_GetTopIndex(list);
  rows_ = std::move(rows);
  // Painting is off during the rebuild, so the emptied list never shows; it must be turned on
  // again at the end, followed by one repaint.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    const PlayerRow& r = rows_[i];
    std::wstring name = Wide(r.name);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = name.data();
    // Inserting sets the first column only; the others need the row to exist first.
    ListView_InsertItem(list, &item);
    SetCell(list, i, 1, r.account);
    SetCell(list, i, 2, r.level);
    SetCell(list, i, 3, r.ping);
    SetCell(list, i, 4, r.location);
    SetCell(list, i, 5, r.platform);
    SetCell(list, i, 6, r.userId);
    SetCell(list, i, 7, r.guild);
    // A player who has left matches no row, so nothing is selected afterwards.
    if (!selectedId.empty() && r.userId == selectedId) {
      ListView_SetItemState(list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
  }
  RECT first{};
  // The refilled list starts at the top. Its scroll distance is in pixels, so the row height is
  // measured: top row 12 at 18 pixels a row scrolls by 216. An empty list has no first row to
  // measure, and the scroll is skipped.
  if (top > 0 && ListView_GetItemRect(list, 0, &first, LVIR_BOUNDS)) {
    ListView_Scroll(list, 0, top * (first.bottom - first.top));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void PlayersWindow::ShowActionResult(const std::string& text) {
  ui::SetText(Item(ids::kPlayersActionLine), Wide(text));
}

std::string PlayersWindow::BoxText(int id) const { return Narrow(ui::GetText(Item(id))); }

// Returns a pointer into rows_, which the next ShowPlayers replaces; whoever waits in between has
// to copy the row, as BanSelected does.
const PlayerRow* PlayersWindow::Selected() {
  const int row = ListView_GetNextItem(Item(ids::kPlayersList), -1, LVNI_SELECTED);
  if (row < 0 || row >= static_cast<int>(rows_.size())) {
    ShowActionResult("请先在列表中选中一名玩家。");
    return nullptr;
  }
  return &rows_[row];
}

void PlayersWindow::KickSelected() {
  const PlayerRow* player = Selected();
  if (player && actions_.kick) actions_.kick(*player, BoxText(ids::kPlayersMessageBox));
}

void PlayersWindow::BanSelected() {
  const PlayerRow* found = Selected();
  if (!found) return;
  const PlayerRow player = *found;  // a refresh may replace the rows while the box is open
  const std::string question = "确定要封禁玩家 " + player.name + " (" + player.userId +
                               ") 吗？\n封禁后该账号无法再进入服务器，可在下方用用户ID解除封禁。";
  // No is the default button, so Enter alone does not ban.
  if (MessageBoxW(handle(), Wide(question).c_str(), L"封禁玩家",
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  if (actions_.ban) actions_.ban(player, BoxText(ids::kPlayersMessageBox));
}

// Strips spaces and tabs from both ends, since a pasted id often brings them along: " steam_1 "
// becomes "steam_1". A box holding nothing else counts as empty.
void PlayersWindow::Unban() {
  std::string userId = BoxText(ids::kUnbanBox);
  while (!userId.empty() && (userId.back() == ' ' || userId.back() == '\t')) userId.pop_back();
  while (!userId.empty() && (userId.front() == ' ' || userId.front() == '\t')) userId.erase(0, 1);
  if (userId.empty()) return ShowActionResult("请填写要解除封禁的用户ID（如 steam_7656...）。");
  if (actions_.unban) actions_.unban(userId);
}

void PlayersWindow::Broadcast() {
  const std::string message = BoxText(ids::kBroadcastBox);
  if (message.empty()) return ShowActionResult("请填写广播内容。");
  if (actions_.broadcast) actions_.broadcast(message);
  // Cleared as soon as the text is handed on, without waiting for the server's answer.
  ui::SetText(Item(ids::kBroadcastBox), L"");
}

}  // namespace korvane
