#include "platform/process_win.h"

#include <tlhelp32.h>

#include <vector>

#include "platform/message_pump_win.h"

namespace korvane {
namespace {

// How long ending a process tree may wait for the processes to go.
constexpr DWORD kEndTreeWaitMs = 10000;
// Rounds of ending: a process may start a child between the snapshot and
// its own end; a later round catches that child.
constexpr int kEndTreeRounds = 3;

uint64_t CreationTime(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Waits until no process of the job is left, or the time is up. The job
// holds processes whose parent has already gone, which no parent-id walk
// finds.
template <typename TimeLeft>
void WaitForEmptyJob(HANDLE job, const TimeLeft& timeLeft) {
  for (;;) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                   nullptr) ||
        info.ActiveProcesses == 0 || timeLeft() == 0) {
      return;
    }
    Sleep(20);
  }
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

void WinProcessControl::EndProcessTree(uint32_t pid) {
  auto it = started_.find(pid);
  if (pid == 0 || it == started_.end()) return;
  Started& root = it->second;
  const DWORD deadline = GetTickCount() + kEndTreeWaitMs;
  auto timeLeft = [deadline] {
    const int32_t left = static_cast<int32_t>(deadline - GetTickCount());
    return left > 0 ? static_cast<DWORD>(left) : 0;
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
    WaitForSingleObject(root.process.get(), timeLeft());
    for (const UniqueHandle& p : ending) WaitForSingleObject(p.get(), timeLeft());
    if (root.job) WaitForEmptyJob(root.job.get(), timeLeft);
    if (ending.empty() || timeLeft() == 0) break;
  }
}

uint32_t WinProcessControl::FindServerProcess(uint32_t parentPid) {
  auto it = started_.find(parentPid);
  const uint64_t parentCreatedAt = it == started_.end() ? 0 : it->second.createdAt;
  std::vector<ProcessEntry> table = SnapshotProcesses(false);
  // Creation times only for the few candidates: each needs the process opened.
  for (ProcessEntry& e : table) {
    if (e.parentPid != parentPid || !IsServerImageName(e.imageName)) continue;
    UniqueHandle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e.pid));
    if (p) e.createdAt = CreationTime(p.get());
  }
  return FindServerProcessIn(table, parentPid, parentCreatedAt);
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
    if (!PumpPending()) {
      // The window is gone: the quit is handed on to the main loop; tell
      // the caller not to go on with a window that no longer exists.
      quitting_ = true;
      return false;
    }
  }
}

}  // namespace korvane
