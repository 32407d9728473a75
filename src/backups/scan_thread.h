// Work for a window done on a thread of its own, whose findings the window
// takes on its timer: the backup manager's scans of the points' times and
// sizes. A new start stops the earlier run first, and nothing that run
// found is taken afterwards.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace korvane {

// `Found` is what has come in since the last Take; it has a `finished`
// flag that stays set once the run has said it is done.
template <typename Found>
class ScanThread {
 public:
  ScanThread() = default;
  ~ScanThread() { Stop(); }
  ScanThread(const ScanThread&) = delete;
  ScanThread& operator=(const ScanThread&) = delete;

  // Runs `work` on the thread. It looks at Stopping() between its steps
  // and hands over what it found through Add.
  void Start(std::function<void(ScanThread&)> work) {
    Stop();
    stop_.store(false);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      found_ = Found{};
    }
    thread_ = std::thread([this, work = std::move(work)] { work(*this); });
  }
  // Asks the run to stop between two steps and waits for it.
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  bool Stopping() const { return stop_.load(); }
  // Changes what has been found, under the lock the window takes it with.
  template <typename Change>
  void Add(Change&& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(found_);
  }
  Found Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    Found taken = std::move(found_);
    found_ = Found{};
    found_.finished = taken.finished;
    return taken;
  }

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  Found found_;
};

}  // namespace korvane
