// The roster: every account that has played on this server, kept over time
// in PaLWorld_Data\Players\roster.json. It is filled by the players poll
// (who is online at each look) and keyed on the game's userId, which stays
// the same for an account across sessions and name changes. Times are
// seconds since 1970 UTC, passed in by the caller, so the rules run against
// a fake clock in the tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/file_util.h"
#include "server/server_api.h"

namespace korvane {

constexpr char kRosterFile[] = "roster.json";

struct RosterEntry {
  std::string userId;
  std::vector<std::string> names;  // newest first, each once
  std::string platform;            // from the userId's prefix
  int64_t firstSeen = 0;
  int64_t lastSeen = 0;
  int64_t totalSeconds = 0;             // of the sessions already closed
  std::optional<int64_t> sessionStart;  // set while online
  int level = 0;
  bool bannedHere = false;       // banned through this panel
  bool whitelistedHere = false;  // added to the whitelist through this panel
  std::string note;

  bool online() const { return sessionStart.has_value(); }
  // Time online up to `now`, the open session included.
  int64_t TotalAt(int64_t now) const;
  const std::string& name() const;  // the newest name, or "" for none
};

// What one look changed, for the log and for deciding whether to save.
struct RosterChanges {
  std::vector<std::string> opened;  // userIds whose session began
  std::vector<std::string> closed;  // userIds whose session ended
  bool other = false;               // a name, level or new entry
  bool any() const { return !opened.empty() || !closed.empty() || other; }
};

class Roster {
 public:
  // One look at the players online at `now`. A player still loading is
  // not counted yet. A session that is open but whose player is gone ends
  // at `now` (the look that noticed it; the poll period bounds the error).
  RosterChanges Observe(const std::vector<PlayerInfo>& players, int64_t now);
  // The server stopped or the panel closes: every open session ends at `now`.
  RosterChanges CloseAll(int64_t now);
  // A file left by a panel that ended without closing its sessions: each
  // open session ends when its player was last seen.
  void CloseStale();

  RosterEntry* Find(const std::string& userId);
  const RosterEntry* Find(const std::string& userId) const;
  // The entry for `userId`, made when missing (a ban or a whitelist entry
  // of an id never seen here).
  RosterEntry& Ensure(const std::string& userId);

  const std::map<std::string, RosterEntry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }

  // The file's text, and back. FromJson fails (false, `error` set) on text
  // that is not a roster; entries without a userId are skipped.
  std::string ToJson() const;
  static bool FromJson(const std::string& text, Roster* roster, std::string* error);

 private:
  std::map<std::string, RosterEntry> entries_;
};

// Loading the roster file.
struct RosterLoad {
  enum class Outcome { kLoaded, kMissing, kDamaged, kUnreadable };
  Outcome outcome = Outcome::kMissing;
  std::string asidePath;  // kDamaged: where the old file went ("" if it could not move)
  std::string detail;     // why it was damaged or unreadable
};

// Reads `path` into `roster`. A file that is not a roster is moved aside as
// "<path>.damaged-<stamp>" (`stamp`, e.g. "20261216-180501") and the roster
// starts empty; the caller logs the outcome. A file that exists but cannot
// be read is left alone (kUnreadable), so a later save does not replace it.
RosterLoad LoadRosterFile(const std::string& path, const std::string& stamp, Roster* roster);

// Writes the roster by temporary file, flush and replace (with retries).
FileWriteResult SaveRosterFile(const std::string& path, const Roster& roster,
                               const ReplacePolicy& policy = ReplacePolicy());

}  // namespace korvane
