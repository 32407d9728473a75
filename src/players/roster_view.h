// What the players window shows of the roster: one row per account, newest
// seen first, narrowed by a filter text and by the game's ban list, every
// cell as text; and the roster as CSV for a spreadsheet.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "players/roster.h"

namespace korvane {

// "12小时05分" (hours grow past a day: "30小时00分"); under an hour "5分".
std::string HoursMinutesText(int64_t seconds);

// "2026-12-16 18:05" of a time in seconds since 1970 UTC shown at
// `utcOffsetSeconds` from UTC; "-" for 0 (never).
std::string RosterTimeText(int64_t seconds, int64_t utcOffsetSeconds);

enum RosterColumn {
  kRosterName,
  kRosterOtherNames,
  kRosterPlatform,
  kRosterState,
  kRosterLastSeen,
  kRosterFirstSeen,
  kRosterTotal,
  kRosterLevel,
  kRosterNote,
  kRosterUserId,
  kRosterColumnCount
};

struct RosterRow {
  std::string userId;
  std::string cells[kRosterColumnCount];
  int64_t lastSeen = 0;
  bool online = false;
  bool banned = false;  // on the game's ban list
};

struct RosterFilter {
  std::string text;         // over every name and the id, ASCII case folded; "" = all
  bool bannedOnly = false;  // only ids on the game's ban list
};

// The rows: online players first, then by last seen, newest first (then by
// id, so the order is stable). Ids on the ban list that the roster never saw
// get rows of their own (no name), so they can be found and unbanned.
std::vector<RosterRow> RosterRows(const Roster& roster, const std::set<std::string>& banList,
                                  const std::set<std::string>& whitelist,
                                  const RosterFilter& filter, int64_t now,
                                  int64_t utcOffsetSeconds);

// "共 3 名玩家，在线 1，累计 12小时05分" of the rows shown.
std::string RosterTotalsText(const Roster& roster, const std::vector<RosterRow>& rows, int64_t now);

// The whole roster as CSV: UTF-8 with a byte-order mark (so Excel reads the
// names right), CRLF lines, fields quoted where they need it, a header row.
std::string RosterCsv(const Roster& roster, const std::set<std::string>& banList,
                      const std::set<std::string>& whitelist, int64_t now,
                      int64_t utcOffsetSeconds);

}  // namespace korvane
