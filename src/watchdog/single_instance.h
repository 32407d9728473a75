// One panel per folder: the name of the mutex that the first panel started
// in a folder holds, so a second one in the same folder knows to step back.
#pragma once

#include <string>

namespace korvane {

// The folder's full path, with its letters already folded to one case by
// the caller (the system's own upper-casing, which knows every script), is
// reduced further here: '/' and '\' are one separator, a trailing separator
// is dropped and ASCII letters are folded, so "C:\Panel\" and "c:/panel"
// name one folder. The result is an object name in the given namespace that
// holds no backslash after it and stays short for any path length.
enum class MutexScope { kGlobal, kLocal };
std::string InstanceMutexName(const std::string& foldedRunDir,
                              MutexScope scope = MutexScope::kLocal);

// What one try at the folder's mutex found.
enum class MutexAttempt {
  kCreated,   // made now: this process holds it
  kExisted,   // there already
  kDenied,    // access denied
  kNotFound,  // (opening only) no object of that name
  kFailed,    // any other failure
};

// The system's named mutexes (the Windows one keeps what it created).
class InstanceMutexes {
 public:
  virtual ~InstanceMutexes() = default;
  // Makes the mutex, with rights that let a panel of any user, session or
  // elevation open it, or opens the one that exists.
  virtual MutexAttempt Create(const std::string& name) = 0;
  // Only opens an existing one.
  virtual MutexAttempt Open(const std::string& name) = 0;
};

enum class InstanceClaim {
  kFirst,         // this panel holds the folder
  kAnotherPanel,  // another panel holds it: hand over and end
  kUnguarded,     // no mutex could be made at all: run as before
};

// The folder's mutex, first in the namespace every Windows session sees,
// so a panel of another session (or of a Remote Desktop) counts too. Access
// denied on a name that can be opened no better is another panel's (one
// running elevated made it, or an older one without our rights); on a name
// that does not exist it means this process may not make Global objects,
// and the session's own namespace is used instead.
InstanceClaim ClaimFolder(InstanceMutexes& mutexes, const std::string& foldedRunDir);

// Said by a second panel that cannot find the first one's window.
constexpr char kAnotherPanelElsewhereText[] =
    " 这个文件夹的 Korvane 已在运行 (可能在另一位 Windows 用户的会话中, 或远程桌面里)。"
    "同一文件夹只能运行一个 Korvane, 请到那里使用它。 ";
constexpr char kAnotherPanelElsewhereCaption[] = " Info";

// The same reduction of a folder path, for comparing the folder of another
// running panel with ours.
std::string FoldedFolderKey(const std::string& foldedPath);

}  // namespace korvane
