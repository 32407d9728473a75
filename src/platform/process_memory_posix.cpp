// The native build's counterpart, so the unit tests and tools run the same
// code path: Linux has no commit charge per process, and the nearest figure is
// the anonymous memory a process holds in RAM plus what of it is swapped out.
#include <fstream>
#include <string>

#include "platform/process_memory.h"

namespace korvane {

std::optional<uint64_t> ProcessPrivateBytes(uint32_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  uint64_t kib = 0;
  bool found = false;
  std::string line;
  while (std::getline(status, line)) {
    for (const char* field : {"RssAnon:", "VmSwap:"}) {
      const std::string name(field);
      if (line.compare(0, name.size(), name) == 0) {
        kib += std::stoull(line.substr(name.size()));
        found = true;
      }
    }
  }
  if (!found) return std::nullopt;
  return kib * 1024;
}

}  // namespace korvane
