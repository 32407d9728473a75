// Reading what an update run of SteamCMD printed and how it ended: whether
// the update took, whether trying again is worth it, and whether the build
// installed afterwards is Steam's.
//
// SteamCMD reports a failed update with a line such as
//   Error! App '2394010' state is 0x6 after update job.
// and exit code 8. The state 0x6 comes from an app manifest stuck half way
// through an earlier update; removing steamapps\appmanifest_2394010.acf and
// running the update again lets SteamCMD start afresh.
#pragma once

#include <optional>
#include <string>

#include "platform/shell.h"

namespace korvane {

// Removals of the app manifest and runs again after a failed update: one
// validating run afresh; all of them together within Update_Timeout_Minutes.
constexpr int kSteamCmdRetries = 1;

struct SteamCmdVerdict {
  enum class Kind {
    kSucceeded,
    kFailed,      // worth another run: an error line or a non-zero exit
    kTimedOut,    // ended at the bound: another run would wait as long again
    kClosing,     // the program is closing
    kNotStarted,  // the script did not start at all
  };
  Kind kind = Kind::kSucceeded;
  // What told: SteamCMD's error line, or the exit code, for the log.
  std::string reason;
};

// SteamCMD's success line ("Success! App '…' fully installed." or "…
// already up to date.") outweighs a non-zero exit (a script's exit code is
// not always SteamCMD's); an error line ("Error!" in any letter case, or
// "state is 0x…") outweighs everything.
SteamCmdVerdict JudgeSteamCmdRun(const WaitedRun& run, const std::string& output);

// Whether a run with this verdict is tried again after `retriesDone` retries.
bool ShouldRetrySteamCmd(const SteamCmdVerdict& verdict, int retriesDone);

// The last line of `output` that is printable ASCII and not blank (SteamCMD's
// progress lines; the script's own GBK lines are passed over), trimmed.
std::string LastSteamCmdLine(const std::string& output);

// The installed build after an update against Steam's, when known.
struct BuildAfterUpdate {
  enum class Kind { kCurrent, kBehind, kInstalledUnknown, kSteamUnknown };
  Kind kind = Kind::kSteamUnknown;
  std::string text;  // for the log and the status line; empty when current or Steam's unknown
};
// Behind: the installed build id is lower than Steam's (build ids only grow,
// so a Steam build learnt a while ago and lower than the installed one is no
// reason for alarm). Unknown installed build with Steam's known: said too.
BuildAfterUpdate CompareBuildAfterUpdate(const std::optional<std::string>& installed,
                                         const std::optional<std::string>& steam);

}  // namespace korvane
