/*
 * Derives a stale limit from the settings text and judges the save's age on repeated looks. A
 * non-zero askedAt_ marks a pending save request, and warnedFor_ keeps the write time already
 * reported. A new write time starts the cycle afresh.
 */
#include "watchdog/save_watch.h"

#include <cstdlib>
#include <vector>

#include "common/text.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

double AutoSaveSpanSeconds(const std::string& worldSettingsText) {
  double span = 30.0;
  std::vector<OptionElement> elements;
  if (!ReadOptionSettings(worldSettingsText, &elements)) return span;
  for (const OptionElement& e : elements) {
    if (!EqualsIgnoringAsciiCase(TrimWhiteSpace(e.key), "AutoSaveSpan")) continue;
    const std::string value = TrimWhiteSpace(e.value);
    char* end = nullptr;
    const double parsed = value.empty() ? 0.0 : std::strtod(value.c_str(), &end);
    // Trailing text, as in 30s, leaves the earlier span.
    if (end && *end == '\0' && parsed > 0) span = parsed;
  }
  return span;
}

int64_t StaleSaveLimitSeconds(double autoSaveSpan) {
  const int64_t limit = static_cast<int64_t>(autoSaveSpan * 3);
  // 30 gives 90, raised to 600; 300 gives 900.
  return limit < 600 ? 600 : limit;
}

SaveWatch::Action SaveWatch::OnLook(bool watching, bool playersOnline, int64_t now,
                                    int64_t writtenAt, int64_t limitSeconds) {
  if (!watching || !playersOnline || writtenAt == 0) {
    // Drops a pending request; warnedFor_ stays, so an unchanged file is not reported again.
    askedAt_ = 0;
    return Action::kNone;
  }
  if (askedAt_ != 0) {
    if (writtenAt != writtenWhenAsked_) {
      askedAt_ = 0;  // saved after all
      return Action::kNone;
    }
    // Asked at 1000 with the default wait, 1059 still waits and 1060 reports.
    if (now - askedAt_ < saveWaitSeconds_) return Action::kNone;
    askedAt_ = 0;
    warnedFor_ = writtenAt;
    return Action::kStale;
  }
  // Told once for a file that stays as it is.
  if (writtenAt == warnedFor_) return Action::kNone;
  if (now - writtenAt <= limitSeconds) return Action::kNone;
  askedAt_ = now;
  writtenWhenAsked_ = writtenAt;
  return Action::kAskSave;
}

}  // namespace korvane
