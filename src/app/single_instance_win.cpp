#include "app/single_instance_win.h"

#include <vector>

#include "platform/process_win.h"
#include "watchdog/single_instance.h"

namespace korvane {
namespace {

constexpr wchar_t kMainWindowClass[] = L"KorvaneMainWindow";
// How long the second panel looks for the first one's window: the first
// may have just been started and not have its window yet.
constexpr ULONGLONG kFindWindowMs = 5000;

// A path with its letters in the system's upper case (the file system's
// own folding, which knows every script), as UTF-8.
std::string Folded(const std::string& path) {
  std::wstring wide = Wide(path);
  if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
  return Narrow(wide);
}

std::string FolderOfProcess(DWORD pid) {
  std::string path = ProcessImagePath(pid);
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) path.resize(slash);
  return path;
}

struct Search {
  std::string folderKey;
  HWND found = nullptr;
};

BOOL CALLBACK FindPanelOfFolder(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (lstrcmpW(name, kMainWindowClass) != 0) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == GetCurrentProcessId()) return TRUE;
  if (FoldedFolderKey(Folded(FolderOfProcess(pid))) != search->folderKey) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

UINT BringToFrontMessage() {
  static const UINT message = RegisterWindowMessageW(L"Korvane.Panel.BringToFront");
  return message;
}

bool PanelInstance::Claim(const std::string& runDir) {
  const std::string folded = Folded(runDir);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(InstanceMutexName(folded)).c_str());
  const DWORD error = GetLastError();
  mutex_.reset(mutex);
  // Without a mutex (no rights to make one) the panel runs as before.
  if (!mutex_ || error != ERROR_ALREADY_EXISTS) return true;
  mutex_.reset();
  Search search{FoldedFolderKey(folded)};
  const ULONGLONG deadline = GetTickCount64() + kFindWindowMs;
  while (!search.found && GetTickCount64() < deadline) {
    EnumWindows(FindPanelOfFolder, reinterpret_cast<LPARAM>(&search));
    if (!search.found) Sleep(100);
  }
  if (search.found) {
    DWORD pid = 0;
    GetWindowThreadProcessId(search.found, &pid);
    // This process was just started by the user and may hand the
    // foreground on; the first panel could not take it by itself.
    AllowSetForegroundWindow(pid);
    PostMessageW(search.found, BringToFrontMessage(), 0, 0);
  }
  return false;
}

}  // namespace korvane
