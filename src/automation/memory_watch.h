// Restart on memory: the server's private memory, read at each status tick,
// must stay above the limit for a number of ticks in a row, so one busy
// moment does not restart a server.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

constexpr int kDefaultMemoryChecks = 3;

// Gigabytes as the setting gives them (binary: 1 GB = 2^30 bytes, as Task
// Manager counts); 0 or less gives 0, which is "off".
uint64_t GigabytesToBytes(double gigabytes);

class MemoryWatch {
 public:
  // `limitBytes` 0: off. `checksInARow` below 1 counts as 1.
  void Configure(uint64_t limitBytes, int checksInARow);

  // One status tick's reading (nullopt: it could not be read). True when
  // this reading completes the run of checks above the limit; the count then
  // starts again, so a server that stays high is restarted once per run.
  bool Observe(std::optional<uint64_t> privateBytes);
  // A reading taken whether or not the restart is on: the last few are what
  // a crash's cause is told by (memory near the machine's limit).
  void Note(std::optional<uint64_t> privateBytes);
  const std::vector<uint64_t>& RecentReadings() const { return recent_; }
  static constexpr size_t kRecentReadings = 3;
  // A new server process: earlier readings say nothing about it.
  void Reset() {
    streak_ = 0;
    recent_.clear();
  }

  int Streak() const { return streak_; }
  bool Enabled() const { return limitBytes_ > 0; }

 private:
  uint64_t limitBytes_ = 0;
  int checks_ = kDefaultMemoryChecks;
  int streak_ = 0;
  std::vector<uint64_t> recent_;
};

}  // namespace korvane
