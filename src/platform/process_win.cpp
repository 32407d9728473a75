#include "platform/process_win.h"

#include <tlhelp32.h>

#include <vector>

#include "platform/message_pump_win.h"

namespace korvane {
std::optional<LocalTime> WinProcessControl::StartTime(uint32_t pid) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::nullopt;
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) return std::nullopt;
  FILETIME local{};
  SYSTEMTIME t{};
  if (!FileTimeToLocalFileTime(&created, &local) || !FileTimeToSystemTime(&local, &t)) {
    return std::nullopt;
  }
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

namespace {

// How long ending a process tree may wait for the processes to go.
constexpr ULONGLONG kEndTreeWaitMs = 10000;
// Rounds of ending: a process may start a child between the snapshot and
// its own end; a later round catches that child.
constexpr int kEndTreeRounds = 3;

uint64_t CreationTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

size_t JobProcessCount(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                 nullptr)) {
    return 0;
  }
  return info.ActiveProcesses;
}

// Ctrl+C sent to the server's console reaches every process attached to
// it, this one included while it is attached. A handler function (unlike
// SetConsoleCtrlHandler(nullptr, TRUE)) is not inherited by the processes
// started later, so a restarted server still answers Ctrl+C.
BOOL WINAPI IgnoreConsoleBreak(DWORD type) {
  return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}

}  // namespace

std::vector<ProcessEntry> SnapshotProcesses(bool withTimes) {
  std::vector<ProcessEntry> table;
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return table;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    ProcessEntry e;
    e.pid = entry.th32ProcessID;
    e.parentPid = entry.th32ParentProcessID;
    e.imageName = Narrow(entry.szExeFile);
    if (withTimes && e.pid != 0) {
      UniqueHandle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.pid));
      if (p) e.createdAt = CreationTime(p.get());
    }
    table.push_back(std::move(e));
  }
  return table;
}

uint32_t WinProcessControl::RunProcess(const std::string& exePath, const std::string& commandLine,
                                       const std::string& workDir) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_MINIMIZE;
  PROCESS_INFORMATION pi{};
  const std::wstring exe = Wide(exePath), dir = Wide(workDir);
  std::wstring cmd = Wide(commandLine);
  std::vector<wchar_t> mutableCmd(cmd.begin(), cmd.end());
  mutableCmd.push_back(L'\0');
  // Started suspended so it is inside its job before it can start anything:
  // the job then holds the server process it starts too, and ending the job
  // ends them all, even after the launcher itself has gone (which a walk
  // over parent ids alone could miss).
  if (!CreateProcessW(exe.c_str(), mutableCmd.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                      nullptr, dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    return 0;
  }
  Started s;
  s.process.reset(pi.hProcess);
  s.thread.reset(pi.hThread);
  s.createdAt = CreationTime(pi.hProcess);
  // No kill-on-close: a server keeps running after the panel has closed.
  s.job.reset(CreateJobObjectW(nullptr, nullptr));
  if (s.job && !AssignProcessToJobObject(s.job.get(), pi.hProcess)) s.job.reset();
  ResumeThread(pi.hThread);
  WaitForInputIdle(pi.hProcess, 1000);
  started_[pi.dwProcessId] = std::move(s);
  return pi.dwProcessId;
}

bool WinProcessControl::IsProcessAlive(uint32_t pid) {
  // The kept handle answers for any number of processes on the system, and
  // an id this program did not start says nothing about its server.
  auto it = started_.find(pid);
  return it != started_.end() &&
         WaitForSingleObject(it->second.process.get(), 0) == WAIT_TIMEOUT;
}

bool WinProcessControl::TreeRuns(uint32_t pid) {
  Started& s = started_.at(pid);
  if (WaitForSingleObject(s.process.get(), 0) == WAIT_TIMEOUT) return true;
  if (s.job) return JobProcessCount(s.job.get()) > 0;
  for (uint32_t member : ProcessTreeOf(SnapshotProcesses(true), pid, s.createdAt)) {
    if (member != pid) return true;
  }
  return false;
}

bool WinProcessControl::IsTreeAlive(uint32_t pid) {
  if (pid == 0 || started_.find(pid) == started_.end()) return false;
  if (TreeRuns(pid)) return true;
  // The whole tree has ended: its handles go now, not when the panel
  // closes (weeks of periodic restarts would otherwise pile them up). The
  // id is forgotten with them, so it can never be taken for a reused one.
  if (!ending_.count(pid)) started_.erase(pid);
  return false;
}

