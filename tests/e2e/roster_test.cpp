// The roster kept over time, through the real program and the server
// stand-in: a scripted session (joins, a name change, leaves) in
// roster.json and the 全部玩家 list, a ban of a player who has left and its
// unban, the whitelist's kick of a stranger, the game's ban list edited
// while the server is stopped, and a damaged roster file at start.
#include <gtest/gtest.h>
#include <winsock2.h>
// Winsock first: windows.h must not bring in the older winsock.h.
#include <commctrl.h>
#include <windows.h>

#include <ctime>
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

const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";
const char kRoster[] = "PaLWorld_Data\\Players\\roster.json";
const char kBanList[] =
    "PaLWorld_Data\\steamapps\\common\\PalServer\\Pal\\Saved\\SaveGames\\banlist.txt";
const char kLoadingId[] = "00000000000000000000000000000000";
constexpr int kUserIdColumn = 9;  // of the 全部玩家 list
constexpr int kNameColumn = 0;
constexpr int kOtherNamesColumn = 1;

Json Player(const std::string& name, const std::string& userId,
            const std::string& playerId = "5F3C0A11000000000000000000000001") {
  return {{"name", name},
          {"accountName", "acct_" + userId},
          {"userId", userId},
          {"playerId", playerId},
          {"level", 9}};
}

// The stand-ins with the API on, a script of player lists, a look every
// second, and the given extra settings.
void InstallServer(const RunDir& run, const Json& players, const IniDocument& extra = {}) {
  InstallStandIns(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}, {"players", players}});
  WriteApiSettings(run, true, FreePort(), "file-pw");
  IniDocument ini = extra;
  ini.Set(settings::kPlayersPollSeconds.section, settings::kPlayersPollSeconds.key, "1");
  ini.Set(settings::kAutoUpdateServer.section, settings::kAutoUpdateServer.key, "0");
  run.Write(kSettings, ini.ToBytes());
}

void Command(HWND window, int id) { PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

int RowOf(DWORD pid, HWND list, const std::string& userId) {
  for (int row = 0; row < ListCount(list); ++row) {
    if (ListCell(pid, list, row, kUserIdColumn) == userId) return row;
  }
  return -1;
}

// Opens 在线玩家 on its banned list, which holds steam_5 and steam_6, and
// asks for steam_5's unban there.
void UnbanSteam5(Panel& panel, HWND* window, HWND* roster) {
  Command(panel.main(), ids::kMenuPlayers);
  *window = WaitForWindow(panel.pid(), "在线玩家", L"KorvanePlayers");
  ASSERT_TRUE(*window);
  *roster = Child(*window, ids::kRosterList);
  Click(*window, ids::kRosterBannedCheckbox);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(*roster) == 2; })) << ListCount(*roster);
  SelectListRow(panel.pid(), *roster, RowOf(panel.pid(), *roster, "steam_5"));
  Click(*window, ids::kRosterUnbanButton);
}

Json RosterEntry(const RunDir& run, const std::string& userId) {
  const Json roster = Json::parse(run.Read(kRoster), nullptr, false);
  if (!roster.is_object() || !roster["players"].is_array()) return Json();
  for (const Json& p : roster["players"]) {
    if (p.value("userId", "") == userId) return p;
  }
  return Json();
}

