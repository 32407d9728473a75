#include "server/graceful_stop.h"

#include <algorithm>
#include <utility>

#include "server/activity_log.h"

namespace korvane {
namespace {

// Announcements sent back to back can reach the players out of order.
constexpr int64_t kAnnouncementGapMs = 1000;
// Points of the countdown, in seconds before the restart.
constexpr int kCountdownMarks[] = {300, 60, 10};

bool Unanswered(const ApiResult& r) {
  return r.code == ErrorCode::kUnreachable || r.code == ErrorCode::kTimeout;
}

}  // namespace

const char kShutdownMessage[] = "服务器正在保存并关闭, 请稍后重新连接";

std::string RestartAnnouncement(int secondsLeft) {
  const std::string when = secondsLeft >= 60 && secondsLeft % 60 == 0
                               ? std::to_string(secondsLeft / 60) + " 分钟"
                               : std::to_string(secondsLeft) + " 秒";
  return "服务器将在 " + when + "后重启, 请尽快下线或前往安全地点";
}

GracefulStop::GracefulStop(StopPlan plan, ApiSession* api, ProcessControl& processes,
                           uint32_t pid, ActivityLog* log,
                           std::function<void(const std::string&)> status)
    : plan_(plan),
      api_(api),
      processes_(processes),
      pid_(pid),
      log_(log),
      status_(std::move(status)) {}

void GracefulStop::Log(const char* kind, const std::string& text) {
  if (log_) log_->Write(kind, text);
}

void GracefulStop::Status(const std::string& text) {
  if (status_) status_(text);
}

bool GracefulStop::Step(int64_t now) {
  // Each pass does at most one request, then re-reads the phase: a step
  // that only moves on (to the save, to the force) continues at once.
  for (int guard = 0; guard < 8 && !done(); ++guard) {
    const Phase before = phase_;
    switch (phase_) {
      case Phase::kStart: Begin(now); break;
      case Phase::kCountdown: Countdown(now); break;
      case Phase::kSave: SaveAndShutdown(now); break;
      case Phase::kWaitExit: WaitForExit(now, Phase::kForce); break;
      case Phase::kCtrlC: SendCtrlC(now); break;
      case Phase::kWaitCtrlC: WaitForExit(now, Phase::kForce); break;
      case Phase::kForce: Force(); break;
      case Phase::kDone: break;
    }
    if (phase_ == before) break;
  }
  return done();
}

void GracefulStop::Begin(int64_t now) {
  if (!processes_.IsTreeAlive(pid_)) {
    phase_ = Phase::kDone;
    return;
  }
  if (!api_ || !api_->usable()) {
    phase_ = Phase::kCtrlC;
    return;
  }
  const int warnSeconds = std::clamp(plan_.warnMinutes, 0, 24 * 60) * 60;
  if (!plan_.automaticRestart || warnSeconds == 0 || skipCountdown_) {
    phase_ = Phase::kSave;
    return;
  }
  std::vector<PlayerInfo> players;
  const ApiResult r = api_->Call("players", [&](ServerApi& a) { return a.Players(players); });
  if (Unanswered(r)) {
    phase_ = Phase::kCtrlC;
    return;
  }
  // Nobody to warn (or the list could not be read): restart at once.
  if (!r.ok() || players.empty()) {
    phase_ = Phase::kSave;
    return;
  }
  shutdownAt_ = now + warnSeconds * 1000LL;
  std::vector<int> marks{warnSeconds};
  for (int m : kCountdownMarks) {
    if (m < warnSeconds) marks.push_back(m);
  }
  for (int m : marks) announcements_.push_back({shutdownAt_ - m * 1000LL, m});
  lastAnnouncedAt_ = now - kAnnouncementGapMs;
  Log(log_kind::kAnnounce, "在线玩家 " + std::to_string(players.size()) + " 人, " +
                               std::to_string(plan_.warnMinutes) + " 分钟后重启");
  phase_ = Phase::kCountdown;
  Countdown(now);
}

void GracefulStop::Countdown(int64_t now) {
  if (skipCountdown_) {
    phase_ = Phase::kSave;
    return;
  }
  if (now - lastAnnouncedAt_ < kAnnouncementGapMs) return;
  // Only the latest due announcement is sent: after a stall (a long modal
  // box elsewhere) the players get the true time left, not a backlog.
  size_t due = announcements_.size();
  while (nextAnnouncement_ < announcements_.size() && announcements_[nextAnnouncement_].at <= now) {
    due = nextAnnouncement_++;
  }
  if (due < announcements_.size()) {
    const int left = static_cast<int>(std::max<int64_t>(1, (shutdownAt_ - now + 999) / 1000));
    const int shown = std::min(announcements_[due].secondsLeft, left);
    const std::string text = RestartAnnouncement(shown);
    api_->Call("announce", [&](ServerApi& a) { return a.Announce(text); });
    lastAnnouncedAt_ = now;
    Status("定时重启: " + text.substr(0, text.find(',')));
    return;
  }
  if (now >= shutdownAt_) phase_ = Phase::kSave;
}

void GracefulStop::SaveAndShutdown(int64_t now) {
  Status("正在保存世界存档并请求服务端关闭…");
  const ApiResult saved = api_->Call("save", [](ServerApi& a) { return a.Save(); });
  if (saved.ok()) Log(log_kind::kSaved, "世界已保存");
  // Unanswered or refused, the shutdown would fare no better. Any other
  // error still tries the shutdown, which saves on the way out.
  if (Unanswered(saved) || saved.code == ErrorCode::kUnauthorized) {
    phase_ = Phase::kCtrlC;
    return;
  }
  const int wait = std::max(0, plan_.shutdownWaitSeconds);
  const ApiResult shut =
      api_->Call("shutdown", [&](ServerApi& a) { return a.Shutdown(wait, kShutdownMessage); });
  if (!shut.ok()) {
    phase_ = Phase::kCtrlC;
    return;
  }
  const int bound = wait + std::max(0, plan_.exitGraceSeconds);
  Log(log_kind::kShutdownSent, "waittime " + std::to_string(wait) + " 秒");
  deadline_ = now + bound * 1000LL;
  Status("已请求服务端保存并关闭, 正在等待其自行退出 (最多 " + std::to_string(bound) + " 秒)");
  phase_ = Phase::kWaitExit;
}

void GracefulStop::SendCtrlC(int64_t now) {
  if (!processes_.SendCtrlC(pid_)) {
    phase_ = Phase::kForce;
    return;
  }
  const int bound = std::max(0, plan_.ctrlCWaitSeconds);
  Log(log_kind::kCtrlC, "已向服务端控制台发送 Ctrl+C");
  deadline_ = now + bound * 1000LL;
  Status("已向服务端控制台发送 Ctrl+C, 正在等待其退出 (最多 " + std::to_string(bound) + " 秒)");
  phase_ = Phase::kWaitCtrlC;
}

void GracefulStop::WaitForExit(int64_t now, Phase onTimeout) {
  if (!processes_.IsTreeAlive(pid_)) {
    Log(log_kind::kExited, "服务端已自行退出");
    phase_ = Phase::kDone;
    return;
  }
  if (hurried_) {
    // The program closes; the server was asked to end and will.
    Log(log_kind::kExited, "面板正在关闭, 服务端将自行退出");
    phase_ = Phase::kDone;
    return;
  }
  if (now >= deadline_) phase_ = onTimeout;
}

void GracefulStop::Force() {
  if (processes_.IsTreeAlive(pid_)) {
    Status("服务端未在时限内退出, 正在强制结束…");
    processes_.EndProcessTree(pid_);
    forced_ = true;
    Log(log_kind::kForcedEnd, "服务端未自行退出, 已强制结束其进程树");
  } else {
    Log(log_kind::kExited, "服务端已自行退出");
  }
  phase_ = Phase::kDone;
}

}  // namespace korvane
