// Who is playing and what happened, through the real program and the server
// stand-in: the players window (list, kick, ban, unban, broadcast, figures,
// the hint when the API is off), joins and leaves in the activity log, the
// activity log viewer, and the notification area (icon, menu, balloons,
// minimising to it) with the status line's tooltip.
#include <gtest/gtest.h>
#include <winsock2.h>
// Winsock first: windows.h must not bring in the older winsock.h.
#include <windows.h>
#include <commctrl.h>

#include <nlohmann/json.hpp>


#include "common/control_ids.h"
#include "common/ini.h"
#include "common/settings.h"
#include "driver.h"
#include "standins.h"

namespace korvane::e2e {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// The path is relative to the run's folder. InstallServer writes this file before the panel
// starts, and the tray test reads it back to see that a choice was stored.
const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";
// Passed as the playerId of a player who is still loading. The window then shows 载入中 in place of
// the level, and the activity log names no join or leave for that player.
const char kLoadingId[] = "00000000000000000000000000000000";
// The tray test posts this number straight to the tray window, so it has to equal the program's
// own value; otherwise the simulated right click goes unrecognised and no menu opens.
const UINT kMsgTrayIcon = WM_APP + 50;  // the icon's callback message (tray_feature_win.cpp)

Json Player(const std::string& name, const std::string& userId,
            const std::string& playerId = "5F3C0A11000000000000000000000001") {
  return {{"name", name}, {"accountName", "acct_" + userId}, {"userId", userId},
          {"playerId", playerId}, {"level", 17}, {"ping", 48.0}};
}

// The player is taken by value, so adding the guild changes a copy and Player's own entries stay
// without that key. The window test looks for the name in column 7.
Json GuildMember(Json player, const std::string& guild) {
  player["guild"] = guild;
  return player;
}

// The launcher and server stand-ins with the API on (or off) and a script
// of player lists; the joins-and-leaves look every second.
void InstallServer(const RunDir& run, const Json& players, bool apiEnabled = true) {
  InstallStandIns(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}, {"players", players}});
  WriteApiSettings(run, apiEnabled, FreePort(), "file-pw");
  IniDocument ini;
  ini.Set(settings::kPlayersPollSeconds.section, settings::kPlayersPollSeconds.key, "1");
  // No SteamCMD before the start.
  ini.Set(settings::kAutoUpdateServer.section, settings::kAutoUpdateServer.key, "0");
  // Has to be on disk before the Panel is constructed, so the program starts with the one-second
  // look and without the update. Each test here calls InstallServer first for that reason.
  run.Write(kSettings, ini.ToBytes());
}

