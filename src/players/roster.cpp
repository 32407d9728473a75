/*
 * Keeps one record per account in a map ordered by userId, and turns that map into JSON text and
 * back. Observe compares a list of players with the open sessions: it opens, refreshes or closes
 * them, and closing adds the session's length to totalSeconds. An open session lives in
 * sessionStart, which is saved too, so LoadRosterFile can settle sessions left open before the
 * roster is used. Text that does not parse as a roster is moved aside and leaves the roster empty.
 */
#include "players/roster.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "players/players.h"

namespace korvane {
namespace {

using Json = nlohmann::json;

constexpr int kFormatVersion = 1;

// Moves a known name back to the front instead of adding it twice: {B, A} with A noted becomes {A,
// B}. `changed` is only ever set, so one flag can collect the result of many players.
void NoteName(RosterEntry& entry, const std::string& name, bool* changed) {
  if (name.empty() || (!entry.names.empty() && entry.names.front() == name)) return;
  auto old = std::find(entry.names.begin(), entry.names.end(), name);
  if (old != entry.names.end()) entry.names.erase(old);
  entry.names.insert(entry.names.begin(), name);
  *changed = true;
}

// Int, Text and Flag check the type first, because get() throws on a wrong one. A missing or
// mistyped field thus reads as 0, "" or false and does not cost the whole file.
int64_t Int(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

std::string Text(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool Flag(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A JSON string: quotes, backslashes and control characters escaped; bytes
// that are not UTF-8 (the text came from elsewhere) become U+FFFD, so the
// file always reads back.
void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // The length of a well-formed sequence starting here, 0 when it is not.
    size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4
                                          : 0;
    // A sequence cut off by the end of the text fails here and is replaced below, so the reads of
    // its later bytes stay within the text.
    if (len && i + len <= n) {
      const unsigned char c1 = static_cast<unsigned char>(text[i + 1]);
      // The limits on the second byte refuse what the lead byte alone lets through: overlong forms
      // after E0 and F0, surrogates after ED, and values above U+10FFFF after F4.
      bool ok = (c1 & 0xC0) == 0x80 && !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 > 0x9F) &&
                !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 > 0x8F);
      for (size_t k = 2; ok && k < len; ++k)
        ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      if (ok) {
        out.append(text, i, len);
        i += len;
        continue;
      }
    }
    // Only one byte is skipped, so reading picks up again at the next good character: E4 BD 41
    // gives two replacement characters and then "A".
    out += "\xEF\xBF\xBD";
    ++i;
  }
  out += '"';
}

}  // namespace

int64_t RosterEntry::TotalAt(int64_t now) const {
  // With 600 s in total and a session begun at 1000, now = 1300 gives 900. A clock set back before
  // the start adds nothing, so the total does not shrink.
  return totalSeconds + (sessionStart && now > *sessionStart ? now - *sessionStart : 0);
}

const std::string& RosterEntry::name() const {
  // The function returns a reference, so the empty name needs an object that outlives the call.
  static const std::string kNone;
  return names.empty() ? kNone : names.front();
}

RosterChanges Roster::Observe(const std::vector<PlayerInfo>& players, int64_t now) {
  RosterChanges changes;
  // Holds only loaded players with an id. An open session whose player is listed as loading again
  // is therefore closed below.
  std::set<std::string> present;
  for (const PlayerInfo& p : players) {
    // A player without an id cannot be told apart across sessions; one that
    // is loading has not joined yet.
    if (p.userId.empty() || IsLoading(p)) continue;
    // When an id is listed twice, the first record counts; a second one could otherwise switch
    // name and level back and forth on each look.
    if (!present.insert(p.userId).second) continue;
    auto [it, added] = entries_.try_emplace(p.userId);
    RosterEntry& e = it->second;
    if (added) {
      e.userId = p.userId;
      e.firstSeen = now;
      changes.other = true;
    }
    if (e.platform.empty()) e.platform = PlatformOfUser(p.userId);
    if (e.firstSeen == 0) e.firstSeen = now;  // an entry made by a ban or the whitelist
    NoteName(e, p.name.empty() ? p.accountName : p.name, &changes.other);
    if (p.level != e.level) {
      e.level = p.level;
      changes.other = true;
    }
    if (!e.sessionStart) {
      e.sessionStart = now;
      changes.opened.push_back(e.userId);
    }
    // Sets no change flag, so a look that differs only in time leaves any() false;
    // RosterKeeper::Seen saves such progress by its timer.
    e.lastSeen = now;
  }
  for (auto& [id, e] : entries_) {
    if (e.sessionStart && !present.count(id)) {
      // The total must be taken before the reset, since TotalAt reads sessionStart to add the open
      // session.
      e.totalSeconds = e.TotalAt(now);
      e.sessionStart.reset();
      e.lastSeen = now;
      changes.closed.push_back(id);
    }
  }
  return changes;
}

