// The roster kept over time: sessions opened and closed by the looks at the
// players (on a fake clock), names kept per account, the file and a damaged
// one, the rows of the window, the CSV, the ban list and whitelist files,
// and the keeper that ties them to the log and the whitelist's kicks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "players/players.h"
#include "players/roster.h"
#include "players/roster_id_lists.h"
#include "players/roster_keeper.h"
#include "players/roster_view.h"
#include "temp_dir.h"

namespace korvane {
namespace {

// Given as the playerId of a player still loading: such a look opens no session, reports no join
// and asks for no kick.
constexpr char kLoading[] = "00000000000000000000000000000000";
constexpr int64_t kT0 = 1800000000;  // 2027-01-15 08:00:00 UTC

// The default playerId and level describe a player who has finished loading, so a test passes them
// only when they matter to it.
PlayerInfo Player(const std::string& name, const std::string& userId, int level = 5,
                  const std::string& playerId = "7A1B2C3D000000000000000000000001") {
  PlayerInfo p;
  p.name = name;
  p.userId = userId;
  p.playerId = playerId;
  p.level = level;
  return p;
}

// Binary mode keeps line ends and byte-order marks as they are on disk, since several tests
// compare exact bytes. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent directories first, because the fixture names folders that do not exist yet.
// The temporary stream closes at the end of the statement, so the text is on disk before the next
// line runs.
void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(Roster, SessionsFollowTheLooksAndLoadingPlayersAreNotCounted) {
  Roster roster;
  const PlayerInfo ann = Player("Ann", "steam_1");
  const PlayerInfo bob = Player("Bob", "steam_2");
  const PlayerInfo bobLoading = Player("Bob", "steam_2", 0, kLoading);

  // Both players are in this look, but Bob has the loading id, so he gets neither a session nor an
  // entry.
  RosterChanges c = roster.Observe({ann, bobLoading}, kT0);
  EXPECT_EQ(c.opened, std::vector<std::string>{"steam_1"});
  EXPECT_EQ(roster.Find("steam_2"), nullptr) << "a loading player has not joined yet";

  c = roster.Observe({ann, bob}, kT0 + 30);
  EXPECT_EQ(c.opened, std::vector<std::string>{"steam_2"});
  c = roster.Observe({bob}, kT0 + 90);  // Ann left between the looks
  // A session closed by a look ends at the time of that look, not at the last one that saw the
  // player. Ann was last in the list at +30, yet her time runs to +90.
  EXPECT_EQ(c.closed, std::vector<std::string>{"steam_1"});
  const RosterEntry& a = *roster.Find("steam_1");
  EXPECT_EQ(a.firstSeen, kT0);
  EXPECT_EQ(a.lastSeen, kT0 + 90);
  EXPECT_EQ(a.totalSeconds, 90);
  EXPECT_FALSE(a.online());

  // Ann comes back: a second session adds to the first.
  roster.Observe({ann, bob}, kT0 + 300);
  // The 90 seconds of the closed session plus 60 of the open one, from +300 to +360. TotalAt
  // counts the open part without closing it.
  EXPECT_EQ(roster.Find("steam_1")->TotalAt(kT0 + 360), 150);
  // The server stops: every open session ends then.
  c = roster.CloseAll(kT0 + 400);
  EXPECT_EQ(c.closed.size(), 2u);
  // 90 seconds from the first session and 100 from the second, +300 to +400.
  EXPECT_EQ(roster.Find("steam_1")->totalSeconds, 190);
  EXPECT_EQ(roster.Find("steam_2")->totalSeconds, 400 - 30);
  EXPECT_EQ(roster.Find("steam_2")->firstSeen, kT0 + 30);
  // With no session open, CloseAll reports nobody and must leave the totals alone, so a repeated
  // stop cannot count time twice.
  EXPECT_TRUE(roster.CloseAll(kT0 + 500).closed.empty()) << "closing twice adds nothing";
  EXPECT_EQ(roster.Find("steam_2")->totalSeconds, 370);
}

TEST(Roster, ANameChangeKeepsOneEntryWithEveryNameNewestFirst) {
  Roster roster;
  roster.Observe({Player("Old", "steam_1", 3)}, kT0);
  roster.Observe({Player("New", "steam_1", 4)}, kT0 + 30);
  roster.Observe({Player("Old", "steam_1", 4)}, kT0 + 60);
  ASSERT_EQ(roster.size(), 1u);
  const RosterEntry& e = *roster.Find("steam_1");
  // The return to "Old" moves that name back to the front instead of listing it a second time.
  EXPECT_EQ(e.names, (std::vector<std::string>{"Old", "New"}));
  EXPECT_EQ(e.level, 4);
  EXPECT_EQ(e.platform, "Steam");
  // The entry is keyed by user id, so a new name neither closes the session from kT0 nor opens
  // another.
  EXPECT_EQ(e.TotalAt(kT0 + 60), 60) << "one session throughout";
}

TEST(Roster, FileRoundTripsAndAStaleSessionEndsWhenLastSeen) {
  Roster roster;
  roster.Observe({Player("张三", "steam_1"), Player("Bob", "ps5_2")}, kT0);
  // The second look moves the last-seen time to +120, which is where the loaded session has to
  // end.
  roster.Observe({Player("张三", "steam_1"), Player("Bob", "ps5_2")}, kT0 + 120);
  // The note holds a comma, quotes and non-ASCII text, so the file must escape and restore all of
  // them.
  roster.Find("steam_1")->note = "管理员, 朋友 \"老张\"";
  roster.Ensure("steam_1").bannedHere = true;
  testing::TempDir dir;
  const std::string path = (dir.path() / "roster.json").u8string();
  ASSERT_TRUE(SaveRosterFile(path, roster).ok());

  // Read back as a panel that died with both players online would.
  Roster back;
  // "x" is the stamp for the name of a damaged copy; it plays no part when the file loads.
  RosterLoad load = LoadRosterFile(path, "x", &back);
  ASSERT_EQ(load.outcome, RosterLoad::Outcome::kLoaded);
  ASSERT_EQ(back.size(), 2u);
  const RosterEntry& e = *back.Find("steam_1");
  EXPECT_EQ(e.names, std::vector<std::string>{"张三"});
  EXPECT_EQ(e.note, "管理员, 朋友 \"老张\"");
  EXPECT_TRUE(e.bannedHere);
  EXPECT_FALSE(e.online());
  // LoadRosterFile is given no current time, so the end of the session has to come from the file
  // itself: kT0 to kT0 + 120.
  EXPECT_EQ(e.totalSeconds, 120) << "the open session ends at the last look that saw it";
  EXPECT_EQ(back.Find("ps5_2")->platform, "PS5");
}

TEST(Roster, AnyTextReadsBackFromTheFile) {
  // Each byte that is not part of valid UTF-8 comes back as one U+FFFD, the bytes EF BF BD. The
  // encoded surrogate ED A0 80 is three such bytes and so gives three replacements.
  const struct {
    std::string written, read;
  } kCases[] = {
      {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
      {"tab\tline\r\nbell\x01", "tab\tline\r\nbell\x01"},
      {"汉字 😀 ü", "汉字 😀 ü"},
      {"bad \xFF byte \xC3", "bad \xEF\xBF\xBD byte \xEF\xBF\xBD"},  // not UTF-8
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : kCases) {
    Roster roster;
    roster.Observe({Player(c.written, "steam_1")}, kT0);
    roster.Ensure("steam_1").note = c.written;
    Roster back;
    std::string error;
    ASSERT_TRUE(Roster::FromJson(roster.ToJson(), &back, &error)) << error << roster.ToJson();
    EXPECT_EQ(back.Find("steam_1")->name(), c.read);
    EXPECT_EQ(back.Find("steam_1")->note, c.read);
    // FromJson leaves an open session open. Ending a stale one is done by LoadRosterFile, as the
    // round-trip test above shows.
    EXPECT_TRUE(back.Find("steam_1")->online());
  }
}

TEST(Roster, ADamagedFileGoesAsideAndAMissingOneStartsEmpty) {
  testing::TempDir dir;
  const auto path = dir.path() / "roster.json";
  Roster roster;
  EXPECT_EQ(LoadRosterFile(path.u8string(), "s", &roster).outcome, RosterLoad::Outcome::kMissing);

  Roster full;
  full.Observe({Player("Ann", "steam_1"), Player("Bob", "steam_2")}, kT0);
  const std::string text = full.ToJson();
  // Three kinds of damage: JSON cut off halfway, valid JSON that is not an object, and an object
  // whose "players" is not a list. All three must count as damaged, not as an empty roster.
  for (const std::string& damaged :
       {text.substr(0, text.size() / 2), std::string("[1,2]"), std::string("{\"players\": 3}")}) {
    WriteAll(path, damaged);
    // An earlier damaged copy with the same stamp is kept too.
    RosterLoad load = LoadRosterFile(path.u8string(), "20270115-080000", &roster);
    EXPECT_EQ(load.outcome, RosterLoad::Outcome::kDamaged) << damaged;
    EXPECT_EQ(roster.size(), 0u);
    // The bad file is moved, not copied, which leaves the name free for the next save and for the
    // next pass of this loop.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_FALSE(load.asidePath.empty());
    // The copy keeps the damaged bytes unchanged, so they can still be looked at by hand. The path
    // is handed back as UTF-8, hence u8path.
    EXPECT_EQ(ReadAll(std::filesystem::u8path(load.asidePath)), damaged);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "roster.json.damaged-20270115-080000"));
  // The second pass finds the plain stamped name taken and gets the suffix -2, so the first copy
  // is not overwritten.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "roster.json.damaged-20270115-080000-2"));
}

TEST(RosterView, RowsSortFilterAndCountTheBanList) {
  Roster roster;
  // Sessions built by these looks: Ann from 0 to 7500 seconds, Bob from 0 to 600, and Carl, later
  // Carla, from 7500 and still open at 11100.
  roster.Observe({Player("Ann", "steam_1"), Player("Bob", "steam_2")}, kT0);
  roster.Observe({Player("Ann", "steam_1")}, kT0 + 600);        // Bob left
  roster.Observe({Player("Carl", "gdk_3")}, kT0 + 7200 + 300);  // Ann left, Carl came
  roster.Observe({Player("Carla", "gdk_3")}, kT0 + 7200 + 3900);
  const std::set<std::string> bans{"steam_2", "steam_99"};
  const int64_t now = kT0 + 7200 + 3900;
  // Keeps the order of the rows, so comparing ids checks the sorting as well as the filter.
  auto ids = [](const std::vector<RosterRow>& rows) {
    std::vector<std::string> out;
    for (const RosterRow& r : rows) out.push_back(r.userId);
    return out;
  };
  // The sets are the ban list and then the whitelist; the last argument is the offset from UTC in
  // seconds, here eight hours.
  std::vector<RosterRow> rows = RosterRows(roster, bans, {"steam_1"}, {}, now, 8 * 3600);
  // The player online comes first, then Ann, seen until 7500, before Bob, seen until 600. The
  // banned id without a roster entry is last.
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"gdk_3", "steam_1", "steam_2", "steam_99"}));
  const RosterRow& carl = rows[0];
  EXPECT_EQ(carl.cells[kRosterName], "Carla");
  EXPECT_EQ(carl.cells[kRosterOtherNames], "Carl");
  EXPECT_EQ(carl.cells[kRosterState], "在线");
  // 11100 - 7500 = 3600 seconds, counted up to now because the session is still open.
  EXPECT_EQ(carl.cells[kRosterTotal], "1小时00分");
  EXPECT_EQ(carl.cells[kRosterPlatform], "Xbox");
  EXPECT_EQ(rows[1].cells[kRosterTotal], "2小时05分");
  EXPECT_EQ(rows[1].cells[kRosterState], "离线 白名单");
  // kT0 is 08:00 UTC, shown eight hours later by the offset.
  EXPECT_EQ(rows[1].cells[kRosterFirstSeen], "2027-01-15 16:00");
  EXPECT_EQ(rows[2].cells[kRosterState], "离线 已封禁");
  EXPECT_EQ(rows[3].cells[kRosterName], "") << "a banned id the roster never saw";
  // The roster holds three entries; the fourth player counted is the row for steam_99. The time is
  // 2:05 for Ann, 0:10 for Bob and 1:00 for Carla, together 3:15.
  EXPECT_EQ(RosterTotalsText(roster, rows, now), "共 4 名玩家，在线 1，累计 3小时15分");

  // The text is trimmed, compared without regard to case and matched against names and ids. The
  // flag keeps banned rows only, and both conditions must hold: "99" with the flag leaves just
  // steam_99.
  const struct {
    RosterFilter filter;
    std::vector<std::string> ids;
  } kCases[] = {
      {{"carl", false}, {"gdk_3"}},  // an older name, case folded
      {{" STEAM_", false}, {"steam_1", "steam_2", "steam_99"}},
      {{"", true}, {"steam_2", "steam_99"}},
      {{"99", true}, {"steam_99"}},
      {{"nobody", false}, {}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ids(RosterRows(roster, bans, {}, c.filter, now, 0)), c.ids) << c.filter.text;
  }
}

