// Korvane's entry point: the run directory, the main window, the message loop.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <memory>

#include "app/app.h"
#include "app/main_window_win.h"
#include "app/ui_win.h"
#include "platform/clock_win.h"
#include "platform/http_win.h"
#include "platform/shell_win.h"
#include "platform/win_util.h"

namespace {

std::string ExecutableDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return korvane::RunDirFromExePath(korvane::Narrow(path));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  using namespace korvane;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES |
                                           ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ui::InitDpi();

  App app;
  app.instance = instance;
  app.paths.runDir = ExecutableDirectory();
  // Scripts and other children started without a directory of their own
  // run here; a drive root needs its backslash to mean the root.
  std::string current = app.paths.runDir;
  if (current.size() == 2 && current[1] == ':') current += '\\';
  SetCurrentDirectoryW(Wide(current).c_str());

  MainWindow window(app);
  if (!window.Create(instance)) return 1;
  WinShell shell(window.handle());
  WinClock clock;
  WinInetHttpClient http;
  app.mainWindow = window.handle();
  app.view = &window;
  app.shell = &shell;
  app.clock = &clock;
  app.http = &http;
  app.OnCreated();
  window.Show(showCommand);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(GetActiveWindow(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  CoUninitialize();
  return static_cast<int>(msg.wParam);
}
