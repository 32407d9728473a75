/*
 * Runs one backup or restore at a time on a background thread and lets the owner poll it. The
 * worker thread writes progress and outcome under the mutex, then raises the done flag. The owner
 * sees that flag, joins the thread and moves the outcome out, which frees the slot for the next
 * run. Size scans go through a separate scan thread that hands over partial results as they
 * arrive.
 */
#include "backups/point_worker.h"

#include <chrono>

namespace korvane {

PointWorker::PointWorker(BackupStore& store) : store_(store) {}

PointWorker::~PointWorker() {
  Settle(PointEnd::kCancel);
  if (thread_.joinable()) thread_.join();
}

bool PointWorker::Start(PointKind kind, const std::string& serverRun) {
  // A finished run still counts as pending until TakeOutcome joins it; assigning over a joinable
  // std::thread would terminate the program.
  if (Pending() || reserved_) return false;
  restoring_ = false;
  // Both flags are cleared before the thread exists, or a leftover cancel or done from the last
  // run would apply to this one.
  cancel_.store(false);
  done_.store(false);
  kind_ = kind;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = PointProgress{};
    outcome_ = PointOutcome{};
    outcome_.kind = kind;
  }
  thread_ = std::thread([this, kind, serverRun] {
    PointRequest request;
    request.kind = kind;
    request.serverRun = serverRun;
    request.cancel = &cancel_;
    request.progress = [this](const PointProgress& p) {
      std::lock_guard<std::mutex> lock(mutex_);
      progress_ = p;
    };
    PointReport report;
    const CreateResult result = store_.CreateBackupPoint(request, &report);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      outcome_.result = result;
      outcome_.report = std::move(report);
    }
    // Set last, so whoever reads true finds the outcome complete.
    done_.store(true);
  });
  return true;
}

bool PointWorker::StartRestore(const std::string& point, const std::string& pointTime,
                               bool withWorldSettings, bool withModSettings) {
  if (Pending()) return false;
  cancel_.store(false);
  done_.store(false);
  restoring_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = PointProgress{};
    progress_.restoring = true;
    outcome_ = PointOutcome{};
    outcome_.restore = true;
    outcome_.point = point;
    outcome_.pointTime = pointTime;
  }
  thread_ = std::thread([this, point, withWorldSettings, withModSettings] {
    RestoreRequest request;
    request.withWorldSettings = withWorldSettings;
    request.withModSettings = withModSettings;
    request.cancel = &cancel_;
    request.progress = [this](const PointProgress& p) {
      std::lock_guard<std::mutex> lock(mutex_);
      progress_ = p;
    };
    RestoreReport report;
    const RestoreResult result = store_.RestoreBackupPoint(point, request, &report);
    // Unpinned whatever the result, and before done is raised. When StartRestore returns false,
    // the pin is still the caller's.
    store_.Unpin(point);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      outcome_.restoreResult = result;
      outcome_.restoreReport = std::move(report);
    }
    done_.store(true);
  });
  return true;
}

PointProgress PointWorker::Progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

std::optional<PointOutcome> PointWorker::TakeOutcome() {
  if (!Pending() || !done_.load()) return std::nullopt;
  // Joining makes Pending false, so a second call returns nothing.
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return std::move(outcome_);
}

bool PointWorker::Settle(PointEnd how, const std::function<void()>& pump, int boundMs) {
  if (!Pending()) return true;
  if (how == PointEnd::kCancel) cancel_.store(true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!done_.load()) {
    // With a bound of 0 this never gives up. After a false return the thread is still running and
    // a requested cancel stays set.
    if (boundMs > 0 && std::chrono::steady_clock::now() >= until) return false;
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void PointWorker::Abandon() {
  // Detaching makes Pending false, so the destructor no longer waits. A finished thread stays
  // joinable.
  if (thread_.joinable() && !done_.load()) thread_.detach();
}

void SizeScan::Start(std::vector<std::string> newestFirst) {
  scan_.Start([this, names = std::move(newestFirst)](ScanThread<Found>& scan) {
    const uint64_t total = store_.StoreBytesOnDisk();
    scan.Add([&](Found& found) { found.storeBytes = total; });
    for (size_t i = 0; i < names.size() && !scan.Stopping(); ++i) {
      // Each point is measured against the next older one: with three names, row 0 is paired with
      // names[1], and row 2 gets an empty name.
      const uint64_t own =
          store_.PointOwnBytes(names[i], i + 1 < names.size() ? names[i + 1] : std::string());
      scan.Add([&](Found& found) { found.rows.emplace_back(i, own); });
    }
    // Also reached after a stop, so finished does not mean every row has a size.
    scan.Add([](Found& found) { found.finished = true; });
  });
}

}  // namespace korvane