TEST(RosterView, TimeTextsAndCsv) {
  EXPECT_EQ(HoursMinutesText(0), "0分");
  // Seconds are cut off, not rounded: 59 minutes 59 seconds is still 59 minutes.
  EXPECT_EQ(HoursMinutesText(59 * 60 + 59), "59分");
  // Hours do not roll over into days, and minutes after hours are padded to two digits.
  EXPECT_EQ(HoursMinutesText(30 * 3600 + 5 * 60), "30小时05分");
  // Time zero stands for no time known and shows as a dash instead of a date in 1970.
  EXPECT_EQ(RosterTimeText(0, 0), "-");
  EXPECT_EQ(RosterTimeText(kT0, -5 * 3600), "2027-01-15 03:00");
  // The stamp uses local time too: 08:00:07 UTC plus one hour gives 090007.
  EXPECT_EQ(RosterStamp(kT0 + 7, 3600), "20270115-090007");

  Roster roster;
  roster.Observe({Player("A,\"b\"", "steam_1", 7)}, kT0);
  roster.Ensure("steam_1").note = "line1\nline2";
  // The look was at kT0 and now is 125 seconds later, so the total column shows 2 whole minutes
  // while last seen stays at 08:00.
  const std::string csv = RosterCsv(roster, {"steam_1"}, {}, kT0 + 125, 0);
  ASSERT_EQ(csv.compare(0, 3, "\xEF\xBB\xBF"), 0) << "a byte-order mark for Excel";
  const size_t eol = csv.find("\r\n");
  ASSERT_NE(eol, std::string::npos);
  // The text after the first CRLF is the one data row. A field with a comma, quote or line break
  // is quoted, and quotes inside it are doubled; the bare line feed in the note stays inside its
  // quotes, while the row itself ends in CRLF.
  EXPECT_EQ(csv.substr(eol + 2),
            "steam_1,\"A,\"\"b\"\"\",,Steam,2027-01-15 08:00,2027-01-15 08:00,2,7,是,是,否,否,"
            "\"line1\nline2\"\r\n");
}

