/*
 * Shows the activity log files in a virtual list. Reload reads the files into files_, Show filters
 * them into lines_ and gives the list only a row count, and OnNotify hands over the text of a cell
 * when the list asks for it. The row count and lines_ therefore have to change together, as they
 * do in Show. ActivityLogFeature keeps one viewer and reloads it if it is still open.
 */
#include "app/log_viewer_win.h"

#include <commctrl.h>

#include <filesystem>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

constexpr ui::Frame kFrame{L"KorvaneActivityLog", "运行日志",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           {70, 70, 800, 560}};

const ui::ListColumn kColumns[] = {{"时间", 150}, {"类型", 110}, {"内容", 480}};

// LVS_OWNERDATA makes the list ask for its text through LVN_GETDISPINFOW; without it the row count
// set in Show would bring up no text.
const ui::ControlSpec kControls[] = {
    {ids::kLogCountLine, "标签_条数", ui::Kind::kLabel, L"", 200, 12, 330, 24, ui::kGrey,
     ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
    {ids::kLogReloadButton, "按钮_刷新", ui::Kind::kButton, L"刷新", 540, 10, 80, 28},
    {ids::kLogFolderButton, "按钮_日志目录", ui::Kind::kButton, L"打开日志目录", 628, 10, 140, 28},
    {ids::kLogList, "日志列表框", ui::Kind::kListView, L"", 8, 46, 768, 466, ui::kBlack,
     ui::kWhite, 12, false, ui::kLeft, LVS_OWNERDATA, kColumns, 3, WS_EX_CLIENTEDGE},
};

}  // namespace

bool LogViewerWindow::Create(HINSTANCE instance, HWND owner) {
  return CreateOwnedFrame(instance, owner, kFrame);
}

void LogViewerWindow::OnCreate() {
  ui::CreateControls(handle(), kControls);
  HWND list = Item(ids::kLogList);
  // The time, kind and text columns need their headings, so the style bit that hides the header
  // row is cleared.
  SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) & ~LVS_NOCOLUMNHEADER);
  // The choice of kinds: a drop-down list (the control tables know no combo box).
  HWND filter = CreateWindowExW(
      0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
      ui::Scale(8), ui::Scale(12), ui::Scale(180), ui::Scale(240), handle(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids::kLogFilterBox)),
      reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(handle(), GWLP_HINSTANCE)), nullptr);
  SendMessageW(filter, WM_SETFONT, reinterpret_cast<WPARAM>(ui::Font(12)), FALSE);
  // Entries are added in enum order and the box does not sort, so an entry's index is its
  // ActivityFilter value; Show casts the index straight back.
  for (int i = 0; i < kActivityFilterCount; ++i) {
    const std::wstring name = Wide(ActivityFilterName(static_cast<ActivityFilter>(i)));
    SendMessageW(filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // Selecting by message sends no CBN_SELCHANGE, so the first fill comes from the Reload below.
  SendMessageW(filter, CB_SETCURSEL, 0, 0);
  Reload();
}

void LogViewerWindow::OnCommand(int id, int code) {
  // A new choice only filters the files already in memory; the disk is read again by Reload alone.
  if (id == ids::kLogFilterBox && code == CBN_SELCHANGE) return Show();
  if (code != BN_CLICKED) return;
  if (id == ids::kLogReloadButton) Reload();
  if (id == ids::kLogFolderButton) ShowFolder();
}

void LogViewerWindow::Reload() {
  files_.clear();
  std::error_code ec;
  // The error_code forms do not throw: a folder that cannot be opened gives an empty list, and an
  // error midway ends the loop with the files read so far.
  for (std::filesystem::directory_iterator it(PathFromUtf8(folder_), ec), end; !ec && it != end;
       it.increment(ec)) {
    ActivityFile file{PathToUtf8(it->path().filename()), ""};
    int64_t day = 0;
    if (!ActivityLogFileDay(file.name, &day)) continue;
    // Read while the panel may be appending: the log opens its files with
    // sharing, and a half-written last line is left out by the parser.
    if (ReadWholeFile(PathToUtf8(it->path()), &file.bytes)) files_.push_back(std::move(file));
  }
  Show();
}

void LogViewerWindow::Show() {
  int chosen = static_cast<int>(SendMessageW(Item(ids::kLogFilterBox), CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when nothing is selected; that and an index past the last filter fall
  // back to entry 0.
  if (chosen < 0 || chosen >= kActivityFilterCount) chosen = 0;
  const auto filter = static_cast<ActivityFilter>(chosen);
  lines_ = RecentActivity(files_, clock_.Now(), kActivityLogKeptDays, filter);
  HWND list = Item(ids::kLogList);
  ListView_SetItemCountEx(list, static_cast<int>(lines_.size()), 0);
  // The list keeps no text, so the visible rows must be asked for again even when the new count
  // equals the old one.
  InvalidateRect(list, nullptr, TRUE);
  ui::SetText(Item(ids::kLogCountLine),
              Wide("近 " + std::to_string(kActivityLogKeptDays) + " 天，" +
                   ActivityFilterName(filter) + "：共 " + std::to_string(lines_.size()) + " 条"));
}

void LogViewerWindow::OnNotify(const NMHDR& header) {
  if (header.idFrom != static_cast<UINT_PTR>(ids::kLogList) || header.code != LVN_GETDISPINFOW) {
    return;
  }
  // The list view hands us its item to fill; the header is its first member.
  auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
  LVITEMW& item = info.item;
  // The list may ask for an image or state instead of text, or for a row outside lines_; such
  // requests are left unanswered.
  if (!(item.mask & LVIF_TEXT) || item.iItem < 0 ||
      item.iItem >= static_cast<int>(lines_.size()) || !item.pszText || item.cchTextMax <= 0) {
    return;
  }
  const ActivityLine& line = lines_[item.iItem];
  switch (item.iSubItem) {
    case 0: cell_ = Wide(ActivityTimeText(line.time)); break;
    case 1: cell_ = Wide(line.kind); break;
    default: cell_ = Wide(line.text); break;
  }
  // Copies at most cchTextMax - 1 characters and ends the text with a null: a buffer of 260 takes
  // 259 characters, and longer lines are cut.
  lstrcpynW(item.pszText, cell_.c_str(), item.cchTextMax);
}

void LogViewerWindow::ShowFolder() {
  // The folder is made first, so that there is one to open before any log has been written.
  CreateDirectoryChain(folder_);
  shell_.Open(folder_, "", "", ShowMode::kNormal);
}

}  // namespace korvane

namespace korvane {

void ActivityLogFeature::OpenViewer() {
  if (window_ && window_->IsOpen()) {
    window_->Reload();
    return window_->BringToFront();
  }
  // A viewer that was closed is replaced by a new object. "Logs" is appended as it stands, so
  // dataDir has to end in a separator.
  window_ = std::make_unique<LogViewerWindow>(context_.paths.dataDir + "Logs", context_.clock,
                                              context_.shell);
  window_->Create(context_.instance, context_.mainWindow);
}

}  // namespace korvane