bool WinProcessControl::PumpPending() {
  if (pump_) return pump_();
  if (quitting_) return false;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitting_ = true;
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (IsDialogMessageW(GetActiveWindow(), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void WinProcessControl::WaitHandle(HANDLE handle, DWORD ms) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  bool pumping = true;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
    // Once the program is closing there is no window to serve: the rest of
    // the bound is waited plainly.
    const DWORD r = pumping ? MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_ALLINPUT)
                            : WaitForSingleObject(handle, left);
    if (r != WAIT_OBJECT_0 + 1 || !pumping) return;
    pumping = PumpPending();
  }
}

void WinProcessControl::EndProcessTree(uint32_t pid) {
  auto it = started_.find(pid);
  if (pid == 0 || it == started_.end() || ending_.count(pid)) return;
  // Window messages are handled during the waits below, and a handler may
  // ask about this id again: its entry stays until the end (map references
  // survive other inserts and erases).
  ending_.insert(pid);
  Started& root = it->second;
  const ULONGLONG deadline = GetTickCount64() + kEndTreeWaitMs;
  auto timeLeft = [deadline] {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? DWORD{0} : static_cast<DWORD>(deadline - now);
  };
  for (int round = 0; round < kEndTreeRounds; ++round) {
    if (root.job) TerminateJobObject(root.job.get(), 1);
    if (WaitForSingleObject(root.process.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(root.process.get(), 1);
    }
    // Processes outside the job (or all of them when there is none) are
    // found through their parent ids.
    std::vector<UniqueHandle> ending;
    for (uint32_t member : ProcessTreeOf(SnapshotProcesses(true), pid, root.createdAt)) {
      if (member == pid) continue;
      UniqueHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, member));
      if (!p || WaitForSingleObject(p.get(), 0) != WAIT_TIMEOUT) continue;
      TerminateProcess(p.get(), 1);
      ending.push_back(std::move(p));
    }
    WaitHandle(root.process.get(), timeLeft());
    for (const UniqueHandle& p : ending) WaitHandle(p.get(), timeLeft());
    // The job holds processes whose parent has already gone, which no
    // parent-id walk finds; it has no handle to wait on, so it is polled.
    bool pumping = true;
    while (root.job && JobProcessCount(root.job.get()) > 0 && timeLeft() > 0) {
      if (!pumping) {
        Sleep(20);
      } else if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT) == WAIT_OBJECT_0) {
        pumping = PumpPending();
      }
    }
    if (ending.empty() || timeLeft() == 0) break;
  }
  ending_.erase(pid);
  if (!TreeRuns(pid)) started_.erase(pid);
}

bool WinProcessControl::SendCtrlC(uint32_t pid) {
  if (started_.find(pid) == started_.end()) return false;
  // The server process owns the console; the launcher may have none.
  uint32_t target = FindServerProcess(pid);
  if (target == 0) target = pid;
  static const bool ignoring = SetConsoleCtrlHandler(IgnoreConsoleBreak, TRUE) != FALSE;
  if (!ignoring) return false;  // sending would end this program too
  // A GUI process normally has no console; AttachConsole fails while it
  // has one, so any is let go first.
  FreeConsole();
  if (!AttachConsole(target)) return false;
  // Group 0: every process on that console, as a key press there would.
  // (CTRL_BREAK_EVENT would need the server's process-group id, and the
  // server saves on Ctrl+C.)
  const BOOL sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  FreeConsole();
  return sent != FALSE;
}

int64_t WinProcessControl::MonotonicMs() { return static_cast<int64_t>(GetTickCount64()); }

uint32_t WinProcessControl::FindServerProcess(uint32_t parentPid) {
  auto it = started_.find(parentPid);
  // A forgotten id (its tree has ended) may name someone else's process now.
  if (it == started_.end()) return 0;
  if (it->second.serverItself) return parentPid;
  const uint64_t parentCreatedAt = it->second.createdAt;
  std::vector<ProcessEntry> table = SnapshotProcesses(false);
  // Creation times only for the few candidates: each needs the process opened.
  for (ProcessEntry& e : table) {
    if (e.parentPid != parentPid || !IsServerImageName(e.imageName)) continue;
    UniqueHandle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.pid));
    if (p) e.createdAt = CreationTime(p.get());
  }
  const uint32_t found = FindServerProcessIn(table, parentPid, parentCreatedAt);
  // The server's handle is kept from the first time it is seen: once it
  // has ended, its exit code names the cause.
  if (found != 0 && found != it->second.gamePid) {
    it->second.game.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, found));
    it->second.gamePid = it->second.game ? found : 0;
  }
  return found;
}

