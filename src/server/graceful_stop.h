// Ending the server without losing the world: ask it to save and shut down
// through its API (with a countdown for the players before an automatic
// restart), else Ctrl+C to its console, and only when it still runs after
// a bound, end its process tree by force.
//
// A state machine driven by the caller with the time: nothing here sleeps,
// so a five-minute countdown runs from the window's timer while the window
// stays fully usable, and the tests drive it with a fake clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "server/server_api_access.h"

namespace korvane {

class ActivityLog;

// What the stop is for; an automatic restart warns the players first.
struct StopPlan {
  bool automaticRestart = false;
  int warnMinutes = 5;           // Restart_Warn_Minutes; 0: no countdown
  int shutdownWaitSeconds = 10;  // the waittime given to the server
  int exitGraceSeconds = 60;     // beyond the waittime, for the save on the way out
  int ctrlCWaitSeconds = 30;     // after Ctrl+C
};

// The announcement for `secondsLeft` before the restart, e.g. "服务器将在 5
// 分钟后重启, 请尽快下线或前往安全地点".
std::string RestartAnnouncement(int secondsLeft);
// The message given with the shutdown request.
extern const char kShutdownMessage[];

class GracefulStop {
 public:
  enum class Phase { kStart, kCountdown, kSave, kWaitExit, kCtrlC, kWaitCtrlC, kForce, kDone };

  // `api` may be null or unusable (RESTAPIEnabled off): then Ctrl+C first.
  // `status` receives a line for the status label at each new step.
  GracefulStop(StopPlan plan, ApiSession* api, ProcessControl& processes, uint32_t pid,
               ActivityLog* log, std::function<void(const std::string&)> status);

  // Does what is due at `nowMs` (a monotonic clock); true once the server
  // is gone (or left to end by itself as the program closes).
  bool Step(int64_t nowMs);
  // The players' countdown is dropped: someone needs the server down now
  // (an update or restore taking over a pending restart).
  void SkipCountdown() { skipCountdown_ = true; }
  // The program is closing and can wait no more: requests still due are
  // sent, nothing is waited for, and a server that was asked to end is
  // left to end by itself.
  void Hurry() { hurried_ = skipCountdown_ = true; }

  Phase phase() const { return phase_; }
  bool forced() const { return forced_; }
  bool done() const { return phase_ == Phase::kDone; }

 private:
  struct Announcement {
    int64_t at;
    int secondsLeft;
  };
  void Begin(int64_t now);
  void Countdown(int64_t now);
  void SaveAndShutdown(int64_t now);
  void SendCtrlC(int64_t now);
  void WaitForExit(int64_t now, Phase onTimeout);
  void Force();
  void Log(const char* kind, const std::string& text);
  void Status(const std::string& text);

  StopPlan plan_;
  ApiSession* api_;
  ProcessControl& processes_;
  uint32_t pid_;
  ActivityLog* log_;
  std::function<void(const std::string&)> status_;
  Phase phase_ = Phase::kStart;
  std::vector<Announcement> announcements_;
  size_t nextAnnouncement_ = 0;
  int64_t shutdownAt_ = 0;
  int64_t lastAnnouncedAt_ = 0;
  int64_t deadline_ = 0;
  bool skipCountdown_ = false;
  bool hurried_ = false;
  bool forced_ = false;
};

}  // namespace korvane
