/*
 * Allows one update restart per Steam build by remembering the build tried, and judges the outcome
 * once per restart.
 */
#include "update/update_restart.h"

namespace korvane {

bool UpdateRestartPolicy::ShouldRestart(const std::string& steamBuild,
                                        const std::string& installed) const {
  return installed != steamBuild && tried_ != steamBuild;
}

void UpdateRestartPolicy::RestartBegan(const std::string& steamBuild) {
  tried_ = steamBuild;
  awaiting_ = true;
}

UpdateRestartPolicy::Outcome UpdateRestartPolicy::Confirm(
    const std::optional<std::string>& installed) {
  if (!awaiting_) return Outcome::kNone;
  awaiting_ = false;
  // Testing `installed` first matters: PersonActed may have emptied tried_, and two empty
  // optionals compare equal.
  return installed && installed == tried_ ? Outcome::kInstalled : Outcome::kFailed;
}

}  // namespace korvane
