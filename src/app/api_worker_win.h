// One thread that talks to the game server's API for the windows, so that a
// slow or silent server (the client waits up to 5 s) never freezes them.
// Jobs run one after another; each returns what is to happen next on the
// window's thread, which the worker posts to its own message window.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "server/server_api_access.h"
#include "ui/window_win.h"

namespace korvane {

class ApiWorker : private ui::Window {
 public:
  // What a job does on the window's thread once it is done.
  using Continuation = std::function<void()>;
  // Runs on the worker with a session of its own (the password fallback
  // included; failures are not logged from there: the log is the window
  // thread's).
  using Job = std::function<Continuation(ApiSession& session)>;

  // Clients come from `factory` (the program's one), called on the worker.
  ApiWorker(HINSTANCE instance, ServerApiFactory factory);
  ~ApiWorker() override;  // waits for the job in hand (bounded by the client's 5 s)

  // Queues a job for the running server's API target (read by the caller
  // on the window's thread).
  void Post(const ServerApiTarget& target, Job job);

 private:
  struct Queued {
    ServerApiTarget target;
    Job job;
  };
  void Loop();
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  bool stopping_ = false;
  HINSTANCE instance_;
  ServerApiFactory factory_;
  std::thread thread_;
};

}  // namespace korvane
