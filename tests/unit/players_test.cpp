// What the panel makes of the server's players: rows, platforms, joins and
// leaves, the pace of broadcasts and the texts of figures and problems.
#include <gtest/gtest.h>

#include <map>

#include "players/players.h"
#include "server/server_api_client.h"

namespace korvane {
namespace {

// The playerId of a player who is still loading. The default id in Player() must differ from it,
// or every sample player would count as loading.
constexpr char kLoading[] = "00000000000000000000000000000000";

// The figures are fixed, and the row test below depends on them, fractions included. Callers that
// pass no playerId all get the same one, so a test that matches players by playerId has to pass
// its own.
PlayerInfo Player(const std::string& name, const std::string& userId,
                  const std::string& playerId = "7A1B2C3D000000000000000000000001") {
  PlayerInfo p;
  p.name = name;
  p.accountName = name + "_acc";
  p.userId = userId;
  p.playerId = playerId;
  p.level = 12;
  p.ping = 35.4;
  p.locationX = -1234.6;
  p.locationY = 5678.2;
  return p;
}

// Keeps order and duplicates, so comparing the result with a list also checks how many players
// there are.
std::vector<std::string> Names(const std::vector<PlayerInfo>& players) {
  std::vector<std::string> names;
  for (const PlayerInfo& p : players) names.push_back(p.name);
  return names;
}

// The part before the underscore picks the platform, in either case. gdk and xbox both mean Xbox,
// and a prefix that is not known is shown as it stands (switch_9 gives "switch"). With no
// underscore, or nothing before it, the answer is 未知.
TEST(Players, PlatformComesFromTheUserIdPrefix) {
  const struct {
    const char* userId;
    const char* platform;
  } kCases[] = {
      {"steam_76561198000000001", "Steam"}, {"ps5_4611686018", "PS5"}, {"gdk_2535412", "Xbox"},
      {"xbox_123", "Xbox"},                 {"STEAM_1", "Steam"},      {"switch_9", "switch"},
      {"76561198000000001", "未知"},        {"_x", "未知"},            {"", "未知"},
  };
  for (const auto& c : kCases) EXPECT_EQ(PlatformOfUser(c.userId), c.platform) << c.userId;
}

TEST(Players, RowsAreSortedByNameAndMarkLoadingPlayers) {
  // The input is not in the expected order, so the row indexes below hold only if PlayerRows
  // sorts.
  std::vector<PlayerInfo> players = {Player("王五", "steam_3"), Player("", "ps5_9", kLoading),
                                     Player("Alice", "gdk_1"), Player("张三", "steam_2", "")};
  std::vector<PlayerRow> rows = PlayerRows(players);
  // Stops the test here on a wrong count, since the checks below index up to rows[3].
  ASSERT_EQ(rows.size(), 4u);
  // UTF-8 byte order: empty, ASCII, then the ideographs by code point.
  EXPECT_EQ(rows[0].userId, "ps5_9");
  EXPECT_EQ(rows[1].name, "Alice");
  EXPECT_EQ(rows[2].name, "张三");  // U+5F20 before U+738B
  EXPECT_EQ(rows[3].name, "王五");
  EXPECT_TRUE(rows[0].loading);
  // Player() gave this player level 12 and ping 35.4 as well; a loading row must hide both.
  EXPECT_EQ(rows[0].level, kLoadingText);
  EXPECT_EQ(rows[0].ping, "-");
  EXPECT_TRUE(rows[2].loading) << "a missing playerId counts as loading";
  EXPECT_FALSE(rows[1].loading);
  EXPECT_EQ(rows[1].level, "12");
  EXPECT_EQ(rows[1].ping, "35 ms");
  // Coordinates are rounded, not cut off: -1234.6 becomes -1235, where truncation would give
  // -1234.
  EXPECT_EQ(rows[1].location, "-1235, 5678");
  EXPECT_EQ(rows[1].platform, "Xbox");
  EXPECT_EQ(rows[1].account, "Alice_acc");
}

// Two lists are matched by userId alone, so neither a new name nor a new position in the list
// counts as a change.
TEST(Players, DiffFindsJoinsAndLeavesByUserIdAndIgnoresLoadingPlayers) {
  const std::vector<PlayerInfo> before = {Player("张三", "steam_1"), Player("李四", "steam_2"),
                                          Player("", "ps5_7", kLoading)};
  // 李四 left, 王五 joined, 张三 renamed (same account), ps5_7 still loading,
  // gdk_8 began loading.
  const std::vector<PlayerInfo> now = {Player("张三丰", "steam_1"), Player("王五", "steam_3"),
                                       Player("", "ps5_7", kLoading),
                                       Player("", "gdk_8", kLoading)};
  PlayerChanges changes = DiffPlayers(before, now);
  // The whole list is compared, so a rename taken for a join, or gdk_8 counted before it has
  // loaded, would add a name and fail.
  EXPECT_EQ(Names(changes.joined), std::vector<std::string>{"王五"});
  EXPECT_EQ(Names(changes.left), std::vector<std::string>{"李四"});

  // A loading player that has loaded now joins; one that left while loading
  // never joined, so it does not leave.
  PlayerChanges loaded = DiffPlayers(now, {Player("小明", "ps5_7"), Player("王五", "steam_3"),
                                           Player("张三丰", "steam_1")});
  // steam_1 and steam_3 have swapped places since the list before, yet neither may appear here.
  EXPECT_EQ(Names(loaded.joined), std::vector<std::string>{"小明"});
  EXPECT_TRUE(loaded.left.empty());
}

// The ids a player has before it has loaded: all zeros (8 or 32 of them,
// as hosting tools' trackers note) or a negative number, as text or as a
// JSON number. None of them is a join.
TEST(Players, ZeroAndNegativeIdsAreLoadingPlayersNeverAJoin) {
  for (const char* id : {"00000000", "00000000000000000000000000000000", "-1", "-2147483648"}) {
    SCOPED_TRACE(id);
    const PlayerInfo p = Player("新人", "steam_9", id);
    EXPECT_TRUE(IsLoading(p));
    EXPECT_TRUE(DiffPlayers({}, {p}).joined.empty());
  }
  EXPECT_FALSE(IsLoading(Player("老玩家", "steam_1", "28F2DED7000000000000000000000000")));
  std::vector<PlayerInfo> parsed;
  ASSERT_TRUE(ParsePlayers(R"({"players":[{"name":"a","userId":"steam_5","playerId":-1}]})", &parsed));
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].playerId, "-1");
  EXPECT_TRUE(IsLoading(parsed[0]));
}