TEST(RosterIdLists, CommentsAndOtherLinesAreKept) {
  const std::string text = "# friends\r\nsteam_1  # Ann\r\n\r\n  steam_2\r\n#steam_3\r\n";
  EXPECT_EQ(IdsOfList(text), (std::set<std::string>{"steam_1", "steam_2"}));
  bool removed = false;
  // The entry goes together with its line end, while the blank line and the comments around it
  // stay.
  EXPECT_EQ(WithoutId(text, "steam_2", &removed),
            "# friends\r\nsteam_1  # Ann\r\n\r\n#steam_3\r\n");
  EXPECT_TRUE(removed);
  EXPECT_EQ(WithoutId(text, "steam_3", &removed), text) << "a commented-out id is no entry";
  EXPECT_FALSE(removed);
  // An id already listed changes nothing, and its existing comment is not replaced by the new
  // name.
  EXPECT_EQ(WithId(text, "steam_1", "x"), text);
  // The line break in the name becomes a space; otherwise the "X" would land on a line of its own
  // and read as another id.
  EXPECT_EQ(WithId(text, "ps5_4", "Dee\nX"), text + "ps5_4  # Dee X\r\n");
  // A last line without an end is finished first, or the two ids would run together. With no line
  // end in the text to copy, CRLF is used; the next case copies the bare line feed it finds.
  EXPECT_EQ(WithId("steam_1", "steam_2"), "steam_1\r\nsteam_2\r\n");
  EXPECT_EQ(WithId("a\n", "b"), "a\nb\n");
  // Ids run together on one line, as some builds of the game write them.
  EXPECT_EQ(IdsOfList("steam_1steam_22ps5_3\r\n"),
            (std::set<std::string>{"steam_1", "steam_22", "ps5_3"}));
  // Taking an id out of the middle of a run must leave both neighbours whole and keep the line
  // they share.
  EXPECT_EQ(WithoutId("steam_1steam_22ps5_3\r\nsteam_4\r\n", "steam_22", &removed),
            "steam_1ps5_3\r\nsteam_4\r\n");
  EXPECT_TRUE(removed);
  // A list written as one run is continued as a run, with no separator and no line end added.
  EXPECT_EQ(WithId("steam_1steam_22", "gdk_5"), "steam_1steam_22gdk_5");
  EXPECT_TRUE(MustLeaveByWhitelist({"steam_1"}, "steam_9"));
  EXPECT_FALSE(MustLeaveByWhitelist({"steam_1"}, "steam_1"));
  // A player without an id is not made to leave, even when the whitelist is empty.
  EXPECT_FALSE(MustLeaveByWhitelist({}, ""));
}

