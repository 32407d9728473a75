#include "backups/backup_manager_win.h"

#include <commctrl.h>

#include "app/ui_win.h"
#include "common/control_ids.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

using ui::ControlSpec;
using ui::Kind;

// Outer size of the window, border and title bar included, and its place.
constexpr int kWidth = 340;
constexpr int kHeight = 502;
constexpr int kDesignX = 50;
constexpr int kDesignY = 50;

constexpr UINT_PTR kFillTimer = ids::数据存档管理窗口_时钟_读取备份点列表;
constexpr UINT kFillDelayMs = 10;

const ControlSpec kGroup[] = {
    {ids::数据存档管理_分组框1, Kind::kGroupBox, L"备份点列表", 8, 8, 318, 458},
};

const ControlSpec kButtons[] = {  // at the group box's place, 8, 8
    {ids::按钮_创建现在备份, Kind::kButton, L"立刻创建现行备份", 10, 424, 116, 24, ui::kBlack,
     ui::kWhite, 11},
    {ids::按钮_删除备份, Kind::kButton, L"删除", 133, 424, 52, 24, ui::kBlack, ui::kWhite, 11},
    {ids::按钮_还原到备份点, Kind::kButton, L"还原至选中备份点", 192, 424, 116, 24, ui::kBlack,
     ui::kWhite, 11},
};

// 备份列表框, inside the group box.
constexpr int kListX = 8 + 8, kListY = 8 + 17, kListWidth = 300, kListHeight = 400;
constexpr int kListFontHeight = 13;
constexpr int kTimeColumnWidth = 282;

}  // namespace

BackupManagerWindow::BackupManagerWindow(BackupStore& store, MainView& mainView, Shell& shell,
                                         BackupServerControl server)
    : manager_(store, mainView, shell, *this, std::move(server)) {}

BackupManagerWindow::~BackupManagerWindow() {
  if (window_) DestroyWindow(window_);
}

bool BackupManagerWindow::Create(HINSTANCE instance, HWND owner) {
  ui::RegisterWindowClass(
      instance, kBackupManagerClass, WindowProc,
      owner ? reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICON)) : nullptr,
      owner ? reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICONSM)) : nullptr);
  // Fixed border, system menu and minimise button, like the main window.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  const std::wstring title = Wide(kBackupManagerTitle);
  CreateWindowExW(0, kBackupManagerClass, title.c_str(), style, ui::Scale(kDesignX),
                  ui::Scale(kDesignY), ui::Scale(kWidth), ui::Scale(kHeight), owner, nullptr,
                  instance, this);
  if (!window_) return false;
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  return true;
}

void BackupManagerWindow::BringToFront() {
  if (!window_) return;
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
  BringWindowToTop(window_);
}

void BackupManagerWindow::CreateControls() {
  ui::CreateControls(window_, kGroup);
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // No header, whole-row single selection, no sorting or label editing; the
  // selection is not drawn while the list lacks the focus.
  list_ = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL,
      ui::Scale(kListX), ui::Scale(kListY), ui::Scale(kListWidth), ui::Scale(kListHeight), window_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids::备份列表框)), instance, nullptr);
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(ui::Font(kListFontHeight)), FALSE);
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.fmt = LVCFMT_LEFT;
  wchar_t nameTitle[] = L"存档目录名";
  column.pszText = nameTitle;
  column.cx = 0;  // the point name is kept, not shown
  ListView_InsertColumn(list_, 0, &column);
  wchar_t timeTitle[] = L"时间点";
  column.pszText = timeTitle;
  column.cx = ui::Scale(kTimeColumnWidth);
  ListView_InsertColumn(list_, 1, &column);
  ui::CreateControls(window_, kButtons, 8, 8);
}

LRESULT CALLBACK BackupManagerWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<BackupManagerWindow*>(
        reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<BackupManagerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  ++self->busy_;
  const LRESULT result = self->Handle(message, wParam, lParam);
  --self->busy_;
  return result;
}

LRESULT BackupManagerWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = window_;
  switch (message) {
    case WM_CREATE:
      CreateControls();
      KillTimer(window_, kFillTimer);
      SetTimer(window_, kFillTimer, kFillDelayMs, nullptr);
      return 0;
    case WM_TIMER:
      if (wParam == kFillTimer) {
        KillTimer(window_, kFillTimer);
        manager_.FillBackupList();
      }
      return 0;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
          case ids::按钮_创建现在备份: manager_.MakeBackupNow(); break;
          case ids::按钮_删除备份: manager_.DeleteSelectedPoint(); break;
          case ids::按钮_还原到备份点: manager_.RestoreSelectedPoint(); break;
        }
      }
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == static_cast<UINT_PTR>(ids::备份列表框) &&
          (header->code == NM_RCLICK || header->code == NM_DBLCLK)) {
        manager_.ShowSelectedInExplorer();
      }
      return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HBRUSH brush = ui::ControlColours(reinterpret_cast<HDC>(wParam),
                                        reinterpret_cast<HWND>(lParam));
      if (brush) return reinterpret_cast<LRESULT>(brush);
      SetBkColor(reinterpret_cast<HDC>(wParam), ui::kWhite);
      return reinterpret_cast<LRESULT>(ui::Brush(ui::kWhite));
    }
    case WM_NCDESTROY:
      KillTimer(window, kFillTimer);
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      list_ = nullptr;
      return DefWindowProcW(window, message, wParam, lParam);
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void BackupManagerWindow::DeleteAllRows() {
  if (list_) ListView_DeleteAllItems(list_);
}

void BackupManagerWindow::InsertRowAtTop(const std::string& name, const std::string& displayTime) {
  if (!list_) return;
  std::wstring wideName = Wide(name), wideTime = Wide(displayTime);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = 0;
  item.pszText = wideName.data();
  const int row = ListView_InsertItem(list_, &item);
  if (row >= 0) ListView_SetItemText(list_, row, 1, wideTime.data());
}

void BackupManagerWindow::SelectFirstRow() {
  if (!list_ || ListView_GetItemCount(list_) == 0) return;
  ListView_SetItemState(list_, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(list_, 0);
  ListView_EnsureVisible(list_, 0, FALSE);
}

int BackupManagerWindow::Selection() const {
  return list_ ? ListView_GetNextItem(list_, -1, LVNI_SELECTED) : -1;
}

std::string BackupManagerWindow::Cell(int row, int column) const {
  if (!list_) return std::string();
  std::wstring text(1024, L'\0');
  ListView_GetItemText(list_, row, column, text.data(), static_cast<int>(text.size()));
  text.resize(wcslen(text.c_str()));
  return Narrow(text);
}

bool BackupManagerWindow::ProcessPendingEvents() {
  MSG msg;
  while (window_ && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The program is ending: leave the quit for the main loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (IsDialogMessageW(GetActiveWindow(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return window_ != nullptr;
}

}  // namespace korvane