// The first list after construction or Reset is only a baseline and reports nothing. Each later
// list is compared with the one before it.
TEST(Players, WatchStartsQuietlyAndReportsAfterwards) {
  JoinLeaveWatch watch;
  PlayerChanges first = watch.Seen({Player("张三", "steam_1")});
  EXPECT_TRUE(first.joined.empty() && first.left.empty());
  PlayerChanges second = watch.Seen({Player("李四", "steam_2")});
  EXPECT_EQ(Names(second.joined), std::vector<std::string>{"李四"});
  EXPECT_EQ(Names(second.left), std::vector<std::string>{"张三"});
  // The second list has replaced the first as the baseline; otherwise 李四 would join again.
  EXPECT_TRUE(watch.Seen({Player("李四", "steam_2")}).joined.empty());
  // Without the reset the next list would report 王五 as joined and 李四 as left.
  watch.Reset();
  PlayerChanges afterReset = watch.Seen({Player("王五", "steam_3")});
  EXPECT_TRUE(afterReset.joined.empty() && afterReset.left.empty());
}

TEST(Players, BroadcastsAreAtLeastASecondApart) {
  BroadcastPacer pacer;
  // Nothing has been sent yet, so there is nothing to wait for.
  EXPECT_EQ(pacer.WaitBefore(5000), 0);
  // Only Sent starts the interval. The WaitBefore calls that follow just ask, and the wait is 1000
  // less the time since 5000: at 5400 it is 1000 - 400 = 600.
  pacer.Sent(5000);
  EXPECT_EQ(pacer.WaitBefore(5000), 1000);
  EXPECT_EQ(pacer.WaitBefore(5400), 600);
  EXPECT_EQ(pacer.WaitBefore(5999), 1);
  // The interval ends exactly at 1000; a later time gives 0, never a negative wait.
  EXPECT_EQ(pacer.WaitBefore(6000), 0);
  EXPECT_EQ(pacer.WaitBefore(90000), 0);
}

