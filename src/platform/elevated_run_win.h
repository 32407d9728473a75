// Running a second copy of a program as administrator ("runas") and waiting
// for its end while this thread's windows keep answering. The consent
// prompt can wait for minutes inside ShellExecuteEx; on the window's thread
// that would hold the crash restarts, watchdogs, schedules and backups that
// run from its timers, so the start happens on a thread of its own.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace korvane {

struct ElevatedRun {
  enum class Outcome {
    kEnded,       // the copy ran to its end: `exitCode`
    kCancelled,   // the person said no at the prompt
    kNotStarted,  // it could not be started
    kTimedOut,    // still running at the limit, or the program is closing
  };
  Outcome outcome = Outcome::kNotStarted;
  DWORD exitCode = 0;
};

// Starts the copy: its process handle (the caller closes it), or null with
// the error in `*error`. Runs on the worker thread, COM initialised there.
using ElevatedLauncher = std::function<HANDLE(DWORD* error)>;

// The launcher of `program` with `parameters`, owned by `owner`, hidden.
ElevatedLauncher RunAsLauncher(const std::string& program, const std::string& parameters,
                               HWND owner);

// Starts the copy through `launch` on a worker thread and handles this
// thread's messages until it has started, then until it ends (at most
// `limitMs` after it started).
ElevatedRun RunElevatedAndWait(const ElevatedLauncher& launch, DWORD limitMs);

}  // namespace korvane