TEST(Roster, ScriptedSessionThenBanAndUnbanOfAPlayerWhoLeft) {
  RunDir run;
  StandInsGuard guard;
  // Ann is there from the start, renames herself at 8 s and leaves at 14 s;
  // Bob loads until 5 s and leaves at 11 s.
  InstallServer(
      run,
      Json::array(
          {{{"at_ms", 0},
            {"players", {Player("Ann", "steam_1"), Player("Bob", "steam_2", kLoadingId)}}},
           {{"at_ms", 5000}, {"players", {Player("Ann", "steam_1"), Player("Bob", "steam_2")}}},
           {{"at_ms", 8000}, {"players", {Player("Anna", "steam_1"), Player("Bob", "steam_2")}}},
           {{"at_ms", 11000}, {"players", {Player("Anna", "steam_1")}}},
           {{"at_ms", 14000}, {"players", Json::array()}}}));
  Panel panel(run);
  const int64_t started = std::time(nullptr);
  ASSERT_TRUE(StartServer(panel));
  // Ann was there at the first look after the panel started the server: joined.
  EXPECT_TRUE(LogHas(run, "加入: Ann (steam_1)", 20000)) << ActivityLogText(run);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const Json ann = RosterEntry(run, "steam_1");
        return ann.is_object() && !ann.contains("sessionStart") &&
               ann["names"] == Json::array({"Anna", "Ann"});
      },
      40000))
      << run.Read(kRoster);
  const int64_t ended = std::time(nullptr);
  const Json ann = RosterEntry(run, "steam_1");
  const Json bob = RosterEntry(run, "steam_2");
  ASSERT_TRUE(bob.is_object()) << run.Read(kRoster);
  EXPECT_FALSE(bob.contains("sessionStart"));
  EXPECT_EQ(bob["names"], Json::array({"Bob"}));
  EXPECT_EQ(ann["platform"], "Steam");
  // First and last seen lie inside the test's own clock; each was online
  // for one session from first to last seen, matching the script to within
  // a look (one a second).
  for (const Json* p : {&ann, &bob}) {
    EXPECT_GE((*p)["firstSeen"].get<int64_t>(), started - 1);
    EXPECT_LE((*p)["lastSeen"].get<int64_t>(), ended + 1);
    EXPECT_EQ((*p)["totalSeconds"].get<int64_t>(),
              (*p)["lastSeen"].get<int64_t>() - (*p)["firstSeen"].get<int64_t>())
        << p->dump();
  }
  EXPECT_NEAR(bob["totalSeconds"].get<int64_t>(), 6, 2) << bob.dump();
  EXPECT_NEAR(ann["lastSeen"].get<int64_t>() - bob["lastSeen"].get<int64_t>(), 3, 2);
  EXPECT_GE(bob["firstSeen"].get<int64_t>(), ann["firstSeen"].get<int64_t>() + 1)
      << "Bob counts once loaded";

  // 全部玩家 lists both; Anna left last, so she comes first.
  Command(panel.main(), ids::kMenuPlayers);
  HWND window = WaitForWindow(panel.pid(), "在线玩家", L"KorvanePlayers");
  ASSERT_TRUE(window);
  HWND roster = Child(window, ids::kRosterList);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(roster) == 2; }));
  EXPECT_EQ(ListCell(panel.pid(), roster, 0, kUserIdColumn), "steam_1");
  EXPECT_EQ(ListCell(panel.pid(), roster, 0, kNameColumn), "Anna");
  EXPECT_EQ(ListCell(panel.pid(), roster, 0, kOtherNamesColumn), "Ann");
  EXPECT_NE(WindowText(Child(window, ids::kRosterTotalsLine)).find("共 2 名玩家"),
            std::string::npos);
  SetText(window, ids::kRosterFilterBox, "bob");
  ASSERT_TRUE(WaitUntil([&] { return ListCount(roster) == 1; }));
  EXPECT_EQ(ListCell(panel.pid(), roster, 0, kUserIdColumn), "steam_2");
  SetText(window, ids::kRosterFilterBox, "");
  ASSERT_TRUE(WaitUntil([&] { return ListCount(roster) == 2; }));
  SaveScreenshot("players-roster", window);

  // Ban Anna, who has left: the API's ban with the whole id.
  SelectListRow(panel.pid(), roster, RowOf(panel.pid(), roster, "steam_1"));
  Click(window, ids::kRosterBanButton);
  auto question = WaitForMessageBox(panel.pid(), 10000, "封禁玩家");
  ASSERT_TRUE(question);
  EXPECT_NE(question->text.find("steam_1"), std::string::npos) << question->text;
  Answer(*question, IDYES);
  ASSERT_TRUE(WaitUntil([&] { return !RequestsTo(run, "ban").empty(); }));
  EXPECT_EQ(Json::parse(RequestsTo(run, "ban")[0]["body"].get<std::string>())["userid"], "steam_1");
  EXPECT_TRUE(LogHas(run, "[ban] 封禁 Anna (steam_1)")) << ActivityLogText(run);
  EXPECT_TRUE(WaitUntil([&] { return RosterEntry(run, "steam_1").value("bannedHere", false); }));

  // 已封禁 shows the game's ban list; unban takes Anna off it.
  Click(window, ids::kRosterBannedCheckbox);
  ASSERT_TRUE(WaitUntil([&] { return ListCount(roster) == 1; })) << ListCount(roster);
  EXPECT_EQ(ListCell(panel.pid(), roster, 0, kUserIdColumn), "steam_1");
  SelectListRow(panel.pid(), roster, 0);
  Click(window, ids::kRosterUnbanButton);
  ASSERT_TRUE(WaitUntil([&] { return !RequestsTo(run, "unban").empty(); }));
  EXPECT_EQ(Json::parse(RequestsTo(run, "unban")[0]["body"].get<std::string>())["userid"],
            "steam_1");
  EXPECT_TRUE(WaitUntil([&] { return run.Read(kBanList).find("steam_1") == std::string::npos; }));
  EXPECT_TRUE(WaitUntil([&] { return ListCount(roster) == 0; }));
  EXPECT_TRUE(WaitUntil([&] { return !RosterEntry(run, "steam_1").value("bannedHere", true); }));
}