// Posted, not sent: a handler that opens a message box or a menu would hold a SendMessage call
// until someone closed it, and the test itself is what closes it.
void Command(HWND window, int id) { PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// Reads column 6, the user id, row by row and gives -1 when nobody matches. Rows move when a
// player leaves, so the tests look a row up again before using it after a change.
int RowOf(DWORD pid, HWND list, const std::string& userId) {
  for (int row = 0; row < ListCount(list); ++row) {
    if (ListCell(pid, list, row, 6) == userId) return row;
  }
  return -1;
}

// Returns false as soon as a dialog (class #32770, which message boxes use too) shows up; a true
// result takes the full ms, because absence can only be shown by waiting it out.
bool NoBoxFor(DWORD pid, int ms) {
  return !WaitUntil([&] { return !TopWindows(pid, L"#32770").empty(); }, ms);
}

TEST(Players, WindowListsKicksBansUnbansAndBroadcasts) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, Json::array({{{"at_ms", 0},
                                   {"players",
                                    {Player("张三丰", "steam_76561198000000001"),
                                     Player("小龙女", "ps5_4611686018000002"),
                                     GuildMember(Player("李逍遥", "gdk_2535400000000003"), "蜀山"),
                                     Player("新来的", "xbox_77", kLoadingId)}}}}));
  Panel panel(run);
  // The game-data endpoint adds each player's guild.
  panel.Click(ids::kGameDataApiCheckbox);
  ASSERT_TRUE(WaitUntil([&] { return panel.Checked(ids::kGameDataApiCheckbox); }));
  ASSERT_TRUE(StartServer(panel));
  Command(panel.main(), ids::kMenuPlayers);
  HWND window = WaitForWindow(panel.pid(), "在线玩家", L"KorvanePlayers");
  ASSERT_TRUE(window);
  HWND list = Child(window, ids::kPlayersList);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 4; }, 15000));
  const int gdk = RowOf(panel.pid(), list, "gdk_2535400000000003");
  EXPECT_EQ(ListCell(panel.pid(), list, gdk, 5), "Xbox");
  EXPECT_TRUE(WaitUntil([&] {
    return ListCell(panel.pid(), list, RowOf(panel.pid(), list, "gdk_2535400000000003"), 7) == "蜀山";
  }));
  // Sorted by name (code point order of the UTF-8 names), Chinese intact.
  std::vector<std::string> names;
  for (int row = 0; row < 4; ++row) names.push_back(ListCell(panel.pid(), list, row, 0));
  EXPECT_EQ(names, (std::vector<std::string>{"小龙女", "张三丰", "新来的", "李逍遥"}));
  const int loading = RowOf(panel.pid(), list, "xbox_77");
  ASSERT_GE(loading, 0);
  EXPECT_EQ(ListCell(panel.pid(), list, loading, 2), "载入中");
  const int steam = RowOf(panel.pid(), list, "steam_76561198000000001");
  EXPECT_EQ(ListCell(panel.pid(), list, steam, 2), "17");
  EXPECT_EQ(ListCell(panel.pid(), list, steam, 5), "Steam");
  EXPECT_EQ(ListCell(panel.pid(), list, RowOf(panel.pid(), list, "ps5_4611686018000002"), 5),
            "PS5");
  const std::string figures = WindowText(Child(window, ids::kPlayersFiguresLine));
  EXPECT_NE(figures.find("在线 4/"), std::string::npos) << figures;
  EXPECT_NE(figures.find("FPS"), std::string::npos) << figures;
  EXPECT_NE(figures.find("版本 v"), std::string::npos) << figures;
  // The status line's tooltip followed the same look; its text did not change.
  EXPECT_TRUE(WaitUntil([&] {
    return ReadText(run.UiLog()).find("status-tip|在线玩家 4/") != std::string::npos;
  })) << ReadText(run.UiLog());
  // The same figures without hovering: the line under the status, and the
  // tray icon's tip.
  EXPECT_TRUE(WaitUntil([&] {
    return panel.Text(ids::kServerFiguresLabel).find("在线玩家 4/") != std::string::npos;
  })) << panel.Text(ids::kServerFiguresLabel);
  EXPECT_NE(panel.Text(ids::kServerFiguresLabel).find("服务端 FPS "), std::string::npos);
  EXPECT_NE(panel.Text(ids::kServerFiguresLabel).find("已运行 "), std::string::npos);
  EXPECT_TRUE(WaitUntil([&] {
    return ReadText(run.UiLog()).find("tray-tip|Korvane  ···  运行中  ···  在线玩家 4/") !=
           std::string::npos;
  })) << ReadText(run.UiLog());

  // Kick with a message.
  SelectListRow(panel.pid(), list, steam);
  SetText(window, ids::kPlayersMessageBox, "请文明游戏");
  Click(window, ids::kKickButton);
  ASSERT_TRUE(WaitUntil([&] { return !RequestsTo(run, "kick").empty(); }));
  Json kick = Json::parse(RequestsTo(run, "kick")[0]["body"].get<std::string>());
  EXPECT_EQ(kick["userid"], "steam_76561198000000001");
  EXPECT_EQ(kick["message"], "请文明游戏");
  EXPECT_TRUE(LogHas(run, "[kick] 踢出 张三丰 (steam_76561198000000001): 请文明游戏"))
      << ActivityLogText(run);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 3; }));

  // Ban asks first; "No" sends nothing, "Yes" bans.
  const int ps5 = RowOf(panel.pid(), list, "ps5_4611686018000002");
  ASSERT_GE(ps5, 0);
  SelectListRow(panel.pid(), list, ps5);
  SetText(window, ids::kPlayersMessageBox, "外挂");
  Click(window, ids::kBanButton);
  auto question = WaitForMessageBox(panel.pid(), 10000, "封禁玩家");
  ASSERT_TRUE(question);
  EXPECT_NE(question->text.find("小龙女"), std::string::npos) << question->text;
  Answer(*question, IDNO);
  EXPECT_FALSE(WaitUntil([&] { return !RequestsTo(run, "ban").empty(); }, 1500));
  SelectListRow(panel.pid(), list, RowOf(panel.pid(), list, "ps5_4611686018000002"));
  Click(window, ids::kBanButton);
  question = WaitForMessageBox(panel.pid(), 10000, "封禁玩家");
  ASSERT_TRUE(question);
  Answer(*question, IDYES);
  ASSERT_TRUE(WaitUntil([&] { return !RequestsTo(run, "ban").empty(); }));
  Json ban = Json::parse(RequestsTo(run, "ban")[0]["body"].get<std::string>());
  EXPECT_EQ(ban["userid"], "ps5_4611686018000002");
  EXPECT_EQ(ban["message"], "外挂");
  EXPECT_TRUE(LogHas(run, "[ban] 封禁 小龙女 (ps5_4611686018000002): 外挂"));

  // Unban by user id.
  SetText(window, ids::kUnbanBox, " ps5_4611686018000002 ");
  Click(window, ids::kUnbanButton);
  ASSERT_TRUE(WaitUntil([&] { return !RequestsTo(run, "unban").empty(); }));
  EXPECT_EQ(Json::parse(RequestsTo(run, "unban")[0]["body"].get<std::string>())["userid"],
            "ps5_4611686018000002");
  EXPECT_TRUE(LogHas(run, "[unban] 解除封禁 ps5_4611686018000002"));

  // Two broadcasts pressed at once arrive a second apart, as UTF-8.
  const std::string first = "服务器将在 5 分钟后重启，请下线！";
  const std::string second = "第二条：感谢各位帕鲁训练师 🎉";
  SetText(window, ids::kBroadcastBox, first);
  SendMessageW(Child(window, ids::kBroadcastButton), BM_CLICK, 0, 0);
  SetText(window, ids::kBroadcastBox, second);
  SendMessageW(Child(window, ids::kBroadcastButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return RequestsTo(run, "announce").size() == 2; }));
  const std::vector<Json> sent = RequestsTo(run, "announce");
  EXPECT_EQ(Json::parse(sent[0]["body"].get<std::string>())["message"], first);
  EXPECT_EQ(Json::parse(sent[1]["body"].get<std::string>())["message"], second);
  EXPECT_GE(sent[1]["time_ms"].get<int64_t>() - sent[0]["time_ms"].get<int64_t>(), 1000);
  EXPECT_TRUE(LogHas(run, "[broadcast] 广播: " + second));
  EXPECT_TRUE(TopWindows(panel.pid(), L"#32770").empty());
  SaveScreenshot("players_window", window);

  // A kick of an Xbox (Game Pass) player reaches the server with the whole id.
  SelectListRow(panel.pid(), list, RowOf(panel.pid(), list, "gdk_2535400000000003"));
  Click(window, ids::kKickButton);
  ASSERT_TRUE(WaitUntil([&] { return RequestsTo(run, "kick").size() == 2; }));
  EXPECT_EQ(Json::parse(RequestsTo(run, "kick")[1]["body"].get<std::string>())["userid"],
            "gdk_2535400000000003");
  EXPECT_TRUE(panel.Close());
}

