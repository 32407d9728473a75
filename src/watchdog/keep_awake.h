// Keeping the PC awake while the server runs (Keep_Awake, on by default):
// a home PC that goes to sleep drops every player. The system's "keep the
// system running" request is held while a server runs and the setting is
// on, and let go otherwise; the screen may still turn off.
#pragma once

#include <functional>

namespace korvane {

class KeepAwake {
 public:
  // `request(true)` asks the system to stay awake, `request(false)` lets go.
  explicit KeepAwake(std::function<void(bool)> request) : request_(std::move(request)) {}
  ~KeepAwake() { Update(false, false); }
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;

  // After anything that may start or stop the server; asks the system only
  // when what is wanted changes.
  void Update(bool serverRunning, bool enabled) {
    const bool want = serverRunning && enabled;
    if (want == held_) return;
    held_ = want;
    if (request_) request_(want);
  }
  bool held() const { return held_; }

 private:
  std::function<void(bool)> request_;
  bool held_ = false;
};

}  // namespace korvane
