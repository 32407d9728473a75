/*
 * Shows the server's mods in a list and turns clicks into calls on panel_, which drives the window
 * through ShowMods, ShowResult and Ask. Create makes the frame, and OnCreate adds the controls
 * before the first Refresh. Both choosers reach Install as callbacks and give an empty path when
 * nothing was chosen. Work given to RunAside runs while messages are still handled, so the window
 * can close before it ends.
 */
#include "app/mods_window_win.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shobjidl.h>

#include "common/control_ids.h"
#include "common/message_box.h"
#include "common/wide_win.h"
#include "platform/message_pump_win.h"

namespace korvane {
namespace {

constexpr ui::Frame kFrame{L"KorvaneMods", "模组管理",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                           {70, 50, 780, 470}};

// The order must match what ModCells returns, since ShowMods puts cell c into column c. The 6 in
// kControls is this array's length and changes with it.
const ui::ListColumn kColumns[] = {{"类型", 50},  {"名称", 210}, {"版本", 70},
                                   {"作者", 100}, {"状态", 60},  {"说明", 230}};

// Buttons in the row start 8 after the one before ends (8 + 100 + 8 = 116); the safe start stands
// apart and ends level with the list (626 + 130 = 8 + 748).
const ui::ControlSpec kControls[] = {
    {ids::kModsGlobalCheckbox, "选择框_模组总开关", ui::Kind::kCheckbox,
     L"启用模组 (bGlobalEnableMod，官方模组的总开关)", 8, 8, 400, 22},
    {ids::kModsNoteLine, "标签_模组说明", ui::Kind::kLabel, L"", 8, 34, 748, 22, ui::kTeal,
     ui::kWhite, 12, false, ui::kLeft | ui::kVCenter},
    {ids::kModsList, "模组列表框", ui::Kind::kListView, L"", 8, 60, 748, 280, ui::kBlack,
     ui::kWhite, 12, false, ui::kLeft, LVS_SHOWSELALWAYS, kColumns, 6, WS_EX_CLIENTEDGE},
    {ids::kModsToggleButton, "按钮_启用停用", ui::Kind::kButton, L"启用/停用", 8, 350, 100, 28},
    {ids::kModsInstallButton, "按钮_安装模组", ui::Kind::kButton, L"安装模组…", 116, 350, 100, 28},
    {ids::kModsInstallFolderButton, "按钮_从文件夹安装", ui::Kind::kButton, L"从文件夹安装…", 224,
     350, 110, 28},
    {ids::kModsRemoveButton, "按钮_移除", ui::Kind::kButton, L"移除", 342, 350, 80, 28},
    {ids::kModsOpenFolderButton, "按钮_打开模组目录", ui::Kind::kButton, L"打开模组目录", 430, 350,
     110, 28},
    {ids::kModsSafeStartButton, "按钮_不加载模组启动", ui::Kind::kButton, L"不加载模组启动", 626,
     350, 130, 28},
    {ids::kModsResultLine, "标签_结果", ui::Kind::kLabel, L"", 8, 386, 748, 36, ui::kBlack,
     ui::kWhite, 11, false, ui::kLeft | ui::kVCenter},
};

void SetCell(HWND list, int row, int column, const std::string& text) {
  std::wstring wide = Wide(text);
  ListView_SetItemText(list, row, column, wide.data());
}

// The ZIP or .pak the host downloaded; empty when cancelled.
std::string ChooseArchive(HWND owner) {
  // Starts empty because the dialog reads the buffer as its initial file name; the size leaves
  // room for paths far beyond MAX_PATH.
  wchar_t path[32768] = L"";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // Pairs of label and pattern, each ended by a null; the literal's own terminator adds the second
  // null that closes the list.
  ofn.lpstrFilter = L"模组 (*.zip;*.pak)\0*.zip;*.pak\0所有文件\0*.*\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = static_cast<DWORD>(std::size(path));
  ofn.lpstrTitle = L"选择下载的模组 (.zip 或 .pak)";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  return GetOpenFileNameW(&ofn) ? Narrow(path) : std::string();
}

// A folder, through the system's folder picker; empty when cancelled.
std::string ChooseFolder(HWND owner) {
  std::string chosen;
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_PPV_ARGS(&dialog)))) {
    DWORD options = 0;
    dialog->GetOptions(&options);
    // Keeps the dialog's default options and limits the choice to folders with a file system path,
    // which SIGDN_FILESYSPATH needs below.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(L"选择解压好的模组文件夹");
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&item))) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        chosen = Narrow(path);
        CoTaskMemFree(path);
      }
      item->Release();
    }
    dialog->Release();
  }
  // S_FALSE (COM was already initialised on this thread) counts as success and must be balanced
  // too; a failed call must not be.
  if (SUCCEEDED(init)) CoUninitialize();
  return chosen;
}

}  // namespace

