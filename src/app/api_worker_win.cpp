#include "app/api_worker_win.h"

#include <memory>
#include <utility>

namespace korvane {
namespace {

constexpr UINT kMsgJobDone = WM_APP + 40;

constexpr ui::Frame kFrame{L"KorvaneApiWorker", "", WS_OVERLAPPED, {0, 0, 0, 0}};

}  // namespace

// The window and the thread come with the first job: most panels are opened
// without a server running, and each costs start-up time and memory.
ApiWorker::ApiWorker(HINSTANCE instance, ServerApiFactory factory)
    : instance_(instance), factory_(std::move(factory)) {}

ApiWorker::~ApiWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Continuations posted but not yet run are dropped with the window; free them.
  MSG msg;
  while (handle() && PeekMessageW(&msg, handle(), kMsgJobDone, kMsgJobDone, PM_REMOVE)) {
    delete reinterpret_cast<Continuation*>(msg.lParam);
  }
}

void ApiWorker::Post(const ServerApiTarget& target, Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({target, std::move(job)});
  }
  // Only the window's thread posts, so it alone starts the worker.
  if (!thread_.joinable()) {
    // A message-only window: it receives the finished jobs and is never shown.
    if (!handle()) CreateFrame(instance_, HWND_MESSAGE, kFrame);
    thread_ = std::thread([this] { Loop(); });
  }
  wake_.notify_one();
}

void ApiWorker::Loop() {
  for (;;) {
    Queued next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    ApiSession session(factory_, next.target, nullptr);
    Continuation then = next.job(session);
    if (!then) continue;
    auto* posted = new Continuation(std::move(then));
    if (!PostMessageW(handle(), kMsgJobDone, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
  }
}

bool ApiWorker::OnMessage(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  if (message != kMsgJobDone) return false;
  std::unique_ptr<Continuation> then(reinterpret_cast<Continuation*>(lParam));
  (*then)();
  *result = 0;
  return true;
}

}  // namespace korvane