// The script changes its list at 0, 6 and 12 seconds, while the panel looks every second, so each
// list is seen several times before the next replaces it. 阿珍 appears in the second list and 老王 is
// missing from the third, which gives one join and one leave to wait for.
TEST(Players, JoinsAndLeavesAreLoggedWithTheWindowClosed) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, Json::array({
                         {{"at_ms", 0}, {"players", {Player("老王", "steam_1")}}},
                         {{"at_ms", 6000},
                          {"players",
                           {Player("老王", "steam_1"), Player("阿珍", "ps5_2"),
                            Player("", "gdk_3", kLoadingId)}}},
                         {{"at_ms", 12000}, {"players", {Player("阿珍", "ps5_2")}}},
                     }));
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  ASSERT_TRUE(LogHas(run, "[player-join] 加入: 阿珍 (ps5_2)", 20000)) << ActivityLogText(run);
  ASSERT_TRUE(LogHas(run, "[player-leave] 离开: 老王 (steam_1)", 20000)) << ActivityLogText(run);
  // Read once, after the leave is logged, because that leave shows the third list has been looked
  // at. The order checks below compare offsets within this one text.
  const std::string log = ActivityLogText(run);
  EXPECT_EQ(log.find("gdk_3"), std::string::npos) << "a loading player neither joins nor leaves";
  // Without -enable-gamedata-api the endpoint's 404 is quietly not used.
  EXPECT_EQ(log.find("game-data"), std::string::npos) << log;
  // There at the first look after the panel itself started the server: he
  // joined then, and is logged once.
  const std::string wangJoins = "[player-join] 加入: 老王 (steam_1)";
  const size_t wangJoined = log.find(wangJoins);
  EXPECT_NE(wangJoined, std::string::npos) << log;
  EXPECT_LT(wangJoined, log.find("加入: 阿珍"));
  // The search begins just behind the first entry, so a hit would be a second join for the same
  // player.
  EXPECT_EQ(log.find("加入: 老王", wangJoined + wangJoins.size()), std::string::npos) << log;
  EXPECT_LT(log.find("加入: 阿珍"), log.find("离开: 老王"));
  EXPECT_TRUE(TopWindows(panel.pid(), L"KorvanePlayers").empty());
  EXPECT_TRUE(panel.Close());
}