// Notepad's forms of a list: each read as the ids it shows, and a change
// written back in the form the file had.
TEST(RosterIdLists, ByteOrderMarksAndUtf16AreDecodedAndKept) {
  // ASCII text as UTF-16 behind its mark, byte by byte.
  auto utf16 = [](const std::string& ascii, bool littleEndian) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    // The braces build a string of exactly two chars. The zero byte is kept, which a C string
    // literal would lose.
    for (char c : ascii) bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
  };
  const std::string le = utf16("friend\r\nsteam_1", true);
  const std::string be = utf16("friend\r\nsteam_1", false);
  const struct {
    const char* form;
    std::string bytes;
    ListEncoding encoding;
  } cases[] = {
      {"plain", "friend\r\nsteam_1", ListEncoding::kPlain},
      // An id without a platform prefix first, right behind the mark.
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "friend\r\nsteam_1", ListEncoding::kUtf8Bom},
      {"UTF-16 LE", le, ListEncoding::kUtf16Le},
      {"UTF-16 BE", be, ListEncoding::kUtf16Be},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    ListEncoding encoding = ListEncoding::kPlain;
    // The decoded text must come without its mark; left in place it would become part of "friend",
    // the first id.
    const std::string text = ListTextOfBytes(c.bytes, &encoding);
    EXPECT_EQ(encoding, c.encoding);
    EXPECT_EQ(IdsOfList(text), (std::set<std::string>{"friend", "steam_1"}));
    EXPECT_EQ(ListBytesOfText(text, encoding), c.bytes);
    const std::string added = ListBytesOfText(WithId(text, "steam_2"), encoding);
    // The encoding result is optional: nullptr asks for the text alone.
    EXPECT_EQ(IdsOfList(ListTextOfBytes(added, nullptr)),
              (std::set<std::string>{"friend", "steam_1", "steam_2"}));
    // Two bytes cover a whole UTF-16 mark and the start of the UTF-8 one; for the plain form they
    // are just the first letters.
    EXPECT_EQ(added.compare(0, 2, c.bytes, 0, 2), 0) << "the form is kept";
  }
}