TEST(Roster, WhitelistKicksAStrangerWithinOnePollAndKeepsAFriend) {
  RunDir run;
  StandInsGuard guard;
  IniDocument ini;
  ini.Set(settings::kWhitelistEnabled.section, settings::kWhitelistEnabled.key, "1");
  ini.Set(settings::kWhitelistMessage.section, settings::kWhitelistMessage.key, "仅限好友");
  InstallServer(
      run,
      Json::array(
          {{{"at_ms", 0}, {"players", {Player("Friend", "steam_10"), Player("Eve", "steam_66")}}}}),
      ini);
  run.Write("PaLWorld_Data\\Players\\whitelist.txt", "# 好友\r\nsteam_10  # Friend\r\n");
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  ASSERT_TRUE(WaitUntil([&] { return !RequestsTo(run, "kick").empty(); }, 30000));
  const std::vector<Json> kicks = RequestsTo(run, "kick");
  const Json body = Json::parse(kicks[0]["body"].get<std::string>());
  EXPECT_EQ(body["userid"], "steam_66");
  EXPECT_EQ(body["message"], "仅限好友");
  // Within one look (a second here) of the first answer that showed her.
  int64_t firstSeenMs = 0;
  for (const Json& r : RequestsTo(run, "players")) {
    if (r["status"] == 200) {
      firstSeenMs = r["time_ms"].get<int64_t>();
      break;
    }
  }
  ASSERT_GT(firstSeenMs, 0);
  EXPECT_LE(kicks[0]["time_ms"].get<int64_t>() - firstSeenMs, 3000);
  EXPECT_TRUE(LogHas(run, "[whitelist-kick] 不在白名单, 踢出 Eve (steam_66): 仅限好友"))
      << ActivityLogText(run);
  // More looks go by; the friend is never kicked, and Eve only once.
  ASSERT_TRUE(WaitUntil([&] { return RequestsTo(run, "players").size() >= 5; }, 20000));
  EXPECT_EQ(RequestsTo(run, "kick").size(), 1u);
  EXPECT_EQ(run.Read("PaLWorld_Data\\Players\\whitelist.txt"), "# 好友\r\nsteam_10  # Friend\r\n");

  // The window shows the switch and the list's size.
  Command(panel.main(), ids::kMenuPlayers);
  HWND window = WaitForWindow(panel.pid(), "在线玩家", L"KorvanePlayers");
  ASSERT_TRUE(window);
  EXPECT_TRUE(WaitUntil([&] { return IsChecked(window, ids::kWhitelistCheckbox); }));
  EXPECT_EQ(WindowText(Child(window, ids::kWhitelistCountLine)), "名单上 1 人");
  EXPECT_NE(WindowText(Child(window, ids::kWhitelistAuthNote)).find("bUseAuth"), std::string::npos);

  // The friend is online until the server stops; the stop ends his session.
  ASSERT_TRUE(WaitUntil([&] { return RosterEntry(run, "steam_10").contains("sessionStart"); }));
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Kill");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitUntil([&] { return panel.Text(ids::kStartStopButton) == "启动服务端"; }, 60000));
  EXPECT_TRUE(WaitUntil([&] {
    const Json friendEntry = RosterEntry(run, "steam_10");
    return friendEntry.is_object() && !friendEntry.contains("sessionStart") &&
           friendEntry.value("totalSeconds", 0) > 0;
  })) << run.Read(kRoster);
}

