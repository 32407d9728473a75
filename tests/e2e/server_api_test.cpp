// The program's client of the game server's REST API (WinHTTP) against the
// server stand-in of tests/fixtures/palserver, and the stand-in's own
// behaviour that later tests rely on (late console, held log, world writer,
// Ctrl+Break).
#include <gtest/gtest.h>
#include <winsock2.h>
// Winsock first: windows.h must not bring in the older winsock.h.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "driver.h"
#include "platform/winhttp_win.h"
#include "standins.h"
#include "server/server_api_client.h"

namespace korvane::e2e {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

const char kLoadingId[] = "00000000000000000000000000000000";

struct StandInSetup {
  Json options = Json::object();
  bool apiEnabled = true;
  std::string filePassword = "file-pw";  // AdminPassword of PalWorldSettings.ini
  std::string linePassword = "line-pw";  // -adminpassword= of the command line
  bool newProcessGroup = true;           // started with CREATE_NEW_PROCESS_GROUP
};

// One server stand-in in the run's server directory, started by hand as the
// launcher would start it (by default in a process group of its own, so a
// Ctrl+Break sent to it reaches nobody else).
class StandIn {
 public:
  StandIn(const RunDir& run, const StandInSetup& setup) : run_(run), port_(FreePort()) {
    Json options = setup.options;
    if (!options.contains("console_delay_ms")) options["console_delay_ms"] = 0;
    InstallStandIns(run, options, {kServerExe});
    WriteApiSettings(run, setup.apiEnabled, port_, setup.filePassword);
    std::wstring cmd = L"\"" + (run.serverDir() / kServerExe).wstring() +
                       L"\" -port=8211 -players=16 -servername=\"好友服\" -adminpassword=" +
                       Wide(setup.linePassword);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    started_ = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE,
                              setup.newProcessGroup ? CREATE_NEW_PROCESS_GROUP : 0, nullptr,
                              run.serverDir().wstring().c_str(), &si, &pi);
    if (started_) {
      CloseHandle(pi.hThread);
      process_ = pi.hProcess;
      pid_ = pi.dwProcessId;
    }
  }
  ~StandIn() {
    if (process_) {
      TerminateProcess(process_, 9);
      WaitForSingleObject(process_, 5000);
      CloseHandle(process_);
    }
  }
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  bool started() const { return started_; }
  int port() const { return port_; }
  DWORD pid() const { return pid_; }
  HANDLE process() const { return process_; }
  fs::path File(const std::string& relative) const { return run_.At(Relative(relative)); }

  // Waits until the API answers at all (any status).
  bool WaitUntilServing() { return e2e::WaitUntilServing(port_); }

  // Every request the stand-in recorded, oldest first.
  std::vector<Json> Requests() const { return RecordedRequests(run_); }
  // The recorded requests to one route, without the readiness probes.
  std::vector<Json> RequestsTo(const std::string& path) const {
    std::vector<Json> found;
    for (const Json& r : Requests()) {
      if (r["path"] == path) found.push_back(r);
    }
    return found;
  }

  bool Ended(int timeoutMs) const {
    return WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
  }

 private:
  static std::string Relative(const std::string& file) {
    return "PaLWorld_Data\\steamapps\\common\\PalServer\\" + file;
  }

  const RunDir& run_;
  int port_;
  bool started_ = false;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

Json Player(const std::string& name, const std::string& userId, const std::string& playerId,
            int level) {
  return {{"name", name},          {"accountName", "acct_" + userId},
          {"userId", userId},      {"playerId", playerId},
          {"level", level},        {"ping", 42.5},
          {"location_x", -100.25}, {"location_y", 2000.5},
          {"building_count", 3}};
}

TEST(ServerApi, InfoMetricsAndPlayersComeBackWithChineseNamesAndALoadingPlayer) {
  RunDir run;
  StandInSetup setup;
  setup.options["world"] = "4E2D5B1A0C0D0E0F1011121314151617";
  setup.options["players"] =
      Json::array({{{"at_ms", 0},
                    {"players",
                     {Player("帕鲁大师", "steam_76561198000000001", "A1B2C3D4", 42),
                      Player("新来的", "ps5_555", kLoadingId, 1)}}}});
  StandIn server(run, setup);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.WaitUntilServing());

  WinHttpLoopback http;
  ServerApiClient client(http, server.port(), {"file-pw", "line-pw"});
  ServerInfo info;
  ApiResult r = client.Info(info);
  ASSERT_TRUE(r.ok()) << r.detail;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(info.serverName, "好友服");
  EXPECT_EQ(info.version, "v0.1.5.0");
  EXPECT_EQ(info.worldGuid, "4E2D5B1A0C0D0E0F1011121314151617");

