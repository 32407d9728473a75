// Benchmark: the backup window opened over a store of many points (10,000,
// or the number given as the first argument), each folder holding only its
// info file, as ten weeks of periodic points leave the listing's work.
// Prints the time the store's listing takes in this process under Wine, the
// time from the press until every row is in the window's list, and the
// slowest answer of the main window meanwhile, and when every row's info
// file has been read. Run it with
// scripts/bench-backup-list.sh.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "backups/backup_store.h"
#include "common/control_ids.h"
#include "common/text.h"
#include "driver.h"

namespace {

using namespace korvane;
using namespace korvane::e2e;

double NowMs() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
  const int points = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
  RunDir run;
  const double made0 = NowMs();
  for (int i = 0; i < points; ++i) {
    const std::string name = std::to_string(1600000000 + i * 600);
    run.Write("PaLWorld_Saved_Backups\\" + name + "\\BackUP_Info.Dat",
              Utf8ToGbk("[INFO]\r\nTime=2020年9月13日20时26分40秒\r\nKind=Auto\r\n"));
  }
  printf("made %d points in %.1f s\n", points, (NowMs() - made0) / 1000.0);

  // The listing alone: every folder and its info file, in this process.
  {
    BackupPaths paths;
    paths.backupRoot = Utf8(run.path().wstring()) + "\\PaLWorld_Saved_Backups\\";
    BackupStore store(paths, BackupClock{});
    const double t0 = NowMs();
    const size_t listed = store.ListBackupPoints().size();
    printf("listing %zu points (names and info files): %.0f ms\n", listed, NowMs() - t0);
    const double t1 = NowMs();
    const size_t folders = store.ListPointFolders().size();
    printf("listing %zu folders (names only): %.0f ms\n", folders, NowMs() - t1);
  }

  int status = 0;
  {
    Panel panel(run);
    const double t0 = NowMs();
    panel.PressLabel(ids::kBackupManagerLabel);
    HWND window = nullptr, list = nullptr;
    double slowest = 0, slowestAt = 0, opened = -1, full = -1, settled = -1;
    int answers = 0;
    while (NowMs() - t0 < 600000) {
      const double a = NowMs();
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutW(panel.main(), WM_NULL, 0, 0, SMTO_BLOCK, 60000, &result)) {
        fprintf(stderr, "the main window did not answer within 60 s\n");
        status = 1;
        break;
      }
      if (NowMs() - a > slowest) {
        slowest = NowMs() - a;
        slowestAt = a - t0;
      }
      ++answers;
      if (!window) {
        window = FindWindowW(L"KorvaneBackupManager", nullptr);
        if (window) {
          list = Child(window, ids::kBackupList);
          opened = NowMs() - t0;
        }
      }
      if (full < 0 && list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == points) {
        full = NowMs() - t0;
      }
      // The size line is written once every row's info file has been read
      // (the rows are final then).
      if (settled < 0 && window && GetWindowTextLengthW(Child(window, ids::kStoreSizeLabel)) > 0) {
        settled = NowMs() - t0;
      }
      // Rows still missing two seconds after the last info file was read
      // will not come.
      if (settled >= 0 && (full >= 0 || NowMs() - t0 > settled + 2000)) break;
      Sleep(5);
    }
    const bool complete = list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == points;
    const bool newestSelected =
        list && SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) == 0;
    if (!complete) {
      printf("rows in the list: %d, selected %d\n",
             list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : -1,
             list ? static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                  LVNI_SELECTED))
                  : -1);
    }
    printf("backup window: shown after %.0f ms, all %d rows after %.0f ms%s\n", opened, points,
           full, complete ? "" : " (NOT complete)");
    printf("every info file read (size line shown) after %.0f ms\n", settled);
    printf("main window during the fill: %d answers, slowest %.1f ms (asked at %.0f ms)\n",
           answers, slowest, slowestAt);
    printf("newest row selected: %s\n", newestSelected ? "yes" : "NO");
    printf("targets: all rows < 1000 ms, slowest answer < 100 ms\n");
    if (!complete || !newestSelected) status = 1;
    panel.Close(60000);
  }
  return status;
}
