// The end-to-end driver: starts the real Korvane.exe in a fresh run
// directory under Wine and works its windows the way a user would. Every
// wait polls with a deadline; nothing sleeps a fixed time.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/wide_win.h"

namespace korvane::e2e {

// The program's own UTF-8 <-> UTF-16 helpers.
using korvane::Wide;
inline std::string Utf8(const std::wstring& wide) { return korvane::Narrow(wide); }

// Polls `condition` every 20 ms until it holds or `timeoutMs` has passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Where the test stand-ins are built (tests/fixtures), e.g. FixturePath("PalServer.exe").
std::filesystem::path FixturePath(const std::string& name);

// A fresh temporary run directory holding a copy of Korvane.exe; removed
// (with everything below it) when the test ends. `leaf` names the last
// directory, e.g. "服务器" or "Game Server (1)".
class RunDir {
 public:
  explicit RunDir(const std::string& leaf = "panel");
  ~RunDir();
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path exe() const { return path_ / "Korvane.exe"; }
  std::filesystem::path dataDir() const { return path_ / "PaLWorld_Data"; }
  std::filesystem::path serverDir() const {
    return path_ / "PaLWorld_Data" / "steamapps" / "common" / "PalServer";
  }
  // Files relative to the run directory ('/' or '\\' separators).
  void Write(const std::string& relative, const std::string& bytes) const;
  std::string Read(const std::string& relative) const;  // empty when missing
  bool Exists(const std::string& relative) const;
  std::filesystem::path At(const std::string& relative) const;
  // Where the program records the programs and pages it opened (Explorer,
  // web pages, scripts): one line each, "run|<dir>|<command line>" or
  // "open|<dir>|<file>|<parameters>", UTF-8. Explorer and web pages are only
  // recorded, not opened, while a test runs.
  std::filesystem::path ShellLog() const;
  // Where the program records its notification-area icon, balloons and the
  // status line's tooltip (KORVANE_UI_LOG): "tray-add|ok",
  // "balloon|<title>|<text>|ok", "status-tip|<text>", one UTF-8 line each.
  std::filesystem::path UiLog() const;
  // Where the program writes the measured controls of a window when asked
  // (KORVANE_LAYOUT_REPORT; layout.h).
  std::filesystem::path LayoutReport() const;

 private:
  std::filesystem::path root_;  // the temporary parent, removed at the end
  std::filesystem::path path_;
};

// Window helpers that work on any window of the program.
std::string WindowText(HWND window);
std::wstring ClassName(HWND window);
HWND Child(HWND parent, int id);          // a control by id, searched through all descendants
bool IsChecked(HWND parent, int id);
void Click(HWND parent, int id);          // BM_CLICK, posted
void PressLabel(HWND parent, int id, bool rightButton = false);  // button down + up, posted
void Type(HWND parent, int id, const std::string& utf8);  // WM_CHAR per character, posted, then waits until handled
void SetText(HWND parent, int id, const std::string& utf8);  // WM_SETTEXT: no input filter
// Top-level windows of a process, optionally only of one class.
std::vector<HWND> TopWindows(DWORD pid, const std::wstring& className = L"");
// Waits for a visible top-level window of the process whose title is `title`
// (any title when empty) and class is `className` (any when empty).
HWND WaitForWindow(DWORD pid, const std::string& title, const std::wstring& className,
                   int timeoutMs = 10000);

struct MessageBoxInfo {
  HWND window = nullptr;
  std::string caption;
  std::string text;
};
// Waits for a message box (#32770) of the process, optionally with this caption.
std::optional<MessageBoxInfo> WaitForMessageBox(DWORD pid, int timeoutMs = 10000,
                                                const std::string& caption = "");
// Presses IDOK, IDYES or IDNO and waits until the box is gone.
void Answer(const MessageBoxInfo& box, int buttonId);

// The running program.
// Whether the panels started from now on open the first-run guide by
// themselves (KORVANE_FIRST_START_GUIDE); off unless a test turns it on.
void SetFirstStartGuide(bool opens);

class Panel {
 public:
  // Starts Korvane.exe of the run directory (or `exe`, a path to the same
  // file by another name such as a mapped drive) and waits for its main window.
  // `arguments` follow the program's name on its command line.
  explicit Panel(const RunDir& run, bool waitForMainWindow = true,
                 const std::filesystem::path& exe = {}, const std::wstring& arguments = L"");
  ~Panel();  // ends the process if it still runs
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  DWORD pid() const { return pid_; }
  HANDLE process() const { return process_; }
  // The main window (waits for it if not yet found).
  HWND main();
  bool Running() const;

  std::string Text(int id) { return WindowText(Child(main(), id)); }
  bool Checked(int id) { return IsChecked(main(), id); }
  void Click(int id) { e2e::Click(main(), id); }
  void PressLabel(int id, bool right = false) { e2e::PressLabel(main(), id, right); }
  void Type(int id, const std::string& s) { e2e::Type(main(), id, s); }
  void SetText(int id, const std::string& s) { e2e::SetText(main(), id, s); }
  std::string Title() { return WindowText(main()); }

  // Closes the main window as a user would and waits until the process ends.
  bool Close(int timeoutMs = 10000);
  // Waits for the program's end, answering Yes to the question a close
  // asks while a server runs.
  bool WaitForExit(int timeoutMs = 10000);

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  HWND main_ = nullptr;
};

// Ends every process with this image name (stand-ins, cmd.exe left by a
// "pause", explorer.exe) and waits until they are gone.
void KillProcessesNamed(const std::wstring& imageName);

// Saves a screenshot for people to look at, as <build>/screenshots/<name>.bmp
// (the test script turns them into PNG): of `window` alone, brought to the
// front and cropped to its frame once it and its controls have painted; of
// the whole screen without one. The guide's pictures all name their window.
void SaveScreenshot(const std::string& name, HWND window = nullptr);

}  // namespace korvane::e2e