TEST(Players, WithTheApiOffTheWindowSaysHowToTurnItOnAndNoBoxAppears) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, Json::array({{{"at_ms", 0}, {"players", {Player("老王", "steam_1")}}}}),
                false);
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  Command(panel.main(), ids::kMenuPlayers);
  HWND window = WaitForWindow(panel.pid(), "在线玩家", L"KorvanePlayers");
  ASSERT_TRUE(window);
  HWND line = Child(window, ids::kPlayersProblemLine);
  ASSERT_TRUE(WaitUntil([&] { return !WindowText(line).empty(); }));
  const std::string hint = WindowText(line);
  EXPECT_NE(hint.find("RESTAPIEnabled 设为 True"), std::string::npos) << hint;
  EXPECT_NE(hint.find("配置开服设置"), std::string::npos) << hint;
  EXPECT_TRUE(IsWindowVisible(line));
  EXPECT_EQ(ListCount(Child(window, ids::kPlayersList)), 0);
  // Two refreshes later: still the line, never a box.
  EXPECT_TRUE(NoBoxFor(panel.pid(), 11000));
  EXPECT_EQ(WindowText(line), hint);
  EXPECT_TRUE(RequestsTo(run, "players").empty());
  EXPECT_TRUE(panel.Close());
}

// Local date as eight digits, such as 20250107, the form used in the log's file name.
std::string Today() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[32];
  snprintf(buf, sizeof buf, "%04d%02d%02d", t.wYear, t.wMonth, t.wDay);
  return buf;
}

std::string TodayDash() {
  const std::string d = Today();
  // Cuts the eight digits into 4, 2 and 2: 20250107 becomes 2025-01-07, the form used at the start
  // of each log line.
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
}

