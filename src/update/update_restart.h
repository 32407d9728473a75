// When the server is restarted for an update found while it runs. A build
// that will not install (SteamCMD failing, a branch installed by hand, a full
// disk) must not restart the server at every check: one update restart per
// Steam build id; after it has failed, the panel waits for a newer build or
// for a person (who starts the server or updates it).
#pragma once

#include <optional>
#include <string>

namespace korvane {

class UpdateRestartPolicy {
 public:
  // The periodic check's answer: true when the server should be restarted
  // for `steamBuild` (installed is behind and no restart was made for this
  // build yet). The caller then calls RestartBegan.
  bool ShouldRestart(const std::string& steamBuild, const std::string& installed) const;
  void RestartBegan(const std::string& steamBuild);
  // The restart could not begin: nothing was tried for the build.
  void RestartNotBegun() {
    tried_.reset();
    awaiting_ = false;
  }

  enum class Outcome { kNone, kInstalled, kFailed };
  // After the update restart, once the new server runs: what the installed
  // build says of it (kNone when no update restart is awaiting its outcome).
  Outcome Confirm(const std::optional<std::string>& installed);

  // A person acted (a user's start, the manual update): the build may be
  // tried again.
  void PersonActed() { tried_.reset(); }

  // The build an update restart was made for, if any.
  const std::optional<std::string>& tried() const { return tried_; }

 private:
  std::optional<std::string> tried_;
  bool awaiting_ = false;
};

}  // namespace korvane
