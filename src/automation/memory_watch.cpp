#include "automation/memory_watch.h"

#include <cmath>

namespace korvane {

uint64_t GigabytesToBytes(double gigabytes) {
  if (!(gigabytes > 0)) return 0;  // also NaN
  // Beyond any machine's memory; keeps the product inside uint64_t.
  if (gigabytes > 1024.0 * 1024.0) gigabytes = 1024.0 * 1024.0;
  return static_cast<uint64_t>(std::llround(gigabytes * 1024.0 * 1024.0 * 1024.0));
}

void MemoryWatch::Configure(uint64_t limitBytes, int checksInARow) {
  const int checks = checksInARow < 1 ? 1 : checksInARow;
  // A changed rule starts counting afresh.
  if (limitBytes != limitBytes_ || checks != checks_) streak_ = 0;
  limitBytes_ = limitBytes;
  checks_ = checks;
}

void MemoryWatch::Note(std::optional<uint64_t> privateBytes) {
  if (!privateBytes) return;
  recent_.push_back(*privateBytes);
  if (recent_.size() > kRecentReadings) recent_.erase(recent_.begin());
}

bool MemoryWatch::Observe(std::optional<uint64_t> privateBytes) {
  // A reading that failed breaks the run: only readings we have may restart
  // a server.
  if (limitBytes_ == 0 || !privateBytes || *privateBytes <= limitBytes_) {
    streak_ = 0;
    return false;
  }
  if (++streak_ < checks_) return false;
  streak_ = 0;
  return true;
}

}  // namespace korvane
