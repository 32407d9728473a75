/*
 * Turns the roster, the ban list and the whitelist into text for a table and for a spreadsheet.
 * RosterRows builds a row per account, drops those the filter rejects, and sorts on the raw values
 * that each row carries beside its text cells. RosterTotalsText takes those finished rows and
 * looks their ids up in the roster again for the play time, so both need the same `now` to agree.
 * RosterCsv walks the roster alone, so ids known only from the ban list are absent from it. No
 * state is kept here and no clock is read.
 */
#include "players/roster_view.h"

#include <algorithm>
#include <cstdio>

#include "common/helpers.h"
#include "common/text.h"
#include "players/players.h"

namespace korvane {
namespace {

// The civil date of a count of days since 1970-01-01 (Howard Hinnant's
// algorithm, the inverse of DaysFromCivil).
void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  // Moves day 0 to 1 March of year 0, so a leap day falls at the end of a counted year. Day 0 of
  // 1970 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, which gives 1 January 1970.
  z += 719468;
  // Division truncates toward zero; the shift by 146096 makes it round down for negative days, so
  // doe stays within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, so January and February are 10 and 11 and belong to the next
  // civil year.
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2 ? 1 : 0);
}

// Rounds down where plain division rounds toward zero: -1 by 86400 gives -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::string StateText(const RosterEntry* e, bool banned, bool whitelisted) {
  std::string state = e && e->online() ? "在线" : "离线";
  if (banned) state += " 已封禁";
  if (whitelisted) state += " 白名单";
  return state;
}

std::string OtherNames(const RosterEntry& e) {
  std::string text;
  // names[0] is left out, so an entry with one name gives an empty text.
  for (size_t i = 1; i < e.names.size(); ++i) text += (i > 1 ? ", " : "") + e.names[i];
  return text;
}

// `needle` must already be lower case, because only the row's side is folded here. The id is
// tested before the null check so that an account without a roster entry can still be found by its
// id.
bool Matches(const RosterRow& row, const RosterEntry* e, const std::string& needle) {
  if (needle.empty()) return true;
  if (LowerAscii(row.userId).find(needle) != std::string::npos) return true;
  if (!e) return false;
  for (const std::string& name : e->names) {
    if (LowerAscii(name).find(needle) != std::string::npos) return true;
  }
  return LowerAscii(e->note).find(needle) != std::string::npos;
}

RosterRow MakeRow(const std::string& id, const RosterEntry* e, bool banned, bool whitelisted,
                  int64_t now, int64_t offset) {
  RosterRow row;
  row.userId = id;
  row.banned = banned;
  row.online = e && e->online();
  row.lastSeen = e ? e->lastSeen : 0;
  std::string* c = row.cells;
  c[kRosterUserId] = id;
  c[kRosterState] = StateText(e, banned, whitelisted);
  // Everything below reads the entry, so a null one has to leave here; its name, total, level and
  // note cells stay empty.
  if (!e) {
    c[kRosterPlatform] = PlatformOfUser(id);
    c[kRosterLastSeen] = c[kRosterFirstSeen] = "-";
    return row;
  }
  c[kRosterName] = e->name();
  c[kRosterOtherNames] = OtherNames(*e);
  c[kRosterPlatform] = e->platform;
  c[kRosterLastSeen] = row.online ? "在线" : RosterTimeText(e->lastSeen, offset);
  c[kRosterFirstSeen] = RosterTimeText(e->firstSeen, offset);
  c[kRosterTotal] = HoursMinutesText(e->TotalAt(now));
  c[kRosterLevel] = e->level > 0 ? std::to_string(e->level) : "";
  c[kRosterNote] = e->note;
  return row;
}

// A quote inside the text is doubled and the whole field wrapped, so a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  return "\"" + ReplaceAll(text, "\"", "\"\"") + "\"";
}

}  // namespace

std::string HoursMinutesText(int64_t seconds) {
  // A negative span, as a clock set back can produce, shows as zero minutes.
  if (seconds < 0) seconds = 0;
  const int64_t hours = seconds / 3600;
  const int minutes = static_cast<int>(seconds % 3600 / 60);
  char buf[48];
  if (hours > 0) {
    std::snprintf(buf, sizeof buf, "%lld小时%02d分", static_cast<long long>(hours), minutes);
  } else {
    std::snprintf(buf, sizeof buf, "%d分", minutes);
  }
  return buf;
}

