/*
 * Keeps the player roster in step with the polls and edits the whitelist and ban list files.
 * Open() loads the roster, then each poll goes through Seen(), which updates sessions, saves when
 * needed and returns the players to kick. Changes set dirty_, which a successful save clears;
 * writable_ turns false when the roster file on disk must not be replaced. The list files are read
 * again for each use, so edits by hand take effect, and a change goes back in the encoding it was
 * read in.
 */
#include "players/roster_keeper.h"

#include <cstdio>
#include <ctime>

#include "common/app_paths.h"
#include "common/file_util.h"
#include "common/helpers.h"
#include "players/players.h"
#include "players/roster_view.h"
#include "server/activity_log.h"

namespace korvane {
namespace {

constexpr size_t kMaxListBytes = 16u * 1024 * 1024;

// An unreadable file looks the same as an empty one here, so this suits display only; changes go
// through ReadListToChange.
std::string ReadOrEmpty(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, kMaxListBytes)) bytes.clear();
  return ListTextOfBytes(bytes, nullptr);
}

// A list file to change: its text and stored form, "" for a missing one;
// false (with the reason) when it is there but cannot be read, so a list
// held by an editor is never replaced by one holding a single id.
bool ReadListToChange(const std::string& path, std::string* text, ListEncoding* encoding,
                      std::string* error) {
  std::string bytes;
  const FileRead read = ReadFileIfThere(path, &bytes, kMaxListBytes);
  // Only an unreadable file stops the change. A missing one goes on with empty text, so the first
  // id added creates the list.
  if (read == FileRead::kUnreadable) {
    *error = path + " 无法读取 (可能正被其他程序打开)，未作更改";
    return false;
  }
  *text = ListTextOfBytes(bytes, encoding);
  return true;
}

}  // namespace

RosterPaths MakeRosterPaths(const std::string& dataDir, const std::string& serverDir) {
  const std::string players = JoinPath(dataDir, "Players");
  return {JoinPath(players, kRosterFile), JoinPath(players, kWhitelistFile),
          JoinPath(serverDir, std::string("Pal\\Saved\\SaveGames\\") + kBanListFile)};
}

// Keeps the digits and turns the blank into "-": "2026-12-16 18:05" becomes "20261216-1805", and
// with the seconds "01" added, "20261216-180501".
std::string RosterStamp(int64_t seconds, int64_t utcOffsetSeconds) {
  // "2026-12-16 18:05" and the seconds, without separators.
  std::string text = RosterTimeText(seconds, utcOffsetSeconds);
  std::string stamp;
  for (char c : text) {
    if (c >= '0' && c <= '9') stamp += c;
    if (c == ' ') stamp += '-';
  }
  char sec[8];
  int64_t local = seconds + utcOffsetSeconds;
  // The double modulo keeps the seconds within 0 to 59 for negative times too: -1 gives -1, then
  // 59.
  std::snprintf(sec, sizeof sec, "%02d", static_cast<int>(((local % 60) + 60) % 60));
  return stamp + sec;
}

// Reads the same instant as local time and as UTC and subtracts the two, counting days so that
// differing dates work. Eight hours ahead of UTC gives 28800.
int64_t LocalUtcOffset(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  // Both results are copied at once, because localtime and gmtime may share one static buffer.
  std::tm local = *std::localtime(&t);
  std::tm utc = *std::gmtime(&t);
  auto secondsOf = [](const std::tm& tm) {
    return DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 + tm.tm_hour * 3600 +
           tm.tm_min * 60 + tm.tm_sec;
  };
  return secondsOf(local) - secondsOf(utc);
}

RosterKeeper::RosterKeeper(RosterPaths paths, LogSink log, ReplacePolicy policy)
    : paths_(std::move(paths)), log_(std::move(log)), policy_(std::move(policy)) {}