  std::vector<PlayerInfo> players;
  r = client.Players(players);
  ASSERT_TRUE(r.ok()) << r.detail;
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0].name, "帕鲁大师");
  EXPECT_EQ(players[0].userId, "steam_76561198000000001");
  EXPECT_EQ(players[0].accountName, "acct_steam_76561198000000001");
  EXPECT_EQ(players[0].level, 42);
  EXPECT_DOUBLE_EQ(players[0].ping, 42.5);
  EXPECT_DOUBLE_EQ(players[0].locationX, -100.25);
  EXPECT_EQ(players[0].buildingCount, 3);
  EXPECT_FALSE(IsLoadingPlayerId(players[0].playerId));
  EXPECT_EQ(players[1].name, "新来的");
  EXPECT_TRUE(IsLoadingPlayerId(players[1].playerId));

  ServerMetrics metrics;
  ASSERT_TRUE(client.Metrics(metrics).ok());
  EXPECT_EQ(metrics.currentPlayers, 2);
  EXPECT_EQ(metrics.maxPlayers, 16);
  std::vector<RunningSetting> settings;
  ASSERT_TRUE(client.Settings(settings).ok());
  EXPECT_FALSE(settings.empty());
}

TEST(ServerApi, AnAnnouncementArrivesAsItsUtf8Bytes) {
  RunDir run;
  StandIn server(run, {});
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.WaitUntilServing());
  WinHttpLoopback http;
  ServerApiClient client(http, server.port(), {"file-pw", "line-pw"});
  const std::string text = "服务器将在 1 分钟后重启，请下线！";
  const ApiResult r = client.Announce(text);
  ASSERT_TRUE(r.ok()) << r.detail;
  const std::vector<Json> sent = server.RequestsTo("/v1/api/announce");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["method"], "POST");
  EXPECT_EQ(sent[0]["status"], 200);
  // The body bytes as they arrived: raw UTF-8 JSON, no escapes, no code page.
  EXPECT_EQ(sent[0]["body"].get<std::string>(), "{\"message\":\"" + text + "\"}");
  // And the record holds the same bytes, not the password.
  const std::string record = ReadText(server.File("PalServer.api.log"));
  EXPECT_NE(record.find(text), std::string::npos);
  EXPECT_EQ(record.find("file-pw"), std::string::npos);
  EXPECT_EQ(record.find(Base64("admin:file-pw")), std::string::npos);
}

TEST(ServerApi, ARefusedPasswordIsTriedOnceWithTheOther) {
  struct Case {
    const char* name;
    std::string fileInIni;  // what the server takes when set
    bool answer401;         // the stand-in refuses everything
    ApiCredentials credentials;
    ErrorCode code;
    std::vector<int> statuses;  // of the save requests the stand-in saw
  };
  const Case cases[] = {
      {"the file's password is taken",
       "file-pw",
       false,
       {"file-pw", "window-pw"},
       ErrorCode::kOk,
       {200}},
      {"the window's password is the server's",
       "",
       false,
       {"stale-pw", "line-pw"},
       ErrorCode::kOk,
       {401, 200}},
      {"both refused",
       "file-pw",
       true,
       {"file-pw", "line-pw"},
       ErrorCode::kUnauthorized,
       {401, 401}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDir run;
    StandInSetup setup;
    setup.filePassword = c.fileInIni;
    if (c.answer401) setup.options["api"] = {{"unauthorized", true}};
    StandIn server(run, setup);
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(server.WaitUntilServing());
    WinHttpLoopback http;
    ServerApiClient client(http, server.port(), c.credentials);
    const ApiResult r = client.Save();
    EXPECT_EQ(r.code, c.code) << r.detail;
    std::vector<int> statuses;
    for (const Json& j : server.RequestsTo("/v1/api/save")) statuses.push_back(j["status"]);
    EXPECT_EQ(statuses, c.statuses);
    if (c.code == ErrorCode::kUnauthorized) {
      EXPECT_EQ(r.status, 401);
      EXPECT_EQ(r.detail.find(c.credentials.filePassword), std::string::npos);
      EXPECT_EQ(r.detail.find(c.credentials.windowPassword), std::string::npos);
    }
  }
}

TEST(ServerApi, AnUnreachablePortAndASilentServerAreGivenUpWithinTheBound) {
  WinHttpLoopback http;
  {
    ServerApiClient client(http, FreePort(), {"pw", ""});
    const DWORD start = GetTickCount();
    ServerInfo info;
    const ApiResult r = client.Info(info);
    const DWORD spent = GetTickCount() - start;
    EXPECT_EQ(r.code, ErrorCode::kUnreachable) << r.detail;
    EXPECT_EQ(r.status, 0);
    // Bounded (about 2 s to connect); the margin is for a loaded machine.
    EXPECT_LT(spent, 8000u);
  }
  RunDir run;
  StandInSetup setup;
  StandIn server(run, setup);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.WaitUntilServing());
  // From now on it takes 20 s for every answer: a server that hangs.
  run.Write("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.standin.json",
            Json{{"console_delay_ms", 0}, {"api", {{"delay_ms", 20000}}}}.dump());
  ServerApiClient client(http, server.port(), {"file-pw", ""});
  const DWORD start = GetTickCount();
  const ApiResult r = client.Save();
  const DWORD spent = GetTickCount() - start;
  EXPECT_EQ(r.code, ErrorCode::kTimeout) << r.detail;
  EXPECT_LT(spent, 12000u);  // about 5 s in all, far below the server's 20
}

