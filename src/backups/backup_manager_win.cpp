#include "backups/backup_manager_win.h"

#include <commctrl.h>

#include "platform/win_util.h"

namespace korvane {
namespace {

// Fixed border, system menu and minimise button, like the main window,
// whose icons it shows.
constexpr ui::Frame kFrame{L"KorvaneBackupManager", "数据存档管理",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           {50, 50, 340, 502}};

constexpr UINT_PTR kFillTimer = ids::kBackupListFillTimer;
constexpr UINT kFillDelayMs = 10;

const ui::ControlSpec kGroup[] = {
    {ids::kBackupGroup, "分组框1", ui::Kind::kGroupBox, L"备份点列表", 8, 8, 318, 458},
};

// 时间点 shows the point's time; 存档目录名, its folder name, is kept but not shown.
const ui::ListColumn kColumns[] = {{"存档目录名", 0}, {"时间点", 282}};

const ui::ControlSpec kInGroup[] = {
    // at the group box's place, 8, 8
    {ids::kBackupList, "备份列表框", ui::Kind::kListView, L"", 8, 17, 300, 400, ui::kBlack, ui::kWhite,
     13, false, ui::kLeft, 0, kColumns, 2, WS_EX_CLIENTEDGE},
    {ids::kBackupNowButton, "按钮_创建现在备份", ui::Kind::kButton, L"立刻创建现行备份", 10, 424, 116,
     24, ui::kBlack, ui::kWhite, 11},
    {ids::kDeleteBackupButton, "按钮_删除备份", ui::Kind::kButton, L"删除", 133, 424, 52, 24,
     ui::kBlack, ui::kWhite, 11},
    {ids::kRestoreBackupButton, "按钮_还原到备份点", ui::Kind::kButton, L"还原至选中备份点", 192, 424,
     116, 24, ui::kBlack, ui::kWhite, 11},
};

}  // namespace

BackupManagerWindow::BackupManagerWindow(BackupStore& store, MainView& mainView, Shell& shell,
                                         BackupServerControl server)
    : manager_(store, mainView, shell, *this, std::move(server)) {}

bool BackupManagerWindow::Create(HINSTANCE instance, HWND owner) {
  ui::Frame frame = kFrame;
  if (owner) {
    frame.icon = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICON));
    frame.smallIcon = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICONSM));
  }
  if (!CreateFrame(instance, owner, frame)) return false;
  ShowWindow(handle(), SW_SHOWNORMAL);
  UpdateWindow(handle());
  return true;
}

void BackupManagerWindow::OnCreate() {
  ui::CreateControls(handle(), kGroup);
  ui::CreateControls(handle(), kInGroup, 8, 8);
  KillTimer(handle(), kFillTimer);
  SetTimer(handle(), kFillTimer, kFillDelayMs, nullptr);
}

void BackupManagerWindow::OnTimer(UINT_PTR timerId) {
  if (timerId != kFillTimer) return;
  KillTimer(handle(), kFillTimer);
  manager_.FillBackupList();
}

void BackupManagerWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case ids::kBackupNowButton: manager_.MakeBackupNow(); break;
    case ids::kDeleteBackupButton: manager_.DeleteSelectedPoint(); break;
    case ids::kRestoreBackupButton: manager_.RestoreSelectedPoint(); break;
  }
}

void BackupManagerWindow::OnNotify(const NMHDR& header) {
  if (header.idFrom == static_cast<UINT_PTR>(ids::kBackupList) &&
      (header.code == NM_RCLICK || header.code == NM_DBLCLK)) {
    manager_.ShowSelectedInExplorer();
  }
}

void BackupManagerWindow::OnDestroy() { KillTimer(handle(), kFillTimer); }

void BackupManagerWindow::DeleteAllRows() {
  if (HWND list = List()) ListView_DeleteAllItems(list);
}

void BackupManagerWindow::InsertRowAtTop(const std::string& name, const std::string& displayTime) {
  if (!List()) return;
  std::wstring wideName = Wide(name), wideTime = Wide(displayTime);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = 0;
  item.pszText = wideName.data();
  const int row = ListView_InsertItem(List(), &item);
  if (row >= 0) ListView_SetItemText(List(), row, 1, wideTime.data());
}

void BackupManagerWindow::SelectFirstRow() {
  if (!List() || ListView_GetItemCount(List()) == 0) return;
  ListView_SetItemState(List(), 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(List(), 0);
  ListView_EnsureVisible(List(), 0, FALSE);
}

int BackupManagerWindow::Selection() const {
  return List() ? ListView_GetNextItem(List(), -1, LVNI_SELECTED) : -1;
}

std::string BackupManagerWindow::Cell(int row, int column) const {
  if (!List()) return std::string();
  std::wstring text(1024, L'\0');
  ListView_GetItemText(List(), row, column, text.data(), static_cast<int>(text.size()));
  text.resize(wcslen(text.c_str()));
  return Narrow(text);
}

bool BackupManagerWindow::ProcessPendingEvents() { return ui::PumpPending() && IsOpen(); }

}  // namespace korvane