void RosterKeeper::Open(int64_t now, int64_t utcOffsetSeconds) {
  const RosterLoad load =
      LoadRosterFile(paths_.roster, RosterStamp(now, utcOffsetSeconds), &roster_);
  // Starts the interval of the periodic save at opening, not at zero.
  savedAt_ = now;
  switch (load.outcome) {
    case RosterLoad::Outcome::kLoaded:
    case RosterLoad::Outcome::kMissing:
      break;
    case RosterLoad::Outcome::kDamaged:
      if (load.asidePath.empty()) {
        // The damaged file is still in its place, and a save would overwrite it. The roster goes
        // on in memory only.
        writable_ = false;
        log_(log_kind::kRoster, "玩家名册 " + paths_.roster + " 已损坏 (" + load.detail +
                                    ")，且无法移开；本次运行不记录玩家名册");
      } else {
        log_(log_kind::kRoster, "玩家名册 " + paths_.roster + " 已损坏 (" + load.detail +
                                    ")，已另存为 " + load.asidePath + "，新建名册");
      }
      break;
    case RosterLoad::Outcome::kUnreadable:
      writable_ = false;
      log_(log_kind::kRoster, "玩家名册 " + paths_.roster + " 无法读取，本次运行不写入该文件");
      break;
  }
}

// Records the look first, whitelist or not, then picks the loaded players who are off the list.
// The caller does the kicking.
std::vector<PlayerInfo> RosterKeeper::Seen(const std::vector<PlayerInfo>& players, int64_t now,
                                           bool whitelistOn) {
  const RosterChanges changes = roster_.Observe(players, now);
  if (changes.any()) dirty_ = true;
  bool anyOnline = false;
  for (const auto& [id, e] : roster_.entries()) anyOnline = anyOnline || e.online();
  // While someone is online a save is due every kSaveEverySeconds even without changes, so the
  // last-seen times on disk stay recent for CloseStale(). A failed save leaves dirty_ set and is
  // tried again at the next look.
  if (dirty_ || (anyOnline && now - savedAt_ >= kSaveEverySeconds)) Save(now);

  std::vector<PlayerInfo> kick;
  if (!whitelistOn) return kick;
  const std::set<std::string>* allowed = ReadWhitelist();
  if (!allowed) return kick;  // no list known yet: nobody can be told a stranger
  for (const PlayerInfo& p : players) {
    // A loading player is kicked once loaded: the kick of a player still
    // joining may not reach him, and the next look is one poll away.
    if (IsLoading(p) || !MustLeaveByWhitelist(*allowed, p.userId)) continue;
    // The insert succeeds only for an id not yet in kicking_, so later looks do not return the
    // same player again while it stays there. CloseSessions() empties the set.
    if (kicking_.insert(p.userId).second) kick.push_back(p);
  }
  return kick;
}

void RosterKeeper::CloseSessions(int64_t now) {
  if (roster_.CloseAll(now).any()) dirty_ = true;
  kicking_.clear();
  SaveIfChanged(now);
}

// Returns whitelist_ after refreshing it from disk, or null when no read has succeeded yet. The
// pointer refers to the member, so the next call may change what it shows.
const std::set<std::string>* RosterKeeper::ReadWhitelist() {
  std::string bytes;
  const FileRead read = ReadFileIfThere(paths_.whitelist, &bytes, kMaxListBytes);
  if (read == FileRead::kUnreadable) {
    // Logged once per unreadable spell, since this runs at each poll with the whitelist on; a read
    // that works arms the message again.
    if (!whitelistUnreadableLogged_) {
      whitelistUnreadableLogged_ = true;
      log_(log_kind::kRoster,
           "白名单 " + paths_.whitelist + " 无法读取 (可能正被其他程序打开)，" +
               (whitelistKnown_ ? "沿用上次读到的名单 (" + std::to_string(whitelist_.size()) + " 人)"
                                : std::string("读到名单之前不踢出任何人")));
    }
    return whitelistKnown_ ? &whitelist_ : nullptr;
  }
  // Read, or missing: a missing file is an empty list.
  whitelistUnreadableLogged_ = false;
  whitelist_ = IdsOfList(ListTextOfBytes(bytes, nullptr));
  whitelistKnown_ = true;
  return &whitelist_;
}

// A copy for the caller. A list that was never read comes back empty, just like one without ids.
std::set<std::string> RosterKeeper::Whitelist() {
  const std::set<std::string>* list = ReadWhitelist();
  return list ? *list : std::set<std::string>();
}

// Works from its arguments and a fresh read of the file, without the remembered list. Unreadable
// gives false, so a player is not sent away on a doubt; a missing file counts as an empty list.
bool RosterKeeper::StillOffWhitelist(const std::string& whitelistPath, const std::string& userId) {
  std::string bytes;
  if (ReadFileIfThere(whitelistPath, &bytes, kMaxListBytes) == FileRead::kUnreadable) return false;
  return MustLeaveByWhitelist(IdsOfList(ListTextOfBytes(bytes, nullptr)), userId);
}