TEST(ServerApi, KickAndBanRemoveThePlayerUnbanIsRecordedAndTheScriptMovesOn) {
  RunDir run;
  StandInSetup setup;
  // At first three players; from 4 s on the loading one has arrived and a
  // fourth joined.
  setup.options["players"] =
      Json::array({{{"at_ms", 0},
                    {"players",
                     {Player("甲", "steam_1", "11", 10), Player("乙", "steam_2", "22", 20),
                      Player("丙", "steam_3", kLoadingId, 1)}}},
                   {{"at_ms", 4000},
                    {"players",
                     {Player("甲", "steam_1", "11", 10), Player("乙", "steam_2", "22", 20),
                      Player("丙", "steam_3", "33", 1), Player("丁", "xbox_4", "44", 5)}}}});
  StandIn server(run, setup);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.WaitUntilServing());
  WinHttpLoopback http;
  ServerApiClient client(http, server.port(), {"file-pw", ""});
  auto names = [&] {
    std::vector<PlayerInfo> players;
    std::vector<std::string> list;
    if (client.Players(players).ok()) {
      for (const PlayerInfo& p : players) list.push_back(p.name);
    }
    return list;
  };
  ASSERT_TRUE(client.Kick("steam_1", "请文明游戏").ok());
  ASSERT_TRUE(client.Ban("steam_2", "外挂").ok());
  ASSERT_TRUE(client.Unban("steam_9").ok());
  EXPECT_EQ(names(), (std::vector<std::string>{"丙"}));
  // The next step of the script, still without the two removed.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return names() == std::vector<std::string>{"丙", "丁"};
      },
      15000))
      << names().size();

  const std::vector<Json> kicks = server.RequestsTo("/v1/api/kick");
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_EQ(Json::parse(kicks[0]["body"].get<std::string>()),
            (Json{{"userid", "steam_1"}, {"message", "请文明游戏"}}));
  const std::vector<Json> unbans = server.RequestsTo("/v1/api/unban");
  ASSERT_EQ(unbans.size(), 1u);
  EXPECT_EQ(Json::parse(unbans[0]["body"].get<std::string>()), (Json{{"userid", "steam_9"}}));
  // An unknown route is a JSON error.
  LoopbackResponse unknown =
      http.Send({server.port(), "GET", "/v1/api/nothing", "", BasicAuthorization("file-pw")});
  EXPECT_EQ(unknown.status, 404);
  EXPECT_TRUE(Json::parse(unknown.body, nullptr, false).is_object()) << unknown.body;
  LoopbackResponse refused = http.Send({server.port(), "GET", "/v1/api/info", "", ""});
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body, "Unauthorized");
}

