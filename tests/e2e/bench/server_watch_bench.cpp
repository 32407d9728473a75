// Benchmark: what the panel costs while it watches a running server. Starts
// Korvane.exe with the launcher and server stand-ins, starts the server, then
// prints the panel's CPU time and working set over a measuring window
// (60 s, or the seconds given as the first argument). Run it with
// scripts/bench-server.sh.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/control_ids.h"
#include "driver.h"

namespace {

using namespace korvane;
using namespace korvane::e2e;

// Sums kernel and user time since the process started, so two readings must be subtracted to get
// the cost of a window. It gives -1 when the process cannot be queried.
double CpuSeconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
  auto value = [](const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  // FILETIME counts units of 100 ns, ten million to the second: a sum of 25,000,000 is 2.5 s.
  return (value(kernel) + value(user)) / 1e7;
}

PROCESS_MEMORY_COUNTERS Memory(HANDLE process) {
  // Zeroed first, so that a failed query prints 0 MB rather than stray values.
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(process, &counters, sizeof counters);
  return counters;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
  RunDir run;
  std::filesystem::create_directories(run.serverDir());
  for (const char* name : {"PalServer.exe", "PalServer-Win64-Shipping-Cmd.exe"}) {
    std::filesystem::copy_file(FixturePath(name), run.serverDir() / name);
  }
  int status = 0;
  {
    Panel panel(run);
    // A click toggles the box, so it is made only when the box is checked. It is also only posted,
    // hence the wait below before the server is started.
    if (panel.Checked(ids::kAutoUpdateCheckbox)) panel.Click(ids::kAutoUpdateCheckbox);
    WaitUntil([&] { return !panel.Checked(ids::kAutoUpdateCheckbox); });
    panel.Click(ids::kStartStopButton);
    if (!WaitUntil([&] { return panel.Text(ids::kStartStopButton) == "停止运行"; })) {
      fprintf(stderr, "the server did not start\n");
      status = 1;
    } else {
      const double cpu0 = CpuSeconds(panel.process());
      const DWORD t0 = GetTickCount();
      Sleep(static_cast<DWORD>(seconds) * 1000);
      const double cpu1 = CpuSeconds(panel.process());
      // Wall time is measured, not taken from `seconds`, since Sleep can overrun. The unsigned
      // difference stays right if the tick count wraps to 0 in between.
      const double wall = (GetTickCount() - t0) / 1000.0;
      const PROCESS_MEMORY_COUNTERS mem = Memory(panel.process());
      const bool running = panel.Text(ids::kStartStopButton) == "停止运行";
      printf("watched for %.1f s (server %s)\n", wall, running ? "still running" : "NOT running");
      printf("panel CPU time: %.3f s (%.2f %% of one core); %.3f s in all since its start\n",
             cpu1 - cpu0, 100.0 * (cpu1 - cpu0) / wall, cpu1);
      printf("panel working set: %.1f MB (peak %.1f MB)\n", mem.WorkingSetSize / 1048576.0,
             mem.PeakWorkingSetSize / 1048576.0);
      if (!running) status = 1;
    }
    panel.Close();
  }
  // By now the panel is gone, and `run` is still alive. KillProcessesNamed waits for the processes
  // to end, which releases their files before the destructor of `run` deletes the folder.
  for (const wchar_t* name : {L"PalServer.exe", L"PalServer-Win64-Shipping-Cmd.exe"}) {
    KillProcessesNamed(name);
  }
  return status;
}
