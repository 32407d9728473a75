// Start-up benchmark: how long after its launch Korvane's main window is
// visible, and the working set it then holds, each against a minimal Win32
// window started the same way under the same Wine. Prints the figures and
// both ratios (goal: at most 1.3 each), and those of the minimal window
// built with the panel's start-up DLLs and manifest; not a pass/fail test.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"

namespace {

using namespace korvane::e2e;

struct Sample {
  double ms = 0;
  double workingSetMb = 0;
};

// Launches `exe` (in `dir`), waits for a visible top-level window of class
// `className`, and measures; ends the process afterwards.
Sample Measure(const std::wstring& exe, const std::wstring& dir, const std::wstring& className) {
  Sample s;
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  LARGE_INTEGER freq, start, end;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                      &si, &pi)) {
    return s;
  }
  bool shown = false;
  for (int i = 0; i < 3000 && !shown; ++i) {
    for (HWND w : TopWindows(pi.dwProcessId, className)) shown = shown || IsWindowVisible(w);
    if (!shown) Sleep(2);
  }
  QueryPerformanceCounter(&end);
  s.ms = 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / freq.QuadPart;
  // The memory once the start-up work after the first paint is done too.
  Sleep(1500);
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) {
    s.workingSetMb = static_cast<double>(pmc.WorkingSetSize) / (1024.0 * 1024.0);
  }
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  // Started here without the driver's Panel: the first-run guide, which a
  // fresh folder would open, is kept out of the figures the same way.
  SetEnvironmentVariableW(L"KORVANE_FIRST_START_GUIDE", L"0");
  RunDir run;
  const std::wstring minimal = FixturePath("MinimalWindow.exe").wstring();
  const std::wstring floor = FixturePath("MinimalWindowFloor.exe").wstring();
  std::vector<double> panelMs, panelMb, minimalMs, minimalMb, floorMs, floorMb;
  // One unmeasured start of each: the first start pays for the prefix.
  Measure(run.exe().wstring(), run.path().wstring(), L"KorvaneMainWindow");
  Measure(minimal, run.path().wstring(), L"MinimalWindow");
  Measure(floor, run.path().wstring(), L"MinimalWindow");
  for (int i = 0; i < rounds; ++i) {
    const Sample p = Measure(run.exe().wstring(), run.path().wstring(), L"KorvaneMainWindow");
    const Sample m = Measure(minimal, run.path().wstring(), L"MinimalWindow");
    const Sample f = Measure(floor, run.path().wstring(), L"MinimalWindow");
    panelMs.push_back(p.ms);
    panelMb.push_back(p.workingSetMb);
    minimalMs.push_back(m.ms);
    minimalMb.push_back(m.workingSetMb);
    floorMs.push_back(f.ms);
    floorMb.push_back(f.workingSetMb);
  }
  const double pMs = Median(panelMs), mMs = Median(minimalMs), fMs = Median(floorMs);
  const double pMb = Median(panelMb), mMb = Median(minimalMb), fMb = Median(floorMb);
  std::printf("rounds: %d (medians)\n", rounds);
  std::printf("window visible: Korvane %.0f ms, minimal window %.0f ms, ratio %.2fx (goal <= 1.30x)\n",
              pMs, mMs, mMs > 0 ? pMs / mMs : 0.0);
  std::printf("working set:    Korvane %.1f MB, minimal window %.1f MB, ratio %.2fx (goal <= 1.30x)\n",
              pMb, mMb, mMb > 0 ? pMb / mMb : 0.0);
  // The same window with only the panel's start-up DLLs and manifest: what
  // no change inside the panel can go below.
  std::printf("floor (minimal window with the panel's DLLs and manifest): %.0f ms, ratio %.2fx; "
              "%.1f MB, ratio %.2fx\n",
              fMs, mMs > 0 ? fMs / mMs : 0.0, fMb, mMb > 0 ? fMb / mMb : 0.0);
  return 0;
}
