// Korvane's entry point: the run directory, the main window, the program
// built around it, the message loop.
#include <windows.h>

#include <commctrl.h>
#include <cwchar>
#include <objbase.h>

#include "app/app_win.h"
#include "app/firewall_copy_win.h"
#include "app/main_window_win.h"
#include "app/single_instance_win.h"
#include "common/tool_settings.h"
#include "platform/clock_win.h"
#include "platform/http_win.h"
#include "platform/shell_win.h"
#include "platform/win_util.h"
#include "ui/window_win.h"
#include "watchdog/autostart.h"

namespace {

std::string ExecutableDirectory() {
  return korvane::RunDirFromExePath(korvane::OwnExecutablePath());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  using namespace korvane;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES |
                                           ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  // The elevated copy that changes the firewall does only that, and ends (a
  // plain start does not even read its arguments: that would load the shell).
  if (std::wcsstr(GetCommandLineW(), L"--firewall")) {
    ComApartment com;
    if (const std::optional<int> code = RunFirewallCopyIfAsked()) return *code;
  }
  ui::InitDpi();

  const std::string runDir = ExecutableDirectory();
  // One panel per folder: a second one hands over to the first and ends.
  PanelInstance panelInstance;
  if (!panelInstance.Claim(runDir)) return 0;
  // Scripts and other children started without a directory of their own
  // run here; a drive root needs its backslash to mean the root.
  std::string current = runDir;
  if (current.size() == 2 && current[1] == ':') current += '\\';
  SetCurrentDirectoryW(Wide(current).c_str());

  MainWindow window;
  if (!window.Create(instance, ProgramTitle())) return 1;
  WinShell shell(window.handle());
  WinClock clock;
  WinInetHttpClient http;
  AppPaths paths;
  paths.runDir = runDir;
  App app(AppContext{instance, window.handle(), paths, window, shell, clock, http});
  window.SetEvents(&app);
  // Started by Windows at sign-in: kept in the notification area, where
  // the tray icon brings the window back.
  // (Never shown at all: a minimised window shown and then hidden would
  // flash on the taskbar.)
  if (!HasAutostartSwitch(Narrow(GetCommandLineW()))) window.Show(showCommand);
  // What drawing the window does not need comes after its first paint.
  window.AddOptimiseTooltip();
  // The shell's ShellExecute wants COM on this thread.
  ComApartment com;

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) ui::DispatchOne(msg);
  return static_cast<int>(msg.wParam);
}
