/*
 * Counts unanswered looks in a row at one server and reports a hang when the limit is reached. A
 * change of server or a pause in watching clears the count, and silence counts only after a first
 * answer.
 */
#include "watchdog/hang_watch.h"

namespace korvane {
namespace {

int ParseBounded(const std::string& text, int fallback, int lo, int hi) {
  // Text without a digit gets the fallback, while "0" is a number and is raised to `lo`.
  if (text.find_first_of("0123456789") == std::string::npos) return fallback;
  const int64_t value = TextToNumber(text);
  // The range is checked in 64 bits, before narrowing to int.
  if (value < lo) return lo;
  return value > hi ? hi : static_cast<int>(value);
}

}  // namespace

int ParseHangChecks(const std::string& text) {
  return ParseBounded(text, kDefaultHangChecks, 2, 100);
}

int ParseHangCheckSeconds(const std::string& text) {
  return ParseBounded(text, kDefaultHangCheckSeconds, 1, 600);
}

void HangWatch::Reset() {
  server_ = 0;
  answeredOnce_ = false;
  failures_ = 0;
}

bool HangWatch::OnLook(bool watching, uint32_t server, bool answered, const LocalTime& now) {
  if (!watching || server == 0) {
    Reset();
    return false;
  }
  if (server != server_) {
    Reset();
    server_ = server;
  }
  if (answered) {
    answeredOnce_ = true;
    lastGood_ = now;
    failures_ = 0;
    return false;
  }
  // A server still loading its world does not answer yet: that is no hang.
  if (!answeredOnce_) return false;
  if (++failures_ < checks_) return false;
  // Copied before Reset, which zeroes failures_; HungText reads these copies afterwards.
  hungLastGood_ = lastGood_;
  hungFailures_ = failures_;
  Reset();
  return true;
}

std::string HangWatch::HungText() const {
  return "服务端无响应: 进程仍在, 但 API 连续 " + std::to_string(hungFailures_) +
         " 次未答复 (最后一次答复于 " + FormatDisplayTime(hungLastGood_) + "), 强制结束";
}

}  // namespace korvane