// Members are built in the order declared and destroyed in reverse. dir must precede paths, and
// both paths and logged must precede keeper, which is built from the paths and whose callback
// writes to logged.
struct KeeperFixture : ::testing::Test {
  testing::TempDir dir;
  RosterPaths paths{(dir.path() / "Players" / "roster.json").u8string(),
                    (dir.path() / "Players" / "whitelist.txt").u8string(),
                    (dir.path() / "SaveGames" / "banlist.txt").u8string()};
  std::vector<std::string> logged;
  RosterKeeper keeper{paths, [this](const char* kind, const std::string& text) {
                        logged.push_back(std::string(kind) + "|" + text);
                      }};
};

TEST_F(KeeperFixture, SavesOnChangesAndClosesSessionsAtStop) {
  keeper.Open(kT0, 0);
  // A roster file that does not exist yet is a normal first start and is not logged.
  EXPECT_TRUE(logged.empty());
  // The last argument says whether the whitelist is in force. Ann's arrival is a change, so this
  // look saves the file.
  keeper.Seen({Player("Ann", "steam_1")}, kT0, false);
  Roster onDisk;
  ASSERT_EQ(LoadRosterFile(paths.roster, "x", &onDisk).outcome, RosterLoad::Outcome::kLoaded);
  ASSERT_NE(onDisk.Find("steam_1"), nullptr);

  // Nothing new: the file is not rewritten at every look ...
  std::filesystem::remove(paths.roster);
  keeper.Seen({Player("Ann", "steam_1")}, kT0 + 30, false);
  EXPECT_FALSE(std::filesystem::exists(paths.roster));
  // ... but every few minutes while someone is online.
  keeper.Seen({Player("Ann", "steam_1")}, kT0 + RosterKeeper::kSaveEverySeconds, false);
  EXPECT_TRUE(std::filesystem::exists(paths.roster));

  keeper.CloseSessions(kT0 + 1000);
  // CloseSessions has to save by itself, since no look follows it. The total is the whole 1000
  // seconds from kT0.
  LoadRosterFile(paths.roster, "x", &onDisk);
  EXPECT_EQ(onDisk.Find("steam_1")->totalSeconds, 1000);
  EXPECT_FALSE(onDisk.Find("steam_1")->online());
}

