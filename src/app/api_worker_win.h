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

  explicit ApiWorker(HINSTANCE instance);
  ~ApiWorker() override;  // waits for the job in hand (bounded by the client's 5 s)

  // Queues a job with the settings and the main window's password as they
  // are now (read by the caller on the window's thread).
  void Post(const ServerApiSettings& settings, const std::string& windowPassword, Job job);

 private:
  struct Queued {
    ServerApiSettings settings;
    std::string windowPassword;
    Job job;
  };
  void Loop();
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> queue_;
  bool stopping_ = false;
  HINSTANCE instance_;
  std::thread thread_;
};

}  // namespace korvane