// With an empty list nobody is present, so the closing loop of Observe ends each open session.
RosterChanges Roster::CloseAll(int64_t now) { return Observe({}, now); }

void Roster::CloseStale() {
  for (auto& [id, e] : entries_) {
    if (!e.sessionStart) continue;
    // Ends at lastSeen, not at the present, so the time the panel was off is not counted as play.
    // A start of 1000 and a lastSeen of 1600 add 600 s; a lastSeen before the start adds none.
    e.totalSeconds = e.TotalAt(std::max(e.lastSeen, *e.sessionStart));
    e.sessionStart.reset();
  }
}

// The pointer stays good while other accounts are added, as map entries do not move, but not after
// the roster is loaded anew.
RosterEntry* Roster::Find(const std::string& userId) {
  auto it = entries_.find(userId);
  return it == entries_.end() ? nullptr : &it->second;
}

const RosterEntry* Roster::Find(const std::string& userId) const {
  auto it = entries_.find(userId);
  return it == entries_.end() ? nullptr : &it->second;
}

RosterEntry& Roster::Ensure(const std::string& userId) {
  // A new entry keeps firstSeen at 0, which Observe takes as the sign to fill it in at the first
  // look.
  RosterEntry& e = entries_[userId];
  if (e.userId.empty()) {
    e.userId = userId;
    e.platform = PlatformOfUser(userId);
  }
  return e;
}

std::string Roster::ToJson() const {
  // Written by hand, not through a JSON tree: a roster of twenty thousand
  // accounts is saved after each join and leave, and building the tree
  // first costs some forty times the writing. One entry a line, so a host
  // can read and diff the file; text keeps its own UTF-8 characters.
  std::string out;
  out.reserve(entries_.size() * 256 + 64);
  out += "{\"version\": " + std::to_string(kFormatVersion) + ", \"players\": [";
  bool first = true;
  for (const auto& [id, e] : entries_) {
    out += first ? "\n " : ",\n ";
    first = false;
    out += "{\"userId\": ";
    AppendJsonString(out, e.userId);
    out += ", \"names\": [";
    for (size_t i = 0; i < e.names.size(); ++i) {
      if (i) out += ", ";
      AppendJsonString(out, e.names[i]);
    }
    out += "], \"platform\": ";
    AppendJsonString(out, e.platform);
    out += ", \"firstSeen\": " + std::to_string(e.firstSeen);
    out += ", \"lastSeen\": " + std::to_string(e.lastSeen);
    out += ", \"totalSeconds\": " + std::to_string(e.totalSeconds);
    // Left out when no session is open; FromJson takes its absence to mean just that.
    if (e.sessionStart) out += ", \"sessionStart\": " + std::to_string(*e.sessionStart);
    out += ", \"level\": " + std::to_string(e.level);
    out += std::string(", \"bannedHere\": ") + (e.bannedHere ? "true" : "false");
    out += std::string(", \"whitelistedHere\": ") + (e.whitelistedHere ? "true" : "false");
    out += ", \"note\": ";
    AppendJsonString(out, e.note);
    out += "}";
  }
  out += "\n]}\n";
  return out;
}

