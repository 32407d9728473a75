// The roster as the panel keeps it while it runs: loaded at start, fed by
// every look at the players, closed when the server stops or the panel
// closes, saved when something changed (and every few minutes while
// players are online, so a panel that dies loses little time); the
// whitelist's kicks and the game's ban list beside it. Portable: the caller
// passes "now" (seconds since 1970 UTC) and gets back what to log and whom
// to kick.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "players/roster.h"
#include "players/roster_id_lists.h"

namespace korvane {

// Where the files live: the roster and the whitelist under
// PaLWorld_Data\Players\, the game's ban list under the server's saves.
struct RosterPaths {
  std::string roster;
  std::string whitelist;
  std::string banList;
};
RosterPaths MakeRosterPaths(const std::string& dataDir, const std::string& serverDir);

// "20261216-180501" of a time in seconds since 1970 UTC at the offset.
std::string RosterStamp(int64_t seconds, int64_t utcOffsetSeconds);

// The local clock's offset from UTC at `seconds`.
int64_t LocalUtcOffset(int64_t seconds);

class RosterKeeper {
 public:
  // `log(kind, text)` writes a line of the activity log.
  using LogSink = std::function<void(const char* kind, const std::string& text)>;
  static constexpr int64_t kSaveEverySeconds = 300;

  RosterKeeper(RosterPaths paths, LogSink log, ReplacePolicy policy = ReplacePolicy());

  // Loads the roster (a damaged file goes aside, with a log line).
  void Open(int64_t now, int64_t utcOffsetSeconds);

  // One successful look at the players. Returns the ids to kick for the
  // whitelist (none while it is off); each id once until KickDone.
  std::vector<PlayerInfo> Seen(const std::vector<PlayerInfo>& players, int64_t now,
                               bool whitelistOn);
  void KickDone(const std::string& userId) { kicking_.erase(userId); }
  // The server stopped, or the panel closes: open sessions end now.
  void CloseSessions(int64_t now);

  // The whitelist file's ids, read afresh (the host may edit it by hand).
  // A file that is there but cannot be read (an editor holding it) gives
  // the last list read, with one log line until it can be read again: a
  // list that vanished for a moment must not make everyone a stranger.
  std::set<std::string> Whitelist();
  // Whether a kick chosen earlier is still due just before it is sent (the
  // host may have added the player meanwhile): the file read again, and no
  // kick when it cannot be read. Reads only the file: for any thread.
  static bool StillOffWhitelist(const std::string& whitelistPath, const std::string& userId);
  const std::string& whitelistPath() const { return paths_.whitelist; }
  // Adds the id (with the player's name as a comment); false with the
  // reason in `error` when the file could not be read or written.
  bool AddToWhitelist(const std::string& userId, std::string* error);
  // The game's ban list, read afresh.
  std::set<std::string> BanList() const;
  // Removes the id from the ban list file (the server must be stopped: a
  // running server keeps its list in memory and writes it back).
  bool UnbanInFile(const std::string& userId, std::string* error);
  // Adds the id to the ban list file, for a server that is stopped.
  bool BanInFile(const std::string& userId, std::string* error);

  // A ban or unban through this panel worked.
  void MarkBanned(const std::string& userId, bool banned);
  void SetNote(const std::string& userId, const std::string& note);

  const Roster& roster() const { return roster_; }
  // Writes the roster now when anything is unsaved.
  void SaveIfChanged(int64_t now);

 private:
  void Save(int64_t now);
  bool WriteList(const std::string& path, const std::string& text, std::string* error);
  // The whitelist as read now, or the last one read when the file cannot
  // be read; null when no list is known at all.
  const std::set<std::string>* ReadWhitelist();

  RosterPaths paths_;
  LogSink log_;
  ReplacePolicy policy_;
  Roster roster_;
  // False when the file on disk must not be replaced: it could not be read,
  // or it was damaged and could not be moved aside.
  bool writable_ = true;
  bool dirty_ = false;
  bool saveFailLogged_ = false;
  int64_t savedAt_ = 0;
  std::set<std::string> kicking_;
  std::set<std::string> whitelist_;  // the last list read
  bool whitelistKnown_ = false;
  bool whitelistUnreadableLogged_ = false;
};

}  // namespace korvane
