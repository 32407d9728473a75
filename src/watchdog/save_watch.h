// The save watchdog: a world that silently stops being saved is noticed
// while players are online. When Level.sav has not been rewritten for
// longer than the limit, the server is asked to save; when the file still
// does not change within a minute, the host is told (and, when asked to,
// the server is restarted gracefully).
#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// AutoSaveSpan (seconds) of the world-settings file's text; 30, the game's
// default, when it is missing or not a number.
double AutoSaveSpanSeconds(const std::string& worldSettingsText);
// How long Level.sav may stay unwritten: 3 × AutoSaveSpan, at least ten minutes.
int64_t StaleSaveLimitSeconds(double autoSaveSpan);

class SaveWatch {
 public:
  static constexpr int64_t kSaveWaitSeconds = 60;
  enum class Action { kNone, kAskSave, kStale };

  // One look. `watching`: a server runs with its API on and no start, stop
  // or countdown under way. `writtenAt`: Level.sav's write time in seconds
  // of the same clock as `now` (0 when there is none). kStale is reported
  // once for a file that stays unchanged.
  Action OnLook(bool watching, bool playersOnline, int64_t now, int64_t writtenAt,
                int64_t limitSeconds);
  // How long a save request is given to change the file (kSaveWaitSeconds).
  void SetSaveWaitSeconds(int64_t seconds) { saveWaitSeconds_ = seconds; }

 private:
  int64_t saveWaitSeconds_ = kSaveWaitSeconds;
  int64_t askedAt_ = 0;
  int64_t writtenWhenAsked_ = 0;
  int64_t warnedFor_ = -1;
};

}  // namespace korvane