TEST(ActivityLogViewer, ShowsRecentLinesNewestFirstFiltersAndShowsTheFolder) {
  RunDir run;
  const std::string day = TodayDash();
  run.Write("PaLWorld_Data\\Logs\\Korvane-" + Today() + ".log",
            day + " 00:00:01 [start] pid 100\r\n" + day + " 00:00:02 [crash] 服务端进程 100 已意外结束\r\n" +
                day + " 00:00:03 [player-join] 加入: 阿珍 (ps5_2)\r\n" + day +
                " 00:00:04 [backup-failed] 空间不足\r\n");
  // A crash line from an old file: were it shown, it would also turn up under the error filter and
  // make three rows there.
  run.Write("PaLWorld_Data\\Logs\\Korvane-20200101.log", "2020-01-01 00:00:00 [crash] 太旧\r\n");
  Panel panel(run);
  Command(panel.main(), ids::kMenuActivityLog);
  HWND window = WaitForWindow(panel.pid(), "运行日志", L"KorvaneActivityLog");
  ASSERT_TRUE(window);
  HWND list = Child(window, ids::kLogList);
  // The program's own start may add lines; the written ones come in order.
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list) >= 4; }));
  std::vector<std::string> texts;
  for (int row = 0; row < ListCount(list); ++row) {
    texts.push_back(ListCell(panel.pid(), list, row, 2));
  }
  // The written block is found by its newest text, since lines the program logged itself may stand
  // above it. The next three rows must then be the older entries in reverse order.
  const auto at = std::find(texts.begin(), texts.end(), "空间不足");
  ASSERT_NE(at, texts.end());
  EXPECT_EQ(std::vector<std::string>(at, at + 4),
            (std::vector<std::string>{"空间不足", "加入: 阿珍 (ps5_2)", "服务端进程 100 已意外结束",
                                      "pid 100"}));
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "太旧"), texts.end());
  // The distance from the beginning is the row number: 0 if the program added nothing above, 1 if
  // it added one line.
  EXPECT_EQ(ListCell(panel.pid(), list, static_cast<int>(at - texts.begin()), 0),
            day + " 00:00:04");

  // 错误 (the sixth choice): the crash and the failed backup.
  HWND filter = Child(window, ids::kLogFilterBox);
  // CB_SETCURSEL counts from zero and does not notify the parent window, so the CBN_SELCHANGE a
  // user's choice would cause is posted separately.
  SendMessageW(filter, CB_SETCURSEL, 6, 0);
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(ids::kLogFilterBox, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(filter));
  ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 2; }));
  EXPECT_EQ(ListCell(panel.pid(), list, 0, 1), "backup-failed");
  EXPECT_EQ(ListCell(panel.pid(), list, 1, 1), "crash");
  EXPECT_NE(WindowText(Child(window, ids::kLogCountLine)).find("共 2 条"), std::string::npos);

  Click(window, ids::kLogFolderButton);
  const std::string folder = Utf8(run.dataDir().wstring()) + "\\Logs";
  EXPECT_TRUE(WaitUntil([&] { return ReadText(run.ShellLog()).find("|" + folder) != std::string::npos; }))
      << ReadText(run.ShellLog());
  EXPECT_TRUE(panel.Close());
}

// Polls until the window exists and gives null when the time runs out, so the caller must check
// the handle before posting to it.
HWND TrayWindow(DWORD pid) {
  HWND tray = nullptr;
  WaitUntil([&] {
    auto found = TopWindows(pid, L"KorvaneTray");
    tray = found.empty() ? nullptr : found.front();
    return tray != nullptr;
  });
  return tray;
}

