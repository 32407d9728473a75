// The store's one-operation-at-a-time guard, shared by the files that
// implement BackupStore's operations.
#pragma once

#include <atomic>

#include "backups/backup_store.h"

namespace korvane {

class BackupStore::Guard {
 public:
  explicit Guard(std::atomic<bool>& busy) : busy_(busy) {
    bool expected = false;
    owns_ = busy_.compare_exchange_strong(expected, true);
  }
  ~Guard() {
    if (owns_) busy_.store(false);
  }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  bool owns() const { return owns_; }

 private:
  std::atomic<bool>& busy_;
  bool owns_ = false;
};

}  // namespace korvane
