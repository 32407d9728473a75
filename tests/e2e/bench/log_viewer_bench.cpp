// Benchmark: how long the activity log viewer (帮助 → 运行日志) takes to show
// a large log. Writes 10,000 lines (or the count given as the first
// argument) into today's log file, starts Korvane.exe, chooses the menu item
// and prints the time until the window lists every line and has drawn its
// first row, and the time of a change of filter. Figures only: it never fails
// on a slow machine.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/control_ids.h"
#include "driver.h"

namespace {

using namespace korvane;
using namespace korvane::e2e;

int Count(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

double Ms(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  const int lines = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
  SYSTEMTIME t;
  GetLocalTime(&t);
  char day[16], file[64];
  snprintf(day, sizeof day, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
  snprintf(file, sizeof file, "Korvane-%04d%02d%02d.log", t.wYear, t.wMonth, t.wDay);
  const char* kinds[] = {"start", "player-join", "backup-made", "crash", "restart", "api-error"};
  std::string text;
  for (int i = 0; i < lines; ++i) {
    char line[200];
    snprintf(line, sizeof line, "%s %02d:%02d:%02d [%s] 第 %d 行：服务端事件的说明文字\r\n", day,
             i / 3600 % 24, i / 60 % 60, i % 60, kinds[i % 6], i);
    text += line;
  }
  RunDir run;
  run.Write(std::string("PaLWorld_Data\\Logs\\") + file, text);
  Panel panel(run);
  LARGE_INTEGER start, listed, filtered;
  QueryPerformanceCounter(&start);
  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuActivityLog, 0), 0);
  HWND window = WaitForWindow(panel.pid(), "运行日志", L"KorvaneActivityLog", 30000);
  HWND list = window ? Child(window, ids::kLogList) : nullptr;
  // The window is filled inside its creation; a message answered after it
  // also means the first rows have been asked for and drawn.
  const bool all = list && WaitUntil([&] { return Count(list) >= lines; }, 30000);
  SendMessageW(window, WM_NULL, 0, 0);
  QueryPerformanceCounter(&listed);
  if (!all) {
    fprintf(stderr, "the viewer did not list %d lines\n", lines);
    return 1;
  }
  printf("activity log viewer: %d lines listed %.0f ms after the menu command\n", Count(list),
         Ms(start, listed));
  HWND filter = Child(window, ids::kLogFilterBox);
  SendMessageW(filter, CB_SETCURSEL, 1, 0);  // 崩溃
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(ids::kLogFilterBox, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(filter));
  QueryPerformanceCounter(&filtered);
  printf("filter 崩溃: %d lines in %.0f ms\n", Count(list), Ms(listed, filtered));
  panel.Close();
  return 0;
}
