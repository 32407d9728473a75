#include "platform/shell_win.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/message_pump_win.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

std::wstring LogPath() {
  wchar_t buffer[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(L"KORVANE_SHELL_LOG", buffer, MAX_PATH * 2);
  return (n > 0 && n < MAX_PATH * 2) ? std::wstring(buffer, n) : std::wstring();
}

void Log(const std::wstring& logPath, const std::string& line) {
  UniqueHandle file(CreateFileW(logPath.c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

int ShowCommand(ShowMode show) {
  switch (show) {
    case ShowMode::kMinimized: return SW_MINIMIZE;
    case ShowMode::kHidden: return SW_HIDE;
    case ShowMode::kShow: return SW_SHOW;
    case ShowMode::kNormal: break;
  }
  return SW_SHOWNORMAL;
}

namespace {

// Standard handles for the started program; null members keep the default.
struct StdHandles {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
};

// The one way a command line is started here: CreateProcessW with no
// application name (`commandLine` as given), the working directory
// `workDir` (empty: ours), the window shown as `show`, `flags` added. With
// `handles`, the program's input and its output and error are those
// (inherited). False when it did not start.
bool StartProcess(const std::string& commandLine, const std::string& workDir, ShowMode show,
                  DWORD flags, const StdHandles* handles, UniqueHandle* process,
                  UniqueHandle* thread) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(ShowCommand(show));
  if (handles) {
    si.dwFlags |= STARTF_USESTDHANDLES;
    si.hStdInput = handles->input;
    si.hStdOutput = handles->output;
    si.hStdError = handles->output;
  }
  PROCESS_INFORMATION pi{};
  std::wstring cmd = Wide(commandLine);
  std::vector<wchar_t> mutableCmd(cmd.begin(), cmd.end());
  mutableCmd.push_back(L'\0');
  const std::wstring dir = Wide(workDir);
  if (!CreateProcessW(nullptr, mutableCmd.data(), nullptr, nullptr, handles ? TRUE : FALSE, flags,
                      nullptr, workDir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    return false;
  }
  *process = UniqueHandle(pi.hProcess);
  *thread = UniqueHandle(pi.hThread);
  return true;
}

// The bounded wait for a script: the window's thread keeps handling its
// messages while it waits, and a script still running at the bound is ended
// together with every process it started.
WaitedRun WaitBounded(const std::string& commandLine, const std::string& workDir, ShowMode show,
                      DWORD flags, const StdHandles* handles, int64_t timeoutMs,
                      const std::function<void()>& everySecond) {
  WaitedRun run;
  const std::wstring log = LogPath();
  if (!log.empty()) Log(log, "run|" + workDir + "|" + commandLine);
  // A job holds the script and whatever it starts (cmd.exe starts SteamCMD,
  // which restarts itself after updating), so the bound ends all of them.
  // Not killed when the job handle closes: a script left running when the
  // program closes keeps its console and finishes on its own.
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  UniqueHandle process, thread;
  if (!StartProcess(commandLine, workDir, show, flags | CREATE_SUSPENDED, handles, &process,
                    &thread)) {
    return run;
  }
  const bool inJob = job && AssignProcessToJobObject(job.get(), process.get());
  ResumeThread(thread.get());
  run.started = true;

  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
  ULONGLONG nextSecond = GetTickCount64() + 1000;
  HANDLE waitOn = process.get();
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (everySecond && now >= nextSecond) {
      nextSecond = now + 1000;
      everySecond();
    }
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 1000));
    const DWORD r = MsgWaitForMultipleObjects(1, &waitOn, FALSE, left, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.get(), &code);
      run.exitCode = static_cast<int>(code);
      return run;
    }
    if (r == WAIT_OBJECT_0 + 1) {
      if (!PumpPending()) {
        run.closing = true;
        return run;
      }
      continue;
    }
    if (GetTickCount64() >= deadline) break;
  }
  run.timedOut = true;
  if (inJob) TerminateJobObject(job.get(), 1);
  TerminateProcess(process.get(), 1);
  WaitForSingleObject(process.get(), 5000);
  return run;
}

}  // namespace

bool WinShell::RunCommandLine(const std::string& commandLine, const std::string& workDir,
                              ShowMode show, WaitMode wait) {
  const std::wstring log = LogPath();
  if (!log.empty()) {
    Log(log, "run|" + workDir + "|" + commandLine);
    if (StartsWith(commandLine, "explorer.exe ")) return true;
  }
  UniqueHandle process, thread;
  if (!StartProcess(commandLine, workDir, show, 0, nullptr, &process, &thread)) return false;
  if (wait == WaitMode::kInputIdle) WaitForInputIdle(process.get(), 1000);
  if (wait == WaitMode::kExit) WaitForSingleObject(process.get(), INFINITE);
  return true;
}

WaitedRun WinShell::RunAndWait(const std::string& commandLine, const std::string& workDir,
                               ShowMode show, int64_t timeoutMs) {
  return WaitBounded(commandLine, workDir, show, 0, nullptr, timeoutMs, {});
}

WaitedRun WinShell::RunAndWaitCaptured(const std::string& commandLine, const std::string& workDir,
                                       int64_t timeoutMs, const std::string& outputPath,
                                       const std::function<void()>& everySecond) {
  // Both handles inherited by the script and, through it, by SteamCMD. The
  // output is a file, not a pipe: nobody has to drain it while it runs, and
  // the caller may read it meanwhile (hence the sharing).
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  UniqueHandle output(CreateFileW(Wide(outputPath).c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  UniqueHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr));
  if (!output || !input) return WaitedRun();
  const StdHandles handles{input.get(), output.get()};
  // Its console gets no window: everything it prints goes to the file.
  return WaitBounded(commandLine, workDir, ShowMode::kHidden, CREATE_NO_WINDOW, &handles,
                     timeoutMs, everySecond);
}

bool WinShell::Open(const std::string& file, const std::string& parameters,
                    const std::string& directory, ShowMode show) {
  const std::wstring log = LogPath();
  if (!log.empty()) {
    Log(log, "open|" + directory + "|" + file + "|" + parameters);
    if (StartsWith(file, "http://") || StartsWith(file, "https://")) return true;
  }
  const std::wstring f = Wide(file), p = Wide(parameters), d = Wide(directory);
  HINSTANCE result = ShellExecuteW(owner_, L"open", f.c_str(), p.empty() ? nullptr : p.c_str(),
                                   d.empty() ? nullptr : d.c_str(), ShowCommand(show));
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace korvane