// Notepad's "Unicode" (UTF-16 LE behind its mark), then held by an editor
// that shares nothing for a few looks: the friend is never kicked.
TEST(Roster, AWhitelistSavedAsUnicodeOrHeldByAnEditorKicksNobodyOnIt) {
  RunDir run;
  StandInsGuard guard;
  IniDocument ini;
  ini.Set(settings::kWhitelistEnabled.section, settings::kWhitelistEnabled.key, "1");
  InstallServer(
      run,
      Json::array(
          {{{"at_ms", 0}, {"players", {Player("Friend", "steam_10"), Player("Eve", "steam_66")}}}}),
      ini);
  const std::wstring list = L"\uFEFF# 好友\r\nsteam_10  # Friend\r\n";
  run.Write("PaLWorld_Data\\Players\\whitelist.txt",
            std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t)));
  auto kicked = [&](const std::string& id) {
    for (const Json& r : RequestsTo(run, "kick")) {
      if (Json::parse(r["body"].get<std::string>())["userid"] == id) return true;
    }
    return false;
  };
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  ASSERT_TRUE(WaitUntil([&] { return kicked("steam_66"); }, 30000));
  EXPECT_FALSE(kicked("steam_10"));

  HANDLE held = CreateFileW(run.At("PaLWorld_Data\\Players\\whitelist.txt").c_str(), GENERIC_READ,
                            0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const size_t looks = RequestsTo(run, "players").size();
  EXPECT_TRUE(WaitUntil([&] { return RequestsTo(run, "players").size() >= looks + 4; }, 20000));
  EXPECT_TRUE(LogHas(run, "无法读取 (可能正被其他程序打开)，沿用上次读到的名单 (1 人)"))
      << ActivityLogText(run);
  CloseHandle(held);
  EXPECT_FALSE(kicked("steam_10"));
  EXPECT_EQ(RequestsTo(run, "kick").size(), 1u);
  EXPECT_TRUE(panel.Close());
}

TEST(Roster, ADamagedRosterFileIsKeptAsideAndThePanelStarts) {
  RunDir run;
  const std::string whole =
      "{\"version\": 1, \"players\": [{\"userId\": \"steam_1\", \"names\": [\"Ann\"]}]}";
  const std::string half = whole.substr(0, whole.size() / 2);
  run.Write(kRoster, half);
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  EXPECT_TRUE(LogHas(run, "已损坏")) << ActivityLogText(run);
  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(run.At("PaLWorld_Data\\Players"))) {
    if (e.path().filename().u8string().rfind("roster.json.damaged-", 0) == 0)
      aside.push_back(e.path());
  }
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadText(aside[0]), half);
  EXPECT_NE(ActivityLogText(run).find(aside[0].filename().u8string()), std::string::npos);
  EXPECT_TRUE(panel.Close());
}

TEST(Roster, WithTheServerStoppedTheBanListFileIsShownAndEdited) {
  RunDir run;
  run.Write(kBanList, "steam_5\r\nsteam_6\r\n");
  Panel panel(run);
  // Ids the roster never saw are listed too, so they can be unbanned.
  HWND window = nullptr, roster = nullptr;
  ASSERT_NO_FATAL_FAILURE(UnbanSteam5(panel, &window, &roster));
  ASSERT_TRUE(WaitUntil([&] { return run.Read(kBanList) == "steam_6\r\n"; })) << run.Read(kBanList);
  EXPECT_TRUE(WaitUntil([&] { return ListCount(roster) == 1; }));
  EXPECT_TRUE(LogHas(run, "[unban] 解除封禁 steam_5")) << ActivityLogText(run);
  EXPECT_TRUE(panel.Close());
}

// A server of this folder started by hand after the panel's start-up: the
// panel does not watch it, yet it runs and keeps its ban list in memory. An
// unban then neither rewrites the file under it nor says it worked.
TEST(Roster, AServerRunningUnwatchedKeepsItsBanListFileUntouched) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, Json::array());
  run.Write(kBanList, "steam_5\r\nsteam_6\r\n");
  Panel panel(run);
  // Nothing to take back at start-up; the stray comes after it.
  ASSERT_FALSE(WaitUntil([&] { return panel.Text(ids::kStartStopButton) == "停止运行"; }, 1500));
  const std::wstring exe = (run.serverDir() / kServerExe).wstring();
  std::wstring line = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                             nullptr, run.serverDir().wstring().c_str(), &si, &pi));
  CloseHandle(pi.hThread);
  ASSERT_TRUE(WaitUntil([&] { return CountProcessesNamed(kServerExe) == 1; }));

  HWND window = nullptr, roster = nullptr;
  ASSERT_NO_FATAL_FAILURE(UnbanSteam5(panel, &window, &roster));
  EXPECT_TRUE(WaitUntil([&] {
    return WindowText(Child(window, ids::kPlayersActionLine)).find("未由面板管理") != std::string::npos;
  })) << WindowText(Child(window, ids::kPlayersActionLine));
  EXPECT_EQ(run.Read(kBanList), "steam_5\r\nsteam_6\r\n");
  EXPECT_EQ(ActivityLogText(run).find("解除封禁 steam_5"), std::string::npos) << ActivityLogText(run);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  EXPECT_TRUE(panel.Close());
  TerminateProcess(pi.hProcess, 0);
  CloseHandle(pi.hProcess);
}

}  // namespace
}  // namespace korvane::e2e