bool ModsWindow::Create(HINSTANCE instance, HWND owner) {
  owner_ = owner;
  return CreateOwnedFrame(instance, owner, kFrame);
}

void ModsWindow::OnCreate() {
  ui::CreateControls(handle(), kControls);
  // The control table's lists have no header; this one names its columns.
  HWND list = Item(ids::kModsList);
  SetWindowLongPtrW(list, GWL_STYLE, GetWindowLongPtrW(list, GWL_STYLE) & ~LVS_NOCOLUMNHEADER);
  panel_.Refresh();
}

void ModsWindow::OnCommand(int id, int code) {
  if (code != BN_CLICKED) return;
  switch (id) {
    case ids::kModsGlobalCheckbox:
      panel_.SetGlobal(SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED);
      break;
    case ids::kModsToggleButton: panel_.ToggleSelected(); break;
    case ids::kModsInstallButton: panel_.Install([this] { return ChooseArchive(handle()); }); break;
    case ids::kModsInstallFolderButton:
      panel_.Install([this] { return ChooseFolder(handle()); });
      break;
    case ids::kModsRemoveButton: panel_.RemoveSelected(); break;
    case ids::kModsOpenFolderButton: OpenModsFolder(); break;
    // The safe start belongs to the main window (its menu item).
    case ids::kModsSafeStartButton:
      // It moves ~mods aside: not while an install writes into it.
      if (panel_.RefusedWhileInstalling()) break;
      // Posted, so this handler returns before the main window acts. BN_CLICKED is 0, so the
      // message looks just like a menu choice: the id in the low word, 0 in the high word.
      PostMessageW(owner_, WM_COMMAND, MAKEWPARAM(ids::kMenuStartWithoutMods, BN_CLICKED), 0);
      break;
  }
}

void ModsWindow::OnNotify(const NMHDR& header) {
  // A double click switches the row, as the button does.
  if (header.idFrom == static_cast<UINT_PTR>(ids::kModsList) && header.code == NM_DBLCLK) {
    panel_.ToggleSelected();
  }
}

// Called from the constructor's initialiser list before panel_ exists, so it may store `this` in
// the hook but must not touch the members.
ModsHooks ModsWindow::WithRunAside(ModsHooks hooks) {
  hooks.runAside = [this](const std::function<void()>& work) { return RunAside(work); };
  return hooks;
}

bool ModsWindow::RunAside(const std::function<void()>& work) {
  RunWhilePumping(work);
  // False means the window closed while messages were handled, so its controls are gone.
  return IsOpen();
}

void ModsWindow::OpenModsFolder() {
  if (openFolder_) openFolder_();
}

void ModsWindow::ShowMods(const ModScan& scan, const std::string& note) {
  SendMessageW(Item(ids::kModsGlobalCheckbox), BM_SETCHECK,
               scan.parsed.globalEnabled ? BST_CHECKED : BST_UNCHECKED, 0);
  ui::SetText(Item(ids::kModsNoteLine), Wide(note));
  HWND list = Item(ids::kModsList);
  // Read before the rows are deleted, which loses the selection; -1 when there is none.
  const int selected = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  // Stops the list repainting for each row; the matching TRUE below must follow on every path, or
  // the list stays frozen.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  for (int i = 0; i < static_cast<int>(scan.rows.size()); ++i) {
    const std::vector<std::string> cells = ModCells(scan.rows[i]);
    std::wstring first = Wide(cells[0]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = first.data();
    ListView_InsertItem(list, &item);
    for (int c = 1; c < static_cast<int>(cells.size()); ++c) SetCell(list, i, c, cells[c]);
  }
  // The row just switched stays selected (a switch keeps the order).
  if (selected >= 0 && selected < static_cast<int>(scan.rows.size())) {
    // With row 4 selected before, 5 rows select it again, while 4 rows leave nothing selected.
    ListView_SetItemState(list, selected, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// Rows are inserted in scan order and the list is not sorted, so this also indexes the rows of the
// last scan shown; -1 when none is selected.
int ModsWindow::SelectedRow() const {
  return ListView_GetNextItem(Item(ids::kModsList), -1, LVNI_SELECTED);
}

void ModsWindow::ShowResult(const std::string& text) {
  ui::SetText(Item(ids::kModsResultLine), Wide(text));
}

int ModsWindow::Ask(const std::string& text, const std::string& caption, unsigned flags) {
  return MessageBoxW(handle(), Wide(text).c_str(), Wide(caption).c_str(), MessageBoxFlags(flags));
}

}  // namespace korvane
