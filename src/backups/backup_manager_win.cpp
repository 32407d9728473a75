#include "backups/backup_manager_win.h"

#include <commctrl.h>

#include <algorithm>

#include "common/message_box.h"
#include "platform/win_util.h"
#include "ui/option_box_win.h"

namespace korvane {
namespace {

// Fixed border, system menu and minimise button, like the main window,
// whose icons it shows. The list, its buttons and the progress line come
// first; the store's settings lie below them.
constexpr ui::Frame kFrame{L"KorvaneBackupManager", "数据存档管理",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           {50, 50, 340, 650}};

constexpr UINT_PTR kFillTimer = ids::kBackupListFillTimer;
constexpr UINT kFillDelayMs = 10;
constexpr UINT_PTR kSizeTimer = ids::kBackupSizeTimer;
constexpr UINT kSizeTickMs = 100;
constexpr UINT_PTR kTimesTimer = ids::kBackupTimesTimer;
constexpr UINT kTimesTickMs = 30;
constexpr ULONGLONG kPumpEveryMs = 10;

const ui::ControlSpec kGroup[] = {
    {ids::kBackupGroup, "分组框1", ui::Kind::kGroupBox, L"备份点列表", 8, 8, 318, 458},
};

// 时间点 shows the point's time; 存档目录名, its folder name, is kept but
// not shown; 大小, the bytes the point does not share with the one before.
// The list holds no rows of its own (LVS_OWNERDATA): it asks for the texts
// of the rows it shows, so ten thousand points cost it no more than ten.
const ui::ListColumn kColumns[] = {{"存档目录名", 0}, {"时间点", 200}, {"大小", 78}};

const ui::ControlSpec kInGroup[] = {
    // at the group box's place, 8, 8
    {ids::kBackupList, "备份列表框", ui::Kind::kListView, L"", 8, 17, 300, 400, ui::kBlack, ui::kWhite,
     13, false, ui::kLeft, LVS_OWNERDATA, kColumns, 3, WS_EX_CLIENTEDGE},
    {ids::kBackupNowButton, "按钮_创建现在备份", ui::Kind::kButton, L"立刻创建现行备份", 10, 424, 116,
     24, ui::kBlack, ui::kWhite, 11},
    {ids::kDeleteBackupButton, "按钮_删除备份", ui::Kind::kButton, L"删除", 133, 424, 52, 24,
     ui::kBlack, ui::kWhite, 11},
    {ids::kRestoreBackupButton, "按钮_还原到备份点", ui::Kind::kButton, L"还原至选中备份点", 192, 424,
     116, 24, ui::kBlack, ui::kWhite, 11},
};

const ui::ControlSpec kBelow[] = {
    {ids::kBackupProgressLabel, "标签_备份进度", ui::Kind::kLabel, L"", 8, 470, 318, 18, ui::kTeal,
     ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kBackupSettingsGroup, "分组框2", ui::Kind::kGroupBox, L"备份保留设置", 8, 490, 318, 118},
};

const ui::ControlSpec kInSettings[] = {
    // at the settings group's place, 8, 490
    {ids::kKeepAutoPointsCaption, "标签_保留定时备份点", ui::Kind::kLabel, L"保留定时备份点", 10, 20,
     100, 20, ui::kBlack, ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kKeepAutoPointsBox, "编辑框_保留定时备份点", ui::Kind::kNumberBox, L"", 112, 20, 56, 20,
     ui::kBlack, ui::kLightGrey, 11, false, ui::kCenter},
    {ids::kKeepAutoPointsUnit, "标签_个", ui::Kind::kLabel, L"个 (0 为不限)", 174, 20, 134, 20,
     ui::kGrey, ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kKeepDaysCaption, "标签_保留天数", ui::Kind::kLabel, L"定时备份点保留", 10, 44, 100, 20,
     ui::kBlack, ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kKeepDaysBox, "编辑框_保留天数", ui::Kind::kNumberBox, L"", 112, 44, 56, 20, ui::kBlack,
     ui::kLightGrey, 11, false, ui::kCenter},
    {ids::kKeepDaysUnit, "标签_天", ui::Kind::kLabel, L"天 (0 为不限)", 174, 44, 134, 20, ui::kGrey,
     ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kSkipGameBackupsCheckbox, "选择_不备份游戏自带备份", ui::Kind::kCheckbox,
     L"不备份游戏自带的备份 (存档内的 backup 文件夹)", 10, 68, 298, 20, ui::kBlack, ui::kWhite,
     11},
    {ids::kStoreSizeLabel, "标签_备份占用空间", ui::Kind::kLabel, L"", 10, 92, 206, 20, ui::kGrey,
     ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kSaveBackupSettingsButton, "按钮_保存备份设置", ui::Kind::kButton, L"保存设置", 228, 90,
     80, 24, ui::kBlack, ui::kWhite, 11},
};

// Takes the selection and the focus off the list's rows, touching only the
// rows that have them (a single-selection list has one of each at most): a
// change of "every row" walks all of them, a long pause over thousands of
// rows under Wine.
void ClearSelection(HWND list) {
  const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  if (selected >= 0) ListView_SetItemState(list, selected, 0, LVIS_SELECTED);
  const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
  if (focused >= 0) ListView_SetItemState(list, focused, 0, LVIS_FOCUSED);
}

constexpr char kSizePending[] = "备份占用磁盘: 计算中...";
constexpr char kSettingsSaved[] = "备份保留设置已保存";
constexpr char kSettingsNotSaved[] =
    " 备份保留设置未能保存: 备份正在进行, 或设置文件 PaLWorld_Tools.ini 无法写入 ";

}  // namespace

BackupManagerWindow::BackupManagerWindow(BackupStore& store, MainView& mainView, Shell& shell,
                                         BackupServerControl server, PointWorker& worker,
                                         BackupSettingsAccess settings)
    : main_(mainView),
      settings_(std::move(settings)),
      manager_(store, mainView, shell, *this, std::move(server), &worker),
      sizes_(store) {}

bool BackupManagerWindow::Create(HINSTANCE instance, HWND owner) {
  return CreateOwnedFrame(instance, owner, kFrame);
}

void BackupManagerWindow::OnCreate() {
  ui::CreateControls(handle(), kGroup);
  ui::CreateControls(handle(), kInGroup, 8, 8);
  ui::CreateControls(handle(), kBelow);
  ui::CreateControls(handle(), kInSettings, 8, 490);
  if (settings_.load) ShowSettings(settings_.load());
  KillTimer(handle(), kFillTimer);
  SetTimer(handle(), kFillTimer, kFillDelayMs, nullptr);
}

void BackupManagerWindow::OnTimer(UINT_PTR timerId) {
  if (timerId == kSizeTimer) return TakeSizes();
  if (timerId == kTimesTimer) {
    if (!manager_.TakeListedTimes()) KillTimer(handle(), kTimesTimer);
    return;
  }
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
    case ids::kSaveBackupSettingsButton: SaveSettings(); break;
  }
}