TEST(ServerApi, SaveRewritesTheWorldAndShutdownEndsTheServerAfterItsWait) {
  RunDir run;
  StandInSetup setup;
  setup.options["save_interval_ms"] = 0;
  setup.options["world"] = "ABC";
  run.Write("PaLWorld_Data\\steamapps\\common\\PalServer\\Pal\\Saved\\SaveGames\\0\\ABC\\Level.sav",
            "old world");
  StandIn server(run, setup);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.WaitUntilServing());
  WinHttpLoopback http;
  ServerApiClient client(http, server.port(), {"file-pw", ""});
  const fs::path level = server.File("Pal\\Saved\\SaveGames\\0\\ABC\\Level.sav");
  EXPECT_EQ(ReadText(level), "old world");
  ASSERT_TRUE(client.Save().ok());
  // Rewritten by the time the answer came, and the marker written.
  EXPECT_NE(ReadText(level), "old world");
  EXPECT_FALSE(ReadText(server.File("PalServer.saves.log")).empty());

  ASSERT_TRUE(client.Shutdown(2, "服务器维护，马上回来").ok());
  EXPECT_FALSE(server.Ended(1000));  // it waits its waittime first
  ASSERT_TRUE(server.Ended(15000));
  DWORD code = 99;
  GetExitCodeProcess(server.process(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_NE(ReadText(server.File("PalServer.exits.log")).find(" shutdown 0"), std::string::npos);
}

TEST(ServerApi, AHungServerAnswersShutdownButKeepsRunning) {
  RunDir run;
  StandInSetup setup;
  setup.options["api"] = {{"ignore_shutdown", true}};
  StandIn server(run, setup);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.WaitUntilServing());
  WinHttpLoopback http;
  ServerApiClient client(http, server.port(), {"file-pw", ""});
  ASSERT_TRUE(client.Shutdown(0, "").ok());
  EXPECT_FALSE(server.Ended(3000));
  ASSERT_TRUE(client.Stop().ok());
  EXPECT_TRUE(server.Ended(10000));
}

TEST(ServerStandIn, OpensItsConsoleLateHoldsItsLogAndRewritesTheWorld) {
  RunDir run;
  StandInSetup setup;
  setup.apiEnabled = false;
  setup.options = {{"console_delay_ms", 3000}, {"save_interval_ms", 1000}};
  StandIn server(run, setup);
  ASSERT_TRUE(server.started());
  const fs::path log = server.File("Pal\\Saved\\Logs\\PalServer.log");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(log); }));
  // The log is there before the console window.
  EXPECT_TRUE(TopWindows(server.pid(), L"PalServerStandIn").empty());
  EXPECT_TRUE(WaitUntil([&] { return !TopWindows(server.pid(), L"PalServerStandIn").empty(); }));

  // Readable by anyone who shares writing; nobody else may write it.
  HANDLE reader = CreateFileW(log.wstring().c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  HANDLE writer = CreateFileW(log.wstring().c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

  // A new world appears (no world folder existed) and keeps changing.
  const fs::path level =
      server.File("Pal\\Saved\\SaveGames\\0\\0123456789ABCDEF0123456789ABCDEF\\Level.sav");
  ASSERT_TRUE(WaitUntil([&] { return !ReadText(level).empty(); }));
  const std::string first = ReadText(level);
  EXPECT_TRUE(WaitUntil([&] {
    const std::string now = ReadText(level);
    return !now.empty() && now != first;
  }));
  EXPECT_TRUE(ReadText(server.File("PalServer.api.log")).empty());  // no API when it is off
}

// As a panel stops a server without the API: attach to the server's console
// and send Ctrl+C to everything on that console (group 0).
//
// Wine differs from Windows here: Ctrl+C sent to group 0 reaches only the
// processes of the sender's own process group (Windows: every process on the
// console that has Ctrl+C enabled), so the server is started in the test's
// group, which works on both. Wine 8 refused to send Ctrl+Break at all
// (GenerateConsoleCtrlEvent failed), so the stand-in's Ctrl+Break answer is
// not checked here.
TEST(ServerStandIn, CtrlCOnItsConsoleWritesTheMarkerAndEndsTheServer) {
  RunDir run;
  StandInSetup setup;
  setup.apiEnabled = false;
  setup.newProcessGroup = false;
  setup.options = {{"console_delay_ms", 500}};  // a console of its own, as under the launcher
  StandIn server(run, setup);
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(WaitUntil([&] { return !TopWindows(server.pid(), L"PalServerStandIn").empty(); }));
  // The test's own output goes to a pipe or file, not to its console, so it
  // may leave that console for the moment.
  FreeConsole();
  const bool attached = AttachConsole(server.pid());
  SetConsoleCtrlHandler(nullptr, TRUE);  // this process ignores the Ctrl+C it sends
  const bool sent = attached && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  const bool ended = server.Ended(10000);
  FreeConsole();
  SetConsoleCtrlHandler(nullptr, FALSE);
  AttachConsole(ATTACH_PARENT_PROCESS);
  ASSERT_TRUE(attached);
  ASSERT_TRUE(sent);
  ASSERT_TRUE(ended);
  DWORD code = 99;
  GetExitCodeProcess(server.process(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(ReadText(server.File("PalServer.ctrlc.txt")), "CTRL_C\r\n");
  EXPECT_NE(ReadText(server.File("PalServer.exits.log")).find(" ctrl_c 0"), std::string::npos);
}

}  // namespace
}  // namespace korvane::e2e