TEST_F(KeeperFixture, ADamagedRosterIsLoggedAndReplacedByANewOne) {
  const std::string half = "{\"version\": 1, \"players\": [{\"userId\": \"steam_1\", \"na";
  WriteAll(std::filesystem::u8path(paths.roster), half);
  keeper.Open(kT0, 0);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("roster|"), std::string::npos);
  // The stamp is the time given to Open, kT0, with an offset of zero.
  EXPECT_NE(logged[0].find("roster.json.damaged-20270115-080000"), std::string::npos) << logged[0];
  EXPECT_EQ(ReadAll(dir.path() / "Players" / "roster.json.damaged-20270115-080000"), half);
  keeper.Seen({Player("Bob", "steam_2")}, kT0 + 30, false);
  Roster onDisk;
  ASSERT_EQ(LoadRosterFile(paths.roster, "x", &onDisk).outcome, RosterLoad::Outcome::kLoaded);
  EXPECT_NE(onDisk.Find("steam_2"), nullptr);
}

TEST_F(KeeperFixture, WhitelistKicksStrangersOnceAndKeepsTheFileAsWritten) {
  WriteAll(std::filesystem::u8path(paths.whitelist), "# friends only\nsteam_1\n");
  keeper.Open(kT0, 0);
  const std::vector<PlayerInfo> online{Player("Ann", "steam_1"), Player("Eve", "steam_6"),
                                       Player("Lo", "steam_7", 0, kLoading)};
  EXPECT_TRUE(keeper.Seen(online, kT0, false).empty()) << "the whitelist is off";
  std::vector<PlayerInfo> kick = keeper.Seen(online, kT0 + 30, true);
  // Ann is listed and Lo is still loading, so Eve is the only one to go.
  ASSERT_EQ(kick.size(), 1u);
  EXPECT_EQ(kick[0].userId, "steam_6");
  EXPECT_TRUE(keeper.Seen(online, kT0 + 60, true).empty()) << "the kick is on its way";
  // Until KickDone is called the keeper holds the kick as pending and does not ask again.
  // Afterwards a player still present is asked for anew.
  keeper.KickDone("steam_6");
  EXPECT_EQ(keeper.Seen(online, kT0 + 90, true).size(), 1u) << "still there: kicked again";
  keeper.KickDone("steam_6");

  std::string error;
  ASSERT_TRUE(keeper.AddToWhitelist("steam_6", &error)) << error;
  // The comment takes Eve's name from the roster, and the new line ends in a bare line feed like
  // the rest of this file.
  EXPECT_EQ(ReadAll(std::filesystem::u8path(paths.whitelist)),
            "# friends only\nsteam_1\nsteam_6  # Eve\n");
  EXPECT_TRUE(keeper.Seen(online, kT0 + 120, true).empty());
  EXPECT_TRUE(keeper.roster().Find("steam_6")->whitelistedHere);
  EXPECT_EQ(keeper.Whitelist().size(), 2u);
}

