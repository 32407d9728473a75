/*
 * Launches a program through the "runas" verb and waits for its exit while the calling thread
 * keeps serving its messages. RunAsLauncher only packs the call; RunElevatedAndWait runs it on a
 * worker thread, then polls the returned process handle itself. The limit is counted from the end
 * of the launch, so time spent at the consent prompt is not charged to it.
 */
#include "platform/elevated_run_win.h"

#include <objbase.h>
#include <shellapi.h>

#include <chrono>

#include "common/wide_win.h"
#include "platform/message_pump_win.h"
#include "platform/win_util.h"

namespace korvane {

ElevatedLauncher RunAsLauncher(const std::string& program, const std::string& parameters,
                               HWND owner) {
  // The wide strings are captured by value because info holds bare pointers into them during the
  // call.
  return [file = Wide(program), args = Wide(parameters), owner](DWORD* error) -> HANDLE {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: the worker thread ends right after the call returns.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = args.c_str();
    info.nShow = SW_HIDE;
    if (ShellExecuteExW(&info) && info.hProcess) return info.hProcess;
    *error = GetLastError();
    return nullptr;
  };
}

ElevatedRun RunElevatedAndWait(const ElevatedLauncher& launch, DWORD limitMs) {
  struct Started {
    HANDLE process = nullptr;
    DWORD error = 0;
  };
  const Started started = RunWhilePumping([&launch] {
    // ShellExecuteEx may hand the verb to shell extensions, which need COM
    // on the calling thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    Started s;
    s.process = launch(&s.error);
    // Only a successful CoInitializeEx may be balanced by CoUninitialize.
    if (SUCCEEDED(com)) CoUninitialize();
    return s;
  });
  ElevatedRun run;
  if (!started.process) {
    run.outcome = started.error == ERROR_CANCELLED ? ElevatedRun::Outcome::kCancelled
                                                   : ElevatedRun::Outcome::kNotStarted;
    return run;
  }
  UniqueHandle process(started.process);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  // Set ahead for the early return in the loop, which closes the handle but leaves the process
  // running.
  run.outcome = ElevatedRun::Outcome::kTimedOut;
  while (WaitForSingleObject(process.get(), 50) == WAIT_TIMEOUT) {
    if (!PumpPending() || std::chrono::steady_clock::now() > until) return run;
  }
  GetExitCodeProcess(process.get(), &run.exitCode);
  run.outcome = ElevatedRun::Outcome::kEnded;
  return run;
}

}  // namespace korvane