std::vector<ProcessEntry> WinProcessControl::ListProcesses() { return SnapshotProcesses(true); }

std::string WinProcessControl::ImagePath(uint32_t pid) { return ProcessImagePath(pid); }

std::string ProcessImagePath(uint32_t pid) {
  UniqueHandle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!p) return {};
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(p.get(), 0, path.data(), &size)) return {};
  path.resize(size);
  return Narrow(path);
}

std::string FinalPathOf(const std::string& path) {
  if (path.empty()) return path;
  // No access asked for, every sharing allowed: even a running program's
  // image or a folder in use opens this way; the backup flag opens folders.
  UniqueHandle file(CreateFileW(Wide(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file || file.get() == INVALID_HANDLE_VALUE) return path;
  std::wstring final(32768, L'\0');
  const DWORD size = GetFinalPathNameByHandleW(file.get(), final.data(),
                                               static_cast<DWORD>(final.size()),
                                               FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size == 0 || size >= final.size()) return path;
  final.resize(size);
  if (final.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
    final = L"\\" + final.substr(7);
  } else if (final.compare(0, 4, L"\\\\?\\") == 0) {
    final = final.substr(4);
  }
  return Narrow(final);
}

std::string WinProcessControl::FinalPath(const std::string& path) { return FinalPathOf(path); }

bool WinProcessControl::AdoptProcess(uint32_t pid) {
  if (pid == 0) return false;
  if (started_.count(pid)) return true;
  Started s;
  s.process.reset(OpenProcess(
      PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
  if (!s.process || WaitForSingleObject(s.process.get(), 0) != WAIT_TIMEOUT) return false;
  s.createdAt = CreationTime(s.process.get());
  const std::string path = ImagePath(pid);
  const size_t slash = path.find_last_of("\\/");
  s.serverItself = IsServerImageName(slash == std::string::npos ? path : path.substr(slash + 1));
  if (s.serverItself) {
    s.game.reset(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    s.gamePid = pid;
  }
  // No job: a process already running may not be placed in one of ours on
  // older systems; its tree is found through parent ids instead.
  started_[pid] = std::move(s);
  return true;
}

std::optional<uint32_t> WinProcessControl::ExitCodeOf(uint32_t pid) {
  auto it = started_.find(pid);
  if (it == started_.end()) return std::nullopt;
  DWORD code = 0;
  if (it->second.game && GetExitCodeProcess(it->second.game.get(), &code) && code != STILL_ACTIVE) {
    return code;
  }
  if (GetExitCodeProcess(it->second.process.get(), &code) && code != STILL_ACTIVE) return code;
  return std::nullopt;
}

namespace {

struct WindowSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FirstWindowOf(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->pid) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

uintptr_t WinProcessControl::FindConsoleWindow(uint32_t pid) {
  if (pid == 0) return 0;
  WindowSearch search{pid, nullptr};
  EnumWindows(FirstWindowOf, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 0;
  return reinterpret_cast<uintptr_t>(GetAncestor(search.found, GA_ROOTOWNER));
}

void WinProcessControl::ShowWindowAsync(uintptr_t window, bool hide) {
  if (window == 0) return;
  ::ShowWindowAsync(reinterpret_cast<HWND>(window), hide ? SW_HIDE : SW_SHOWNORMAL);
}

std::string WinProcessControl::ReadFileVersion(const std::string& path) {
  const std::wstring file = Wide(path);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> block(size, 0);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}

bool WinProcessControl::ResponsiveWait(int seconds) {
  if (quitting_) return false;
  UniqueHandle timer(CreateWaitableTimerW(nullptr, FALSE, nullptr));
  if (!timer) {
    Sleep(static_cast<DWORD>(seconds > 0 ? seconds : 0) * 1000);
    return true;
  }
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(seconds > 0 ? seconds : 0) * 1000 * 10000;
  SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE);
  HANDLE handle = timer.get();
  for (;;) {
    DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return true;
    // A WM_QUIT means the window is gone: PumpPending hands it on to the
    // main loop, and the caller is told not to go on with a window that no
    // longer exists.
    if (!PumpPending()) {
      quitting_ = true;
      return false;
    }
  }
}

}  // namespace korvane