std::set<std::string> RosterKeeper::BanList() const {
  return IdsOfList(ReadOrEmpty(paths_.banList));
}

bool RosterKeeper::WriteList(const std::string& path, const std::string& text, std::string* error) {
  const size_t cut = path.find_last_of("\\/");
  // The folder may not exist before the first entry. The result of creating it is not looked at,
  // as a failure shows up in the write below.
  if (cut != std::string::npos) CreateDirectoryChain(path.substr(0, cut));
  const FileWriteResult result = WriteFileReplacing(path, text, policy_);
  if (!result.ok()) *error = path + " 无法写入";
  return result.ok();
}

bool RosterKeeper::AddToWhitelist(const std::string& userId, std::string* error) {
  std::string text;
  ListEncoding encoding = ListEncoding::kPlain;
  if (!ReadListToChange(paths_.whitelist, &text, &encoding, error)) return false;
  // The entry may be null for an id never seen here; the id is then written without a name as its
  // comment.
  const RosterEntry* e = roster_.Find(userId);
  if (!WriteList(paths_.whitelist,
                 ListBytesOfText(WithId(text, userId, e ? e->name() : ""), encoding), error)) {
    return false;
  }
  // Marked only after the file is written, so a failed write leaves the roster unchanged. The mark
  // itself reaches disk with the next roster save.
  roster_.Ensure(userId).whitelistedHere = true;
  dirty_ = true;
  return true;
}

bool RosterKeeper::UnbanInFile(const std::string& userId, std::string* error) {
  std::string text;
  ListEncoding encoding = ListEncoding::kPlain;
  if (!ReadListToChange(paths_.banList, &text, &encoding, error)) return false;
  bool removed = false;
  const std::string kept = WithoutId(text, userId, &removed);
  // An id that is not listed is an error, and the file is not written.
  if (!removed) {
    *error = userId + " 不在封禁列表中";
    return false;
  }
  return WriteList(paths_.banList, ListBytesOfText(kept, encoding), error);
}

// Adds the id without a comment, which lets WithId continue a run-together list: "steam_1steam_2"
// becomes "steam_1steam_2steam_3". The roster is not touched; MarkBanned() does that.
bool RosterKeeper::BanInFile(const std::string& userId, std::string* error) {
  std::string text;
  ListEncoding encoding = ListEncoding::kPlain;
  if (!ReadListToChange(paths_.banList, &text, &encoding, error)) return false;
  return WriteList(paths_.banList, ListBytesOfText(WithId(text, userId), encoding), error);
}

void RosterKeeper::MarkBanned(const std::string& userId, bool banned) {
  // A ban makes an entry for an unknown id, while lifting one does not: there would be nothing to
  // clear.
  RosterEntry* e = banned ? &roster_.Ensure(userId) : roster_.Find(userId);
  if (e && e->bannedHere != banned) {
    e->bannedHere = banned;
    dirty_ = true;
  }
}

void RosterKeeper::SetNote(const std::string& userId, const std::string& note) {
  RosterEntry& e = roster_.Ensure(userId);
  if (e.note != note) {
    e.note = note;
    dirty_ = true;
  }
}

void RosterKeeper::SaveIfChanged(int64_t now) {
  if (dirty_) Save(now);
}

void RosterKeeper::Save(int64_t now) {
  // Set before the outcome is known, so the periodic save counts from the last attempt, failed and
  // skipped ones included.
  savedAt_ = now;
  if (!writable_) return;
  const size_t cut = paths_.roster.find_last_of("\\/");
  if (cut != std::string::npos) CreateDirectoryChain(paths_.roster.substr(0, cut));
  const FileWriteResult result = SaveRosterFile(paths_.roster, roster_, policy_);
  if (result.ok()) {
    dirty_ = false;
    saveFailLogged_ = false;
  } else if (!saveFailLogged_) {
    // Once until a save works again: the next look tries again.
    saveFailLogged_ = true;
    log_(log_kind::kRoster, "玩家名册无法保存: " + paths_.roster + " (" + result.detail + ")");
  }
}

}  // namespace korvane
