#include <windows.h>

#include "platform/program_run.h"
#include "platform/win_util.h"

namespace korvane {
namespace {

// The output goes to a temporary file rather than a pipe: a pipe must be
// drained while the program runs (SteamCMD prints tens of KiB), and any
// helper process that inherits its write end keeps it from ever ending.
UniqueHandle TemporaryOutputFile() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH || !GetTempFileNameW(dir, L"kvo", 0, name)) return UniqueHandle();
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Deleted when the last handle (ours, after reading) closes.
  return UniqueHandle(CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

std::string ReadFromStart(HANDLE file) {
  constexpr DWORD kMaxBytes = 8 * 1024 * 1024;
  std::string bytes;
  if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return bytes;
  char buffer[65536];
  DWORD read = 0;
  while (bytes.size() < kMaxBytes && ReadFile(file, buffer, sizeof buffer, &read, nullptr) &&
         read > 0) {
    bytes.append(buffer, read);
  }
  return bytes;
}

}  // namespace

ProgramRun RunProgramCaptured(const std::string& program, const std::string& arguments,
                              const std::string& workingDir, int timeoutMs) {
  ProgramRun result;
  UniqueHandle output = TemporaryOutputFile();
  if (!output) return result;
  // A job holds the program and whatever it starts (SteamCMD restarts itself
  // after updating), so a deadline ends all of them.
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (job) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = nullptr;
  si.hStdOutput = output.get();
  si.hStdError = output.get();
  // The program's path quoted: the data directory may hold blanks.
  std::wstring commandLine = L"\"" + Wide(program) + L"\" " + Wide(arguments);
  const std::wstring dir = Wide(workingDir);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &si, &pi)) {
    return result;
  }
  UniqueHandle process(pi.hProcess);
  UniqueHandle thread(pi.hThread);
  if (job) AssignProcessToJobObject(job.get(), process.get());
  ResumeThread(thread.get());
  result.started = true;

  if (WaitForSingleObject(process.get(), static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
    result.timedOut = true;
    if (job) TerminateJobObject(job.get(), 1);
    TerminateProcess(process.get(), 1);
    WaitForSingleObject(process.get(), 5000);
  } else {
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    result.exitCode = static_cast<int>(code);
  }
  result.output = ReadFromStart(output.get());
  return result;
}

}  // namespace korvane
