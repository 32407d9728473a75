#include <windows.h>
#include <psapi.h>

#include "platform/process_memory.h"
#include "platform/win_util.h"

namespace korvane {

std::optional<uint64_t> ProcessPrivateBytes(uint32_t pid) {
  // The limited right is enough for the memory counters and is granted for
  // a process of the same user even when it runs elevated.
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::nullopt;
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  // With _WIN32_WINNT at Windows 10, psapi.h maps this name to kernel32's
  // K32GetProcessMemoryInfo, so no psapi.dll import is needed.
  if (!GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters)) {
    return std::nullopt;
  }
  if (counters.PrivateUsage != 0) return static_cast<uint64_t>(counters.PrivateUsage);
  // Windows always fills PrivateUsage (the commit charge) for a live process.
  // Wine 8 leaves it 0 (it has no commit charge per process); its working set
  // is the nearest figure it has, so the memory restart can be tried there.
  return static_cast<uint64_t>(counters.WorkingSetSize);
}

}  // namespace korvane
