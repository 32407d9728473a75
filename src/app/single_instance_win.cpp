#include "app/single_instance_win.h"

#include <sddl.h>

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

// Everyone may wait on the mutex and query it (so a plain panel can open
// the one an elevated panel made, whose default rights admit only
// administrators); SYSTEM and administrators hold every right. The low
// integrity label lets a panel of any integrity level open it too.
constexpr wchar_t kMutexRights[] =
    L"D:(A;;0x001F0001;;;SY)(A;;0x001F0001;;;BA)(A;;0x00100001;;;WD)S:(ML;;NW;;;LW)";

class WinInstanceMutexes : public InstanceMutexes {
 public:
  explicit WinInstanceMutexes(UniqueHandle& held) : held_(held) {
    // Without the descriptor (a system that cannot read it) the object
    // gets the default rights: the panel still works within its own user.
    ConvertStringSecurityDescriptorToSecurityDescriptorW(kMutexRights, SDDL_REVISION_1,
                                                         &descriptor_, nullptr);
  }
  ~WinInstanceMutexes() override {
    if (descriptor_) LocalFree(descriptor_);
  }
  WinInstanceMutexes(const WinInstanceMutexes&) = delete;
  WinInstanceMutexes& operator=(const WinInstanceMutexes&) = delete;

  MutexAttempt Create(const std::string& name) override {
    SECURITY_ATTRIBUTES sa{sizeof sa, descriptor_, FALSE};
    // Asking for no more than SYNCHRONIZE, which everyone is granted, opens
    // an existing mutex where CreateMutexW (all access) would be refused.
    HANDLE mutex = CreateMutexExW(descriptor_ ? &sa : nullptr, Wide(name).c_str(), 0, SYNCHRONIZE);
    const DWORD error = GetLastError();
    if (!mutex) return error == ERROR_ACCESS_DENIED ? MutexAttempt::kDenied : MutexAttempt::kFailed;
    if (error == ERROR_ALREADY_EXISTS) {
      CloseHandle(mutex);
      return MutexAttempt::kExisted;
    }
    held_.reset(mutex);
    return MutexAttempt::kCreated;
  }

  MutexAttempt Open(const std::string& name) override {
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, Wide(name).c_str());
    const DWORD error = GetLastError();
    if (mutex) {
      CloseHandle(mutex);
      return MutexAttempt::kExisted;
    }
    if (error == ERROR_FILE_NOT_FOUND) return MutexAttempt::kNotFound;
    return error == ERROR_ACCESS_DENIED ? MutexAttempt::kDenied : MutexAttempt::kFailed;
  }

 private:
  UniqueHandle& held_;
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

}  // namespace

UINT BringToFrontMessage() {
  static const UINT message = RegisterWindowMessageW(L"Korvane.Panel.BringToFront");
  return message;
}

bool PanelInstance::Claim(const std::string& runDir) {
  const std::string folded = Folded(runDir);
  WinInstanceMutexes mutexes(mutex_);
  // Without a mutex (no rights to make one) the panel runs as before.
  if (ClaimFolder(mutexes, folded) != InstanceClaim::kAnotherPanel) return true;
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
  } else {
    // The other panel runs where no window of it can be seen from here
    // (another Windows user's session, a Remote Desktop): ending without a
    // word would look like a start that failed.
    MessageBoxW(nullptr, Wide(kAnotherPanelElsewhereText).c_str(),
                Wide(kAnotherPanelElsewhereCaption).c_str(), MB_ICONINFORMATION | MB_TASKMODAL);
  }
  return false;
}

}  // namespace korvane