void BackupManagerWindow::OnNotify(const NMHDR& header) {
  if (header.idFrom != static_cast<UINT_PTR>(ids::kBackupList)) return;
  if (header.code == NM_RCLICK || header.code == NM_DBLCLK) {
    manager_.ShowSelectedInExplorer();
  } else if (header.code == LVN_GETDISPINFOW) {
    // The list view hands us its item to fill; the header is its first member.
    FillCell(const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header)).item);
  }
}

void BackupManagerWindow::FillCell(LVITEMW& item) {
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  if (item.iSubItem == 2) {
    const bool known = item.iItem >= 0 && static_cast<size_t>(item.iItem) < sizeTexts_.size();
    cell_ = known ? sizeTexts_[item.iItem] : std::wstring();
  } else {
    cell_ = Wide(manager_.Cell(item.iItem, item.iSubItem));
  }
  lstrcpynW(item.pszText, cell_.c_str(), item.cchTextMax);
}

void BackupManagerWindow::OnDestroy() {
  KillTimer(handle(), kFillTimer);
  KillTimer(handle(), kSizeTimer);
  KillTimer(handle(), kTimesTimer);
  // Neither thread outlives the window's use of what it finds.
  manager_.StopListing();
  sizes_.Stop();
}

void BackupManagerWindow::ShowSettings(const BackupSettings& s) {
  ui::SetText(Item(ids::kKeepAutoPointsBox), Wide(std::to_string(s.keepAutoPoints)));
  ui::SetText(Item(ids::kKeepDaysBox), Wide(std::to_string(s.keepDays)));
  SendMessageW(Item(ids::kSkipGameBackupsCheckbox), BM_SETCHECK,
               s.skipGameBackups ? BST_CHECKED : BST_UNCHECKED, 0);
}

void BackupManagerWindow::SaveSettings() {
  // The boxes are read with the settings file's own rule, so what is kept
  // is exactly what a later start reads back.
  IniDocument typed;
  typed.Set(kBackupSettingsSection, kKeepAutoPointsKey,
            Narrow(ui::GetText(Item(ids::kKeepAutoPointsBox))));
  typed.Set(kBackupSettingsSection, kKeepDaysKey, Narrow(ui::GetText(Item(ids::kKeepDaysBox))));
  const bool skip =
      SendMessageW(Item(ids::kSkipGameBackupsCheckbox), BM_GETCHECK, 0, 0) == BST_CHECKED;
  typed.Set(kBackupSettingsSection, kSkipGameBackupsKey, skip ? "1" : "0");
  BackupSettings settings = LoadBackupSettings(typed);
  // Kept only in the settings file: the window shows no box for it.
  if (settings_.load) settings.fullCopyHours = settings_.load().fullCopyHours;
  if (!settings_.save || !settings_.save(settings)) {
    main_.ShowMessage(kSettingsNotSaved, backup_text::kBackUpCaption, kMbIconError);
    return;
  }
  ShowSettings(settings);
  ui::SetText(Item(ids::kBackupProgressLabel), Wide(kSettingsSaved));
}