TEST(Players, FiguresAndTooltipTexts) {
  ServerMetrics m;
  m.currentPlayers = 3;
  m.maxPlayers = 32;
  m.serverFps = 59.84;
  m.serverFrameTimeMs = 16.71;
  // 7439 seconds. The text below says 2小时03分, so the leftover 59 seconds are dropped, not rounded
  // up to 04.
  m.uptimeSeconds = 2 * 3600 + 3 * 60 + 59;
  m.days = 5;
  EXPECT_EQ(FiguresText(m, "v0.3.1"),
            "在线 3/32  |  FPS 59.8 (16.7 ms)  |  已运行 2小时03分  |  游戏第 5 天  |  版本 v0.3.1");
  EXPECT_EQ(StatusTipText(m), "在线玩家 3/32  FPS 59.8");
  EXPECT_EQ(UptimeText(0), "0分");
  EXPECT_EQ(UptimeText(59 * 60 + 59), "59分");
  // Hours get two digits once a day stands before them (02小时), but not when they come first, as in
  // 2小时03分 above.
  EXPECT_EQ(UptimeText(86400 + 3600 * 2 + 60 * 3), "1天02小时03分");
  // A negative uptime is treated as zero.
  EXPECT_EQ(UptimeText(-5), "0分");
}

TEST(Players, ProblemTextSaysWhyAndHowToTurnTheApiOn) {
  ApiResult ok;
  ok.code = ErrorCode::kOk;
  EXPECT_EQ(ApiProblemText(true, ok), "");
  ApiResult refused;
  refused.code = ErrorCode::kUnauthorized;
  refused.status = 401;
  ApiResult unreachable;
  unreachable.code = ErrorCode::kUnreachable;
  // With the API switched off the advice is about the setting, even though the result itself says
  // unreachable.
  const std::string off = ApiProblemText(false, unreachable);
  EXPECT_NE(off.find("未开启"), std::string::npos);
  EXPECT_NE(off.find("RESTAPIEnabled 设为 True"), std::string::npos);
  EXPECT_NE(off.find("配置开服设置"), std::string::npos);
  // A refusal while the API is on points to the password and names its key in the settings.
  const std::string password = ApiProblemText(true, refused);
  EXPECT_NE(password.find("密码"), std::string::npos);
  EXPECT_NE(password.find("AdminPassword"), std::string::npos);
  EXPECT_NE(ApiProblemText(true, unreachable).find("RESTAPIEnabled"), std::string::npos);
  for (const std::string& text : {off, password, ApiProblemText(true, unreachable)}) {
    EXPECT_EQ(text.find('\n'), std::string::npos) << "one line: " << text;
  }
}