TEST_F(KeeperFixture, TheBanListFileIsEditedWhileTheServerIsStopped) {
  keeper.Open(kT0, 0);
  std::string error;
  EXPECT_FALSE(keeper.UnbanInFile("steam_1", &error)) << "no ban list yet";
  // The SaveGames folder does not exist yet either, so the first ban has to create both folder and
  // file.
  ASSERT_TRUE(keeper.BanInFile("steam_1", &error)) << error;
  ASSERT_TRUE(keeper.BanInFile("steam_2", &error)) << error;
  EXPECT_EQ(keeper.BanList(), (std::set<std::string>{"steam_1", "steam_2"}));
  ASSERT_TRUE(keeper.UnbanInFile("steam_1", &error)) << error;
  // No comment follows the id, because this keeper has seen no player under it and has no name to
  // write.
  EXPECT_EQ(ReadAll(std::filesystem::u8path(paths.banList)), "steam_2\r\n");
  // The file now exists but lacks the id, which is still a failure, and the error text says it is
  // not on the list.
  EXPECT_FALSE(keeper.UnbanInFile("steam_1", &error));
  EXPECT_NE(error.find("不在"), std::string::npos);
}

TEST(JoinLeaveWatch, AfterTheStartByThePanelTheFirstLookReportsJoins) {
  JoinLeaveWatch watch;
  const std::vector<PlayerInfo> there{Player("Ann", "steam_1"),
                                      Player("Lo", "steam_7", 0, kLoading)};
  // The first look of a fresh watch is only the baseline that later looks are compared with.
  EXPECT_TRUE(watch.Seen(there).joined.empty()) << "found running: they were there before";
  watch.Reset();
  // Tells the watch that the server began empty, so whoever is in the next look has joined. Lo is
  // still loading and is left out.
  watch.StartedHere();
  const PlayerChanges changes = watch.Seen(there);
  ASSERT_EQ(changes.joined.size(), 1u);
  EXPECT_EQ(changes.joined[0].userId, "steam_1");
}


