#include "backups/point_worker.h"

#include <chrono>

namespace korvane {

PointWorker::PointWorker(BackupStore& store) : store_(store) {}

PointWorker::~PointWorker() {
  Settle(PointEnd::kCancel);
  if (thread_.joinable()) thread_.join();
}

bool PointWorker::Start(PointKind kind) {
  if (Pending()) return false;
  cancel_.store(false);
  done_.store(false);
  kind_ = kind;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = PointProgress{};
    outcome_ = PointOutcome{};
    outcome_.kind = kind;
  }
  thread_ = std::thread([this, kind] {
    PointRequest request;
    request.kind = kind;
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
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return std::move(outcome_);
}

void PointWorker::Settle(PointEnd how, const std::function<void()>& pump) {
  if (!Pending()) return;
  if (how == PointEnd::kCancel) cancel_.store(true);
  while (!done_.load()) {
    if (pump) pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void SizeScan::Start(std::vector<std::string> newestFirst) {
  scan_.Start([this, names = std::move(newestFirst)](ScanThread<Found>& scan) {
    const uint64_t total = store_.StoreBytesOnDisk();
    scan.Add([&](Found& found) { found.storeBytes = total; });
    for (size_t i = 0; i < names.size() && !scan.Stopping(); ++i) {
      const uint64_t own =
          store_.PointOwnBytes(names[i], i + 1 < names.size() ? names[i + 1] : std::string());
      scan.Add([&](Found& found) { found.rows.emplace_back(i, own); });
    }
    scan.Add([](Found& found) { found.finished = true; });
  });
}

}  // namespace korvane