std::string RosterTimeText(int64_t seconds, int64_t utcOffsetSeconds) {
  if (seconds <= 0) return "-";
  // The offset is added before the split into day and time, so the date follows the local day. The
  // split rounds down, which keeps inDay within 0 to 86399 even when the local time falls before
  // 1970.
  const int64_t local = seconds + utcOffsetSeconds;
  const int64_t days = FloorDiv(local, 86400);
  const int64_t inDay = local - days * 86400;
  int64_t y;
  int m, d;
  CivilFromDays(days, &y, &m, &d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(y), m, d,
                static_cast<int>(inDay / 3600), static_cast<int>(inDay % 3600 / 60));
  return buf;
}

std::vector<RosterRow> RosterRows(const Roster& roster, const std::set<std::string>& banList,
                                  const std::set<std::string>& whitelist,
                                  const RosterFilter& filter, int64_t now,
                                  int64_t utcOffsetSeconds) {
  // Trimmed and folded once here, as Matches expects; a filter of blanks alone becomes empty and
  // lets every row through.
  const std::string needle = LowerAscii(TrimWhiteSpace(filter.text));
  std::vector<RosterRow> rows;
  auto consider = [&](const std::string& id, const RosterEntry* e) {
    const bool banned = banList.count(id) != 0;
    if (filter.bannedOnly && !banned) return;
    RosterRow row = MakeRow(id, e, banned, whitelist.count(id) != 0, now, utcOffsetSeconds);
    if (Matches(row, e, needle)) rows.push_back(std::move(row));
  };
  if (!filter.bannedOnly) rows.reserve(roster.size());
  for (const auto& [id, e] : roster.entries()) consider(id, &e);
  // The second pass adds only ids the roster does not know, so a banned player with an entry is
  // not listed twice.
  for (const std::string& id : banList) {
    if (!roster.Find(id)) consider(id, nullptr);
  }
  // std::sort does not keep the order of equal elements, so the id settles ties. Rows without an
  // entry have lastSeen 0.
  std::sort(rows.begin(), rows.end(), [](const RosterRow& a, const RosterRow& b) {
    if (a.online != b.online) return a.online;
    if (a.lastSeen != b.lastSeen) return a.lastSeen > b.lastSeen;
    return a.userId < b.userId;
  });
  return rows;
}

std::string RosterTotalsText(const Roster& roster, const std::vector<RosterRow>& rows,
                             int64_t now) {
  int online = 0;
  int64_t total = 0;
  for (const RosterRow& row : rows) {
    online += row.online ? 1 : 0;
    // Seconds are summed before they are turned into minutes, so two players with 90 seconds each
    // add 3 minutes although each row shows 1.
    if (const RosterEntry* e = roster.Find(row.userId)) total += e->TotalAt(now);
  }
  return "共 " + std::to_string(rows.size()) + " 名玩家，在线 " + std::to_string(online) +
         "，累计 " + HoursMinutesText(total);
}

std::string RosterCsv(const Roster& roster, const std::set<std::string>& banList,
                      const std::set<std::string>& whitelist, int64_t now,
                      int64_t utcOffsetSeconds) {
  std::string csv = "\xEF\xBB\xBF";
  csv +=
      "用户ID,名字,曾用名,平台,首次出现,最后出现,累计时长(分钟),等级,在线,已封禁,白名单,"
      "本面板封禁,备注\r\n";
  for (const auto& [id, e] : roster.entries()) {
    // The order must match the header line above, column for column.
    const std::string fields[] = {
        id,
        e.name(),
        OtherNames(e),
        e.platform,
        RosterTimeText(e.firstSeen, utcOffsetSeconds),
        RosterTimeText(e.lastSeen, utcOffsetSeconds),
        std::to_string(e.TotalAt(now) / 60),
        std::to_string(e.level),
        e.online() ? "是" : "否",
        banList.count(id) ? "是" : "否",
        whitelist.count(id) ? "是" : "否",
        e.bannedHere ? "是" : "否",
        e.note,
    };
    bool first = true;
    for (const std::string& f : fields) {
      // Two or more former names are joined with a comma, so that field comes out quoted.
      csv += (first ? "" : ",") + CsvField(f);
      first = false;
    }
    csv += "\r\n";
  }
  return csv;
}

}  // namespace korvane