// Saved by Notepad as "Unicode", then held by an editor (here a pipe: the
// tests run with every right, so no permission keeps a regular file from
// them): nobody on the list is kicked, the list is never rewritten with
// only the new id, and the log says it once.
TEST_F(KeeperFixture, AWhitelistInUtf16OrHeldUnreadableKicksNobodyOnIt) {
  const std::filesystem::path file = std::filesystem::u8path(paths.whitelist);
  // "friend2" has no platform prefix, so it is recognised only if the UTF-16 text is decoded
  // properly.
  WriteAll(file, ListBytesOfText("# friends\r\nsteam_1\r\nfriend2\r\n", ListEncoding::kUtf16Le));
  keeper.Open(kT0, 0);
  const std::vector<PlayerInfo> online{Player("Ann", "steam_1"), Player("Bo", "friend2"),
                                       Player("Eve", "steam_6")};
  std::vector<PlayerInfo> kick = keeper.Seen(online, kT0, true);
  ASSERT_EQ(kick.size(), 1u);
  EXPECT_EQ(kick[0].userId, "steam_6");
  keeper.KickDone("steam_6");
  // Reads the file again when called, so a kick already queued can be dropped if the player has
  // been listed in the meantime.
  EXPECT_FALSE(RosterKeeper::StillOffWhitelist(paths.whitelist, "steam_1"));
  EXPECT_TRUE(RosterKeeper::StillOffWhitelist(paths.whitelist, "steam_6"));

  std::filesystem::remove(file);
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a plain
  // blocking read of the list would hang the test.
  ASSERT_EQ(mkfifo(paths.whitelist.c_str(), 0600), 0);
  for (int look = 1; look <= 3; ++look) {
    kick = keeper.Seen(online, kT0 + 30 * look, true);
    ASSERT_EQ(kick.size(), 1u) << "the last list read still holds";
    EXPECT_EQ(kick[0].userId, "steam_6");
    // Without this the kick would stay pending and the next look would return nobody.
    keeper.KickDone("steam_6");
  }
  EXPECT_EQ(keeper.Whitelist().size(), 2u);
  EXPECT_FALSE(RosterKeeper::StillOffWhitelist(paths.whitelist, "steam_6"))
      << "a queued kick is not sent on a list that cannot be read";
  size_t lines = 0;
  for (const std::string& line : logged) lines += line.find("无法读取") != std::string::npos;
  // Three looks failed to read the list, but the message appears once, not per look.
  EXPECT_EQ(lines, 1u);
  std::string error;
  EXPECT_FALSE(keeper.AddToWhitelist("steam_6", &error));
  struct stat info {};
  // stat looks at the path without opening it, so the pipe cannot block it.
  ASSERT_EQ(stat(paths.whitelist.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the held list was replaced";

  // Readable again, with the new id added by the host: Eve stays.
  std::filesystem::remove(file);
  // The other byte order this time: the encoding has to be found from the new file, not remembered
  // from the old one.
  WriteAll(file, ListBytesOfText("steam_1\r\nfriend2\r\nsteam_6\r\n", ListEncoding::kUtf16Be));
  EXPECT_TRUE(keeper.Seen(online, kT0 + 200, true).empty());
  ASSERT_TRUE(keeper.AddToWhitelist("steam_7", &error)) << error;
  // steam_7 was never in a look of this keeper, so the added line has no name behind it.
  EXPECT_EQ(ListTextOfBytes(ReadAll(file), nullptr),
            "steam_1\r\nfriend2\r\nsteam_6\r\nsteam_7\r\n");
}

// A keeper that never read the list (it was held from the start) kicks
// nobody: no list known is not an empty list.
TEST_F(KeeperFixture, AWhitelistUnreadableFromTheStartKicksNobody) {
  std::filesystem::create_directories(std::filesystem::u8path(paths.whitelist).parent_path());
  ASSERT_EQ(mkfifo(paths.whitelist.c_str(), 0600), 0);
  keeper.Open(kT0, 0);
  // Ann would be kicked if the unread list were taken as empty.
  EXPECT_TRUE(keeper.Seen({Player("Ann", "steam_1")}, kT0, true).empty());
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("读到名单之前不踢出任何人"), std::string::npos) << logged[0];

  // The game's ban list held the same way is never replaced by a list of
  // the one id being banned.
  std::filesystem::create_directories(std::filesystem::u8path(paths.banList).parent_path());
  ASSERT_EQ(mkfifo(paths.banList.c_str(), 0600), 0);
  std::string error;
  // Adding an id means rewriting the whole file, so when its present content cannot be read the
  // ban must fail and leave the file alone.
  EXPECT_FALSE(keeper.BanInFile("steam_9", &error));
  EXPECT_NE(error.find("无法读取"), std::string::npos) << error;
  struct stat info {};
  ASSERT_EQ(stat(paths.banList.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the held ban list was replaced";
}

}  // namespace
}  // namespace korvane
