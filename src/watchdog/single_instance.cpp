#include "watchdog/single_instance.h"

#include <cstdint>
#include <cstdio>

#include "common/text.h"

namespace korvane {

std::string FoldedFolderKey(const std::string& foldedPath) {
  std::string key;
  key.reserve(foldedPath.size());
  for (char c : foldedPath) key += c == '/' ? '\\' : LowerAscii(c);
  while (key.size() > 1 && key.back() == '\\') key.pop_back();
  return key;
}

std::string InstanceMutexName(const std::string& foldedRunDir, MutexScope scope) {
  // FNV-1a, 64 bits: the path itself may be longer than an object name may
  // be, and may hold backslashes, which a name may not.
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : FoldedFolderKey(foldedRunDir)) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(scope == MutexScope::kGlobal ? "Global" : "Local") + "\\Korvane.Panel." + hex;
}

InstanceClaim ClaimFolder(InstanceMutexes& mutexes, const std::string& foldedRunDir) {
  for (MutexScope scope : {MutexScope::kGlobal, MutexScope::kLocal}) {
    const std::string name = InstanceMutexName(foldedRunDir, scope);
    switch (mutexes.Create(name)) {
      case MutexAttempt::kCreated: return InstanceClaim::kFirst;
      case MutexAttempt::kExisted: return InstanceClaim::kAnotherPanel;
      case MutexAttempt::kDenied:
        switch (mutexes.Open(name)) {
          case MutexAttempt::kExisted:
          case MutexAttempt::kDenied: return InstanceClaim::kAnotherPanel;
          default: break;  // nothing there: making it was refused
        }
        break;
      default: break;
    }
  }
  return InstanceClaim::kUnguarded;
}

}  // namespace korvane