bool Roster::FromJson(const std::string& text, Roster* roster, std::string* error) {
  // Invalid UTF-8 in a name is kept as it is rather than failing the file.
  Json doc = Json::parse(text, nullptr, false);
  // With exceptions turned off in the parse call, bad JSON arrives as a discarded value.
  if (doc.is_discarded() || !doc.is_object()) {
    *error = "not a JSON object";
    return false;
  }
  auto players = doc.find("players");
  if (players == doc.end() || !players->is_array()) {
    *error = "no players list";
    return false;
  }
  // Filled apart and moved over at the end, so a failure leaves `*roster` as it was.
  Roster loaded;
  for (const Json& p : *players) {
    if (!p.is_object()) continue;
    const std::string id = Text(p, "userId");
    if (id.empty()) continue;
    // A userId that occurs twice lands in the same entry: the names are merged, and the later
    // object's plain fields win.
    RosterEntry& e = loaded.entries_[id];
    e.userId = id;
    if (auto names = p.find("names"); names != p.end() && names->is_array()) {
      for (const Json& n : *names) {
        // Keeps the list free of repeats, which NoteName relies on: it erases only one older copy.
        if (n.is_string() &&
            std::find(e.names.begin(), e.names.end(), n.get<std::string>()) == e.names.end()) {
          e.names.push_back(n.get<std::string>());
        }
      }
    }
    e.platform = Text(p, "platform");
    if (e.platform.empty()) e.platform = PlatformOfUser(id);
    e.firstSeen = Int(p, "firstSeen");
    e.lastSeen = Int(p, "lastSeen");
    e.totalSeconds = std::max<int64_t>(0, Int(p, "totalSeconds"));
    e.level = static_cast<int>(Int(p, "level"));
    e.bannedHere = Flag(p, "bannedHere");
    e.whitelistedHere = Flag(p, "whitelistedHere");
    e.note = Text(p, "note");
    // Not read through Int, whose 0 for a missing field would look like a session open since 1970.
    if (auto s = p.find("sessionStart"); s != p.end() && s->is_number_integer()) {
      e.sessionStart = s->get<int64_t>();
    }
  }
  *roster = std::move(loaded);
  return true;
}

RosterLoad LoadRosterFile(const std::string& path, const std::string& stamp, Roster* roster) {
  RosterLoad load;
  *roster = Roster();
  std::error_code ec;
  const auto fsPath = PathFromUtf8(path);
  if (!std::filesystem::exists(fsPath, ec)) {
    // An error means that the file may exist after all. Calling it missing would let RosterKeeper
    // write over it.
    load.outcome = ec ? RosterLoad::Outcome::kUnreadable : RosterLoad::Outcome::kMissing;
    load.detail = ec.message();
    return load;
  }
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, 512u * 1024 * 1024)) {
    load.outcome = RosterLoad::Outcome::kUnreadable;
    load.detail = "cannot be read";
    return load;
  }
  if (Roster::FromJson(bytes, roster, &load.detail)) {
    // Must come before the first Observe, which would otherwise carry the old session on and count
    // the time between the two runs.
    roster->CloseStale();
    load.outcome = RosterLoad::Outcome::kLoaded;
    return load;
  }
  load.outcome = RosterLoad::Outcome::kDamaged;
  // Never over an older damaged copy: a number is added until the name is free.
  std::string aside = path + ".damaged-" + stamp;
  for (int n = 2; std::filesystem::exists(PathFromUtf8(aside), ec); ++n) {
    aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
  }
  bool moved = false;
  RetryWhileBusy(
      [&] {
        std::error_code renameError;
        std::filesystem::rename(fsPath, PathFromUtf8(aside), renameError);
        return !renameError;
      },
      ReplacePolicy(), &moved);
  // An empty asidePath tells the caller that the damaged file is still in place;
  // RosterKeeper::Open then stops writing to it.
  if (moved) load.asidePath = aside;
  return load;
}

FileWriteResult SaveRosterFile(const std::string& path, const Roster& roster,
                               const ReplacePolicy& policy) {
  return WriteFileReplacing(path, roster.ToJson(), policy);
}

}  // namespace korvane
