// The hang watchdog: a server whose process lives on while its API has
// stopped answering is hung, and crash restart would never notice it. The
// API is looked at every few seconds; after it has answered once, a number
// of failed looks in a row means the server is ended and started again.
#pragma once

#include <cstdint>
#include <string>

#include "common/helpers.h"

namespace korvane {

constexpr int kDefaultHangChecks = 6;
constexpr int kDefaultHangCheckSeconds = 10;
// Hang_Checks: failed looks in a row, 2-100; the default when no number.
int ParseHangChecks(const std::string& text);
// Hang_Check_Seconds: seconds between two looks, 1-600.
int ParseHangCheckSeconds(const std::string& text);

class HangWatch {
 public:
  explicit HangWatch(int checks) : checks_(checks < 1 ? 1 : checks) {}

  // One look. `watching` is false while no server runs, the API is off, or
  // a start, a stop, a restart's countdown or an update is under way: then
  // nothing counts, and a new server must answer once before its silence
  // does. `server` names the server looked at (a new one starts afresh).
  // True when this look finds the server hung; the watch then starts afresh.
  bool OnLook(bool watching, uint32_t server, bool answered, const LocalTime& now);
  // The log's text for a hung server.
  std::string HungText() const;
  int failures() const { return failures_; }

 private:
  void Reset();

  int checks_;
  uint32_t server_ = 0;
  bool answeredOnce_ = false;
  LocalTime lastGood_{};
  int failures_ = 0;
  // What HungText reports (kept past the reset).
  LocalTime hungLastGood_{};
  int hungFailures_ = 0;
};

}  // namespace korvane
