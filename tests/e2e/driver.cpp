#include "driver.h"

#include "common/control_ids.h"

#include <shlwapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "common/text.h"

namespace korvane::e2e {
namespace {

std::wstring EnvOr(const wchar_t* name, const wchar_t* fallback) {
  wchar_t buffer[4096];
  DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  // An unset or empty variable gives 0, and one too long for the buffer gives the size it needs,
  // 4096 or more; both lead to the fallback.
  return (n > 0 && n < 4096) ? std::wstring(buffer, n) : std::wstring(fallback);
}

std::filesystem::path Rel(const std::filesystem::path& base, const std::string& relative) {
  std::string r = relative;
  for (char& c : r) {
    if (c == '/') c = '\\';
  }
  // The name is taken as UTF-8, so that Chinese file names do not depend on the system code page.
  return base / std::filesystem::u8path(r);
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  // A window that hangs, is gone or takes over 15 s leaves the result at 0. Callers cannot tell
  // that from a real 0: WindowText then gives an empty string and IsChecked gives false.
  SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 15000, &result);
  return static_cast<LRESULT>(result);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Tested before the clock is looked at, so the condition runs at least once even with a
    // timeout of 0, and once more after the last sleep. A slow condition is not interrupted and
    // can overrun the deadline.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::filesystem::path FixturePath(const std::string& name) {
  return std::filesystem::path(EnvOr(L"KORVANE_FIXTURES", Wide(KORVANE_FIXTURE_PATH).c_str())) /
         std::filesystem::u8path(name);
}

RunDir::RunDir(const std::string& leaf) {
  // Tells apart folders made by one process within the same clock tick; the process id in the name
  // does so for test programs running side by side.
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  root_ = std::filesystem::path(temp) /
          (L"korvane-e2e-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(counter++));
  // The program gets a subfolder of its own. The two logs lie beside it in `root_`, so they never
  // show up among the program's files yet are removed with them.
  path_ = root_ / std::filesystem::u8path(leaf);
  std::filesystem::create_directories(path_);
  const std::filesystem::path exe = EnvOr(L"KORVANE_EXE", Wide(KORVANE_EXE_PATH).c_str());
  std::filesystem::copy_file(exe, this->exe(), std::filesystem::copy_options::overwrite_existing);
}

namespace {

std::vector<std::filesystem::path> Entries(const std::filesystem::path& dir) {
  std::error_code ec;
  std::vector<std::filesystem::path> entries;
  // The error_code forms do not throw: a missing or unreadable folder gives an empty or partial
  // list. The list is complete before RemoveTree deletes anything, so no iterator runs over a
  // changing folder.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  return entries;
}

// A real folder, not a link to one: never followed out of the tree.
bool IsRealFolder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  std::error_code ec;
  // Both tests must deny a link before the tree is entered: the attribute as Windows reports it,
  // and the file system library's own view.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         !std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec));
}

// Removes a tree entry by entry; one pass always ends. Not remove_all: under
// Wine a file still held open by another process (the script of a console
// left waiting on "pause") stays listed after its deletion, and MinGW's
// remove_all then loops forever inside a single call. (Wine cannot remove a
// Unix link to a folder at all; such a tree is left behind.)
void RemoveTree(const std::filesystem::path& dir) {
  for (const std::filesystem::path& entry : Entries(dir)) {
    if (IsRealFolder(entry)) {
      RemoveTree(entry);
    } else if (!DeleteFileW(entry.c_str())) {
      RemoveDirectoryW(entry.c_str());  // a link to a folder
    }
  }
  // Fails without a word while anything is left inside; the destructor of RunDir makes further
  // passes.
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

RunDir::~RunDir() {
  // Processes that just ended may still hold files for a moment; one that
  // still runs keeps its files, and the directory is left behind.
  const bool removed = WaitUntil([&] {
    // Each poll is one whole pass over what is left, repeated for up to 5 s. Success is judged by
    // the folder being gone, not by the results of the single deletions.
    RemoveTree(root_);
    std::error_code ec;
    return !std::filesystem::exists(root_, ec);
  }, 5000);
  if (!removed) fprintf(stderr, "run directory left behind: %s\n", Utf8(root_.wstring()).c_str());
}

std::filesystem::path RunDir::At(const std::string& relative) const { return Rel(path_, relative); }

void RunDir::Write(const std::string& relative, const std::string& bytes) const {
  const std::filesystem::path p = At(relative);
  std::filesystem::create_directories(p.parent_path());
  // Binary, so that line ends and byte order marks reach the disk exactly as given; an existing
  // file is replaced.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RunDir::Read(const std::string& relative) const {
  std::ifstream in(At(relative), std::ios::binary);
  // A file that cannot be opened reads as empty; use Exists to tell it from an empty one.
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool RunDir::Exists(const std::string& relative) const {
  std::error_code ec;
  return std::filesystem::exists(At(relative), ec);
}

std::filesystem::path RunDir::ShellLog() const { return root_ / "shell.log"; }

std::filesystem::path RunDir::UiLog() const { return root_ / "ui.log"; }
std::filesystem::path RunDir::LayoutReport() const { return root_ / "layout.txt"; }

std::string WindowText(HWND window) {
  if (!window) return std::string();
  LRESULT n = Send(window, WM_GETTEXTLENGTH, 0, 0);
  // One more for the terminating null, which WM_GETTEXT writes but does not count: for "abc" the
  // length is 3, the buffer 4 and `got` 3. Cutting to `got` drops the null, and also covers a text
  // that became shorter between the two messages.
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  LRESULT got = Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return Utf8(text);
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

HWND Child(HWND parent, int id) {
  // GetDlgItem sees direct children only. Controls nested deeper are found by the search below,
  // which goes through all descendants and stops at the first with this id.
  HWND direct = GetDlgItem(parent, id);
  if (direct) return direct;
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetDlgCtrlID(child) == s->id) {
          s->found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool IsChecked(HWND parent, int id) {
  return Send(Child(parent, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Posted, because a click may open a modal box, and a sent message would not return until that box
// was closed. The caller has to wait for the effect.
void Click(HWND parent, int id) { PostMessageW(Child(parent, id), BM_CLICK, 0, 0); }

void PressLabel(HWND parent, int id, bool rightButton) {
  HWND label = Child(parent, id);
  // A point just inside the label's top left corner, in its own client coordinates.
  const LPARAM at = MAKELPARAM(2, 2);
  if (rightButton) {
    PostMessageW(label, WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageW(label, WM_RBUTTONUP, 0, at);
  } else {
    PostMessageW(label, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(label, WM_LBUTTONUP, 0, at);
  }
}

void Type(HWND parent, int id, const std::string& utf8) {
  HWND edit = Child(parent, id);
  // Sent, not posted, so that each character has gone through the box's
  // input filter when this returns.
  for (wchar_t c : Wide(utf8)) Send(edit, WM_CHAR, c, 1);
}

void SetText(HWND parent, int id, const std::string& utf8) {
  std::wstring text = Wide(utf8);
  // Replaces the whole text in one message, so no WM_CHAR is sent as in Type; a test of the filter
  // on typed characters needs Type.
  Send(Child(parent, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::vector<HWND> TopWindows(DWORD pid, const std::wstring& className) {
  struct Search {
    DWORD pid;
    const std::wstring* cls;
    std::vector<HWND> found;
  } search{pid, &className, {}};
  EnumWindows(
      [](HWND window, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // An empty class name matches every top-level window of the process, hidden ones included;
        // callers test visibility themselves.
        if (owner == s->pid && (s->cls->empty() || ClassName(window) == *s->cls)) {
          s->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(DWORD pid, const std::string& title, const std::wstring& className,
                   int timeoutMs) {
  HWND found = nullptr;
  WaitUntil([&] {
    for (HWND w : TopWindows(pid, className)) {
      // Hidden windows are passed over, as a window can exist before it is shown. An empty title
      // accepts any; after the timeout the result is null.
      if (IsWindowVisible(w) && (title.empty() || WindowText(w) == title)) {
        found = w;
        return true;
      }
    }
    return false;
  }, timeoutMs);
  return found;
}

std::optional<MessageBoxInfo> WaitForMessageBox(DWORD pid, int timeoutMs,
                                                const std::string& caption) {
  std::optional<MessageBoxInfo> result;
  WaitUntil([&] {
    // This is the class of every standard dialog, not of message boxes alone, so a caption is
    // needed where another dialog may be open.
    for (HWND w : TopWindows(pid, L"#32770")) {
      if (!IsWindowVisible(w)) continue;
      MessageBoxInfo info;
      info.window = w;
      info.caption = WindowText(w);
      if (!caption.empty() && info.caption != caption) continue;
      // The text is the box's static control that holds text (the icon's is empty).
      for (HWND child = GetWindow(w, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassName(child) == L"Static") {
          std::string t = WindowText(child);
          if (!t.empty()) info.text = t;
        }
      }
      result = info;
      return true;
    }
    return false;
  }, timeoutMs);
  return result;
}

void Answer(const MessageBoxInfo& box, int buttonId) {
  // Posts what pressing the button would send, so `buttonId` must be one the box has. The wait
  // that follows keeps the next WaitForMessageBox from finding this same box again.
  PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), 0);
  WaitUntil([&] { return !IsWindow(box.window); }, 10000);
}

namespace {
bool g_firstStartGuide = false;
}  // namespace

void SetFirstStartGuide(bool opens) { g_firstStartGuide = opens; }

Panel::Panel(const RunDir& run, bool waitForMainWindow, const std::filesystem::path& exePath,
             const std::wstring& arguments) {
  SetEnvironmentVariableW(L"KORVANE_SHELL_LOG", run.ShellLog().wstring().c_str());
  SetEnvironmentVariableW(L"KORVANE_UI_LOG", run.UiLog().wstring().c_str());
  SetEnvironmentVariableW(L"KORVANE_LAYOUT_REPORT", run.LayoutReport().wstring().c_str());
  // Every run directory starts empty: the first-run guide would open over
  // each test's windows. The guide's own test asks for it (SetFirstStartGuide).
  SetEnvironmentVariableW(L"KORVANE_FIRST_START_GUIDE", g_firstStartGuide ? L"1" : L"0");
  const std::wstring exe = (exePath.empty() ? run.exe() : exePath).wstring();
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!arguments.empty()) cmd += L" " + arguments;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Started from another directory: the program must find its own.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // On a loaded machine a start can fail now and then (seen once under Wine
  // in CI, with no window for two minutes); a user would simply start again.
  for (int attempt = 0; attempt < 3 && !process_; ++attempt) {
    if (attempt > 0) Sleep(500);
    if (CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, temp, &si,
                       &pi)) {
      process_ = pi.hProcess;
      pid_ = pi.dwProcessId;
      CloseHandle(pi.hThread);
    } else {
      std::fprintf(stderr, "starting %ls failed (error %lu)\n", exe.c_str(), GetLastError());
    }
  }
  if (waitForMainWindow) main();
}

Panel::~Panel() {
  if (process_) {
    if (Running()) {
      TerminateProcess(process_, 1);
      // TerminateProcess returns before the process has ended. The wait lets its files be released
      // before the RunDir is deleted.
      WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
  }
}

HWND Panel::main() {
  // A panel that never started has no window to wait for.
  if (!process_) return nullptr;
  // The handle is kept between calls and looked up again once it is no longer a window. A lookup
  // can take up to 20 s and may give null.
  if (!main_ || !IsWindow(main_)) main_ = WaitForWindow(pid_, "", L"KorvaneMainWindow", 20000);
  return main_;
}

bool Panel::Running() const {
  // A wait of 0 ms returns at once, with a timeout exactly while the process has not ended.
  return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool Panel::Close(int timeoutMs) {
  PostMessageW(main(), WM_CLOSE, 0, 0);
  return WaitForExit(timeoutMs);
}

bool Panel::WaitForExit(int timeoutMs) {
  // Closing while a server runs asks first (the server keeps running):
  // answered Yes, the tick box left alone.
  const DWORD until = GetTickCount() + static_cast<DWORD>(timeoutMs);
  while (WaitForSingleObject(process_, 100) != WAIT_OBJECT_0) {
    if (GetTickCount() > until) return false;
    for (HWND box : TopWindows(pid_, L"#32770")) {
      if (IsWindowVisible(box) && GetDlgItem(box, ids::kCloseNoticeOption)) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
      }
    }
  }
  return true;
}

void KillProcessesNamed(const std::wstring& imageName) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  std::vector<HANDLE> killed;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    // Compares the file name alone, without folder and ignoring case, so processes of this name
    // are ended wherever they were started from.
    if (lstrcmpiW(entry.szExeFile, imageName.c_str()) != 0) continue;
    // SYNCHRONIZE is needed for the wait below; the right to terminate does not include it.
    HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID);
    if (!p) continue;
    TerminateProcess(p, 1);
    killed.push_back(p);
  }
  CloseHandle(snapshot);
  // Waiting starts only after all have been told to end, so they shut down side by side.
  for (HANDLE p : killed) {
    WaitForSingleObject(p, 10000);
    CloseHandle(p);
  }
}

namespace {

// The GDI objects of a screenshot, each released on every way out.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class MemoryDc {
 public:
  explicit MemoryDc(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
  ~MemoryDc() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ object) : object_(object) {}
  ~GdiObject() {
    if (object_) DeleteObject(object_);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  HGDIOBJ get() const { return object_; }

 private:
  HGDIOBJ object_;
};

// Selects an object into a DC and puts the previous one back (an object
// still selected cannot be deleted).
class Selection {
 public:
  // SelectObject returns the object it displaces, which the destructor needs. `dc_` and `old_`
  // must belong together, hence no copying.
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~Selection() { SelectObject(dc_, old_); }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

bool HasPendingPaint(HWND window) {
  // Only asks whether an update region exists, without erasing or validating it. Child windows
  // have regions of their own, so the whole tree is walked.
  if (GetUpdateRect(window, nullptr, FALSE)) return true;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (HasPendingPaint(child)) return true;
  }
  return false;
}
}  // namespace

void SaveScreenshot(const std::string& name, HWND window) {
  // The picture: the window alone (its frame included), in front of the
  // others; without a window, the whole screen.
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  RECT area{0, 0, screenW, screenH};
  if (window) {
    // The picture is copied from the screen, so any window lying over this one would be in it.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetForegroundWindow(window);
    // Repaint everything and let the program's thread work through its
    // paint messages (each WM_NULL is handled by one pass of its loop).
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    WaitUntil([&] {
      DWORD_PTR result = 0;
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 1000, &result);
      return !HasPendingPaint(window);
    }, 3000);
    RECT outer{};
    if (GetWindowRect(window, &outer)) {
      // Clipped to the screen: a window from -8 to 1008 is taken from 0 to 1008.
      area.left = std::max<LONG>(outer.left, 0);
      area.top = std::max<LONG>(outer.top, 0);
      area.right = std::min<LONG>(outer.right, screenW);
      area.bottom = std::min<LONG>(outer.bottom, screenH);
    }
  }
  const int w = area.right - area.left, h = area.bottom - area.top;
  // A window wholly off the screen ends up with a negative size, such as left 2000 and right 1920,
  // and gives no picture.
  if (w <= 0 || h <= 0) return;
  const std::filesystem::path dir = EnvOr(L"KORVANE_SHOTS", Wide(KORVANE_SHOT_PATH).c_str());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const ScreenDc screen;
  const MemoryDc memory(screen.get());
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  // The pixels at `bits` belong to the bitmap and are valid only while it lives, so it has to stay
  // until the file is written.
  const GdiObject bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!memory.get() || !bitmap.get() || !bits) return;
  {
    // The inner block puts the old bitmap back before `bitmap` is deleted at the end of the
    // function.
    const Selection selected(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, w, h, screen.get(), area.left, area.top, SRCCOPY);
    // GDI may hold drawing calls in a batch; the pixels must be complete before they are read
    // directly through `bits`.
    GdiFlush();
  }
  // Rows of a DIB are padded to a multiple of 4 bytes. A width of 101 has 303 bytes of pixels, and
  // (303 + 3) rounded down gives 304.
  const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) & ~3u);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // At 24 bits there is no colour table, so the pixels follow the two headers directly.
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + stride * static_cast<DWORD>(h);
  std::ofstream out(dir / std::filesystem::u8path(name + ".bmp"), std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  // Written as they lie in memory, padding included. The negative height in the header tells
  // readers that the top row comes first.
  out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(stride) * h);
}

}  // namespace korvane::e2e