void BackupManagerWindow::ShowRows(size_t count) {
  // The sizes belong to the rows as they were: they start again once the
  // new rows are settled.
  KillTimer(handle(), kSizeTimer);
  sizes_.Stop();
  sizeTexts_.clear();
  HWND list = List();
  if (!list) return;
  ClearSelection(list);
  ListView_SetItemCountEx(list, static_cast<int>(count), LVSICF_NOSCROLL);
  InvalidateRect(list, nullptr, TRUE);
}

void BackupManagerWindow::TimesComing() {
  SetTimer(handle(), kTimesTimer, kTimesTickMs, nullptr);
}

void BackupManagerWindow::RowsSettled(const std::vector<std::string>& newestFirst) {
  KillTimer(handle(), kTimesTimer);
  // The sizes walk every file of the store: they come in on a thread of
  // their own while the list is already usable.
  ui::SetText(Item(ids::kStoreSizeLabel), Wide(kSizePending));
  sizeTexts_.assign(newestFirst.size(), std::wstring());
  sizes_.Start(newestFirst);
  SetTimer(handle(), kSizeTimer, kSizeTickMs, nullptr);
}

void BackupManagerWindow::TakeSizes() {
  SizeScan::Found found = sizes_.Take();
  if (found.storeBytes) {
    ui::SetText(Item(ids::kStoreSizeLabel), Wide("备份占用磁盘: " + SizeText(*found.storeBytes)));
  }
  if (!found.rows.empty()) {
    size_t first = found.rows.front().first, last = first;
    for (const auto& [row, bytes] : found.rows) {
      if (row >= sizeTexts_.size()) continue;
      sizeTexts_[row] = Wide(SizeText(bytes));
      first = std::min(first, row);
      last = std::max(last, row);
    }
    ListView_RedrawItems(List(), static_cast<int>(first), static_cast<int>(last));
  }
  if (found.finished) KillTimer(handle(), kSizeTimer);
}

void BackupManagerWindow::SelectRow(int row) {
  HWND list = List();
  if (!list) return;
  ClearSelection(list);
  if (row < 0 || row >= ListView_GetItemCount(list)) return;
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(list, row);
  ListView_EnsureVisible(list, row, FALSE);
}

int BackupManagerWindow::Selection() const {
  return List() ? ListView_GetNextItem(List(), -1, LVNI_SELECTED) : -1;
}

bool BackupManagerWindow::ProcessPendingEvents() {
  // Asked after each of thousands of folders while the store is listed;
  // each look at the queue is a round trip to the window system (a
  // quarter of a millisecond under Wine, seconds over a large store), so
  // the queue is looked at every few milliseconds, often enough for the
  // windows to answer at once.
  const ULONGLONG now = GetTickCount64();
  if (now - lastPump_ < kPumpEveryMs) return IsOpen();
  lastPump_ = now;
  return ui::PumpPending() && IsOpen();
}

void BackupManagerWindow::ShowWork(const PointProgress* progress) {
  if (!IsOpen()) return;
  for (int id : {ids::kBackupNowButton, ids::kDeleteBackupButton, ids::kRestoreBackupButton,
                 ids::kSaveBackupSettingsButton}) {
    EnableWindow(Item(id), progress == nullptr);
  }
  ui::SetText(Item(ids::kBackupProgressLabel), progress ? Wide(WorkText(*progress)) : L"");
}

int BackupManagerWindow::AskWithOption(const std::string& text, const std::string& caption,
                                       unsigned flags, const std::string& option, bool* ticked) {
  // Owned by the main window, as the panel's other boxes are.
  HWND owner = IsOpen() ? GetWindow(handle(), GW_OWNER) : nullptr;
  return ui::AskWithCheckbox(owner, text, caption, MessageBoxFlags(flags), option,
                             ids::kRestoreWorldSettingsOption, ticked);
}

int BackupManagerWindow::AskWithTwoOptions(const std::string& text, const std::string& caption,
                                           unsigned flags, const std::string& option,
                                           bool* ticked, const std::string& option2,
                                           bool* ticked2) {
  HWND owner = IsOpen() ? GetWindow(handle(), GW_OWNER) : nullptr;
  return ui::AskWithCheckboxes(owner, text, caption, MessageBoxFlags(flags), option,
                               ids::kRestoreWorldSettingsOption, ticked, option2,
                               ids::kRestoreModSettingsOption, ticked2);
}

}  // namespace korvane
