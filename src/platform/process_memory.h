// How much memory a process holds for itself.
#pragma once

#include <cstdint>
#include <optional>

namespace korvane {

// The private bytes of process `pid` (what Task Manager shows as "commit
// size": memory no other process shares); nullopt when the process is gone
// or may not be asked.
std::optional<uint64_t> ProcessPrivateBytes(uint32_t pid);

}  // namespace korvane