// A player is matched to a guild by userId or, failing that, by playerId.
TEST(Players, GuildsFromTheGameDataAnswerJoinTheirPlayers) {
  // Players stand wherever the answer puts them, in either spelling.
  const std::string body = R"({"worldTime": 1, "actors": {"players": [
      {"name": "阿珍", "userId": "ps5_2", "guild": {"name": "北方公会"}},
      {"name": "老王", "user_id": "gdk_3", "guild_name": "南方"},
      {"name": "新人", "playerId": "7A1B2C3D000000000000000000000009", "guildName": "东方"},
      {"name": "无公会", "userId": "steam_4"}]}, "pals": [{"guildName": "野生"}]})";
  std::vector<PlayerGuild> guilds;
  ASSERT_TRUE(ParseGameDataGuilds(body, &guilds));
  // 无公会 has no guild and the pal has a guildName but no id, so neither yields an entry.
  ASSERT_EQ(guilds.size(), 3u);
  // The list is used again below, so a failed parse must leave the three guilds in place.
  EXPECT_FALSE(ParseGameDataGuilds("not json", &guilds));

  const std::vector<PlayerRow> rows = PlayerRows(
      {Player("阿珍", "ps5_2"), Player("老王", "gdk_3"),
       Player("新人", "steam_9", "7A1B2C3D000000000000000000000009"), Player("无公会", "steam_4"),
       Player("", "steam_5", kLoading)},
      guilds);
  std::map<std::string, std::string> guildOf;
  // Rows come back sorted by name, so they are looked up by userId instead of by index.
  for (const PlayerRow& r : rows) guildOf[r.userId] = r.guild;
  EXPECT_EQ(guildOf["ps5_2"], "北方公会");
  EXPECT_EQ(guildOf["gdk_3"], "南方");
  EXPECT_EQ(guildOf["steam_9"], "东方");  // by playerId when the answer has no userId
  EXPECT_EQ(guildOf["steam_4"], "");
  EXPECT_EQ(guildOf["steam_5"], "");
  // Without the endpoint the rows are as before.
  EXPECT_EQ(PlayerRows({Player("阿珍", "ps5_2")})[0].guild, "");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// What the main window and the tray show of a running server without a
// hover: players, FPS and uptime, or a dash and how to get them.
TEST(PlayersGlance, TheMainWindowAndTheTrayShowPlayersFpsAndUptime) {
  ServerMetrics m;
  m.currentPlayers = 3;
  m.maxPlayers = 32;
  m.serverFps = 59.84;
  struct Case {
    const char* name;
    std::optional<ServerMetrics> metrics;
    std::optional<int64_t> uptime;
    bool apiEnabled;
    std::string glance;
    std::string tip;
  } cases[] = {
      {"running with figures", m, 2 * 3600 + 3 * 60, true,
       "在线玩家 3/32  ···  服务端 FPS 59.8  ···  已运行 2小时03分",
       "Korvane  ···  运行中  ···  在线玩家 3/32  ···  已运行 2小时03分"},
      {"running, the API off", std::nullopt, 5 * 60, false,
       "在线玩家 —  ···  服务端 FPS —  ···  已运行 5分  (开启 REST API 后显示玩家和 FPS)",
       "Korvane  ···  运行中  ···  在线玩家 —  ···  已运行 5分"},
      {"running, no answer yet", std::nullopt, 5 * 60, true,
       "在线玩家 —  ···  服务端 FPS —  ···  已运行 5分", "Korvane  ···  运行中  ···  在线玩家 —  ···  已运行 5分"},
      {"stopped", std::nullopt, std::nullopt, true, "", "Korvane  ···  运行中"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GlanceText(c.metrics, c.uptime, c.apiEnabled), c.glance);
    EXPECT_EQ(TrayTipText("运行中", c.metrics, c.uptime), c.tip);
  }
}

TEST(PlayersGlance, UptimeCountsAcrossMidnightAndMonthEnds) {
  EXPECT_EQ(SecondsBetween({2024, 1, 31, 23, 59, 0}, {2024, 2, 1, 0, 1, 30}), 150);
  EXPECT_EQ(SecondsBetween({2024, 2, 28, 12, 0, 0}, {2024, 3, 1, 12, 0, 0}), 2 * 86400);
  EXPECT_EQ(SecondsBetween({2024, 1, 2, 0, 0, 0}, {2024, 1, 1, 0, 0, 0}), 0);  // clock set back
}

}  // namespace
}  // namespace korvane