TEST(Tray, IconMenuMinimisingAndABalloonWhenTheServerCrashes) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, Json::array({{{"at_ms", 0}, {"players", {Player("老王", "steam_1")}}}}));
  Panel panel(run);
  ASSERT_TRUE(WaitUntil([&] { return ReadText(run.UiLog()).find("tray-add|") != std::string::npos; }));
  const bool iconShown = ReadText(run.UiLog()).find("tray-add|ok") != std::string::npos;
  EXPECT_TRUE(iconShown) << ReadText(run.UiLog());
  HWND tray = TrayWindow(panel.pid());
  ASSERT_TRUE(tray);

  // The menu's items open the windows.
  Command(tray, ids::kTrayPlayers);
  EXPECT_TRUE(WaitForWindow(panel.pid(), "在线玩家", L"KorvanePlayers"));
  Command(tray, ids::kTrayBackups);
  EXPECT_TRUE(WaitForWindow(panel.pid(), "数据存档管理", L"KorvaneBackupManager"));

  // 最小化到托盘: ticked, stored, and a minimised window leaves the taskbar.
  Command(panel.main(), ids::kMenuMinimizeToTray);
  ASSERT_TRUE(WaitUntil([&] {
    return IniDocument::FromBytes(run.Read(kSettings))
               .Get(settings::kMinimizeToTray.section, settings::kMinimizeToTray.key, "") == "1";
  }));
  EXPECT_TRUE(GetMenuState(GetMenu(panel.main()), ids::kMenuMinimizeToTray, MF_BYCOMMAND) &
              MF_CHECKED);
  PostMessageW(panel.main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(panel.main()); }));
  Command(tray, ids::kTrayShowMain);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(panel.main()) && !IsIconic(panel.main()); }));

  // 关闭按钮缩到托盘: stored, and the close button then only hides the panel.
  Command(panel.main(), ids::kMenuCloseToTray);
  ASSERT_TRUE(WaitUntil([&] {
    return IniDocument::FromBytes(run.Read(kSettings)).Get("主程序设置", "Close_To_Tray", "") == "1";
  }));
  if (iconShown) {
    PostMessageW(panel.main(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(panel.main()); }));
    EXPECT_TRUE(panel.Running());
    Command(tray, ids::kTrayShowMain);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(panel.main()); }));
  }

  // The icon's menu says what its start/stop item will do.
  auto menuItemSays = [&](const std::string& item) {
    PostMessageW(tray, kMsgTrayIcon, 1, WM_RBUTTONUP);
    const bool said = WaitUntil(
        [&] { return ReadText(run.UiLog()).find("tray-item|" + item) != std::string::npos; });
    HWND popup = nullptr;
    if (WaitUntil([&] {
          for (HWND m : TopWindows(panel.pid(), L"#32768")) {
            if (IsWindowVisible(m)) popup = m;
          }
          return popup != nullptr;
        }, 5000)) {
      PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    return said;
  };
  EXPECT_TRUE(menuItemSays("启动服务端")) << ReadText(run.UiLog());

  // 启动/停止 from the menu starts the server; its crash raises a balloon.
  Command(tray, ids::kTrayStartStop);
  ASSERT_TRUE(WaitUntil([&] { return panel.Text(ids::kStartStopButton) == "停止运行"; }, 15000));
  EXPECT_TRUE(menuItemSays("停止服务端")) << ReadText(run.UiLog());
  run.Write(std::string(kServerRel) + "PalServer.crash", "0");
  ASSERT_TRUE(WaitUntil(
      [&] { return ReadText(run.UiLog()).find("balloon|服务端崩溃|") != std::string::npos; },
      20000))
      << ReadText(run.UiLog());
  if (iconShown) {
    // The balloon names the end and its exit code, and was shown.
    const std::string ui = ReadText(run.UiLog());
    const size_t at = ui.find("balloon|服务端崩溃|");
    const std::string line = ui.substr(at, ui.find('\n', at) - at);
    EXPECT_NE(line.find("已意外结束, 退出代码 "), std::string::npos) << line;
    EXPECT_NE(line.find("|ok"), std::string::npos) << line;
  }

  // A right click on the icon opens its menu (Escape closes it).
  PostMessageW(tray, kMsgTrayIcon, 1, WM_RBUTTONUP);
  EXPECT_TRUE(WaitUntil([&] { return ReadText(run.UiLog()).find("tray-menu|open") != std::string::npos; }));
  HWND popup = nullptr;
  if (WaitUntil([&] {
        auto menus = TopWindows(panel.pid(), L"#32768");
        for (HWND m : menus) {
          if (IsWindowVisible(m)) popup = m;
        }
        return popup != nullptr;
      }, 5000)) {
    PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  }
  // 退出 closes the panel as the main window's close button does (asking
  // first when the server was started again), even with the close button
  // set to hide it.
  Command(tray, ids::kTrayExit);
  EXPECT_TRUE(panel.WaitForExit(15000));
}

}  // namespace
}  // namespace korvane::e2e
