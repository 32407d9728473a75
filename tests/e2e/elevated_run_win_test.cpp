// The start of the elevated copy, tested directly: while the launcher waits
// (as ShellExecuteEx does at the consent prompt) the calling thread's
// timers keep running, and the copy's exit code comes back.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/elevated_run_win.h"

namespace korvane {
namespace {

std::atomic<int> g_ticks{0};

void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }

// A copy that ends at once with exit code 7.
HANDLE StartExit7(DWORD* error) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring line = L"cmd.exe /c exit 7";
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &si, &pi)) {
    *error = GetLastError();
    return nullptr;
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

TEST(ElevatedRun, TheCallersTimersTickWhileThePromptWaitsAndTheExitCodeComesBack) {
  // A timer of this thread stands for the panel's (crash restarts,
  // watchdogs, schedules, backups).
  g_ticks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, CountTick);
  ASSERT_NE(timer, 0u);
  DWORD launcherThread = 0;
  int ticksDuringPrompt = -1;
  const ElevatedRun run = RunElevatedAndWait(
      [&](DWORD* error) {
        launcherThread = GetCurrentThreadId();
        const int before = g_ticks;
        Sleep(1500);  // the person reads the prompt
        ticksDuringPrompt = g_ticks - before;
        return StartExit7(error);
      },
      20000);
  KillTimer(nullptr, timer);
  EXPECT_NE(launcherThread, GetCurrentThreadId());
  EXPECT_GE(ticksDuringPrompt, 5) << "the caller's thread stood still";
  EXPECT_EQ(run.outcome, ElevatedRun::Outcome::kEnded);
  EXPECT_EQ(run.exitCode, 7u);

  const struct {
    DWORD error;
    ElevatedRun::Outcome outcome;
  } refusals[] = {{ERROR_CANCELLED, ElevatedRun::Outcome::kCancelled},
                  {ERROR_FILE_NOT_FOUND, ElevatedRun::Outcome::kNotStarted}};
  for (const auto& r : refusals) {
    const ElevatedRun refused = RunElevatedAndWait(
        [&](DWORD* error) -> HANDLE {
          *error = r.error;
          return nullptr;
        },
        1000);
    EXPECT_EQ(refused.outcome, r.outcome) << r.error;
  }
}

}  // namespace
}  // namespace korvane
