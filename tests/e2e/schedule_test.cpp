// Unattended hosting through the real program: restarts at set times, the
// build check before a start, the update found while the server runs, and
// notifications to a webhook (a loopback sink records the posts).
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/control_ids.h"
#include "common/ini.h"
#include "driver.h"
#include "http_server.h"
#include "platform/http_win.h"
#include "standins.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The launcher and server stand-ins, with the REST API on (so a countdown
// reaches the server) when `apiPort` is given.
void InstallServer(const RunDir& run, int apiPort = 0) {
  // One player online: without anyone to warn, a restart skips its countdown.
  InstallStandIns(run, {{"console_delay_ms", 0},
                        {"save_interval_ms", 0},
                        {"players", {{{"at_ms", 0},
                                      {"players", {{{"name", "玩家"},
                                                    {"playerId", "0123456789ABCDEF0123456789ABCDEF"}}}}}}}});
  if (apiPort != 0) WriteApiSettings(run, true, apiPort, "pw");
}

// PaLWorld_Tools.ini with these keys (section → key → value), GBK as the program keeps it.
void WriteToolSettings(const RunDir& run,
                       const std::map<std::string, std::map<std::string, std::string>>& keys) {
  IniDocument ini;
  for (const auto& [section, values] : keys) {
    for (const auto& [key, value] : values) ini.Set(section, key, value);
  }
  run.Write("PaLWorld_Data\\PaLWorld_Tools.ini", ini.ToBytes());
}

// SteamCMD's stand-in in the data directory, Steam's public build
// (none: SteamCMD prints no answer) and the installed build (none: no manifest).
void PlaceSteamCmd(const RunDir& run, const std::string& steamBuild,
                   const std::string& installedBuild) {
  fs::create_directories(run.dataDir() / "steamapps");
  fs::copy_file(FixturePath("Steamcmd.exe"), run.dataDir() / "Steamcmd.exe",
                fs::copy_options::overwrite_existing);
  run.Write("PaLWorld_Data\\steamcmd-control.txt",
            steamBuild.empty() ? "" : "public_buildid=" + steamBuild + "\r\n");
  if (!installedBuild.empty()) {
    run.Write("PaLWorld_Data\\steamapps\\appmanifest_2394010.acf",
              "\"AppState\"\r\n{\r\n\t\"appid\"\t\t\"2394010\"\r\n\t\"buildid\"\t\t\"" +
                  installedBuild + "\"\r\n}\r\n");
  }
}

// The kinds of the activity log's lines, in order.
std::vector<std::string> Kinds(const std::string& log) {
  std::vector<std::string> kinds;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const size_t open = line.find('['), close = line.find(']');
    if (open != std::string::npos && close > open) kinds.push_back(line.substr(open + 1, close - open - 1));
  }
  return kinds;
}

void SetCheck(Panel& panel, int id, bool ticked) {
  if (panel.Checked(id) == ticked) return;
  panel.Click(id);
  ASSERT_TRUE(WaitUntil([&] { return panel.Checked(id) == ticked; })) << id;
}

bool WaitForCaption(Panel& panel, const std::string& caption, int timeoutMs = 30000) {
  return WaitUntil([&] { return panel.Text(ids::kStartStopButton) == caption; }, timeoutMs);
}

HWND OpenScheduleWindow(Panel& panel) {
  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuSchedule, 0), 0);
  return WaitForWindow(panel.pid(), "计划任务", L"KorvaneSchedule");
}

// The "content" of each post the sink received on `path`.
std::vector<std::string> Posted(const HttpServer& sink, const std::string& path) {
  std::vector<std::string> contents;
  for (const ReceivedRequest& r : sink.Requests()) {
    if (r.path != path) continue;
    EXPECT_EQ(r.method, "POST");
    Json body = Json::parse(r.body, nullptr, false);
    contents.push_back(body.is_object() && body.contains("content") && body["content"].is_string()
                           ? body["content"].get<std::string>()
                           : "(no JSON: " + r.body + ")");
  }
  return contents;
}

TEST(HttpClientPost, SendsTheBodyWithItsTypeAndReportsStatusOrFailure) {
  HttpServer sink;
  ASSERT_TRUE(sink.listening());
  sink.Serve("/hook", CannedResponse{204, ""});
  sink.Serve("/refused", CannedResponse{400, "{\"message\": \"bad\"}"});
  WinInetHttpClient http;
  HttpRequest request;
  request.url = sink.Url("/hook");
  const std::string body = "{\"content\": \"服务端崩溃\"}";
  HttpResponse response = http.Post(request, body, "application/json");
  EXPECT_TRUE(response.ok()) << response.detail;
  EXPECT_EQ(response.status, 204);
  request.url = sink.Url("/refused");
  response = http.Post(request, "{}", "application/json");
  EXPECT_TRUE(response.ok());
  EXPECT_EQ(response.status, 400);
  EXPECT_EQ(response.body, "{\"message\": \"bad\"}");
  const std::vector<ReceivedRequest> got = sink.Requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].body, body);
  EXPECT_EQ(got[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(got[1].body, "{}");
  // Nobody listening: a failure with a reason, within the bound.
  request.url = "http://127.0.0.1:" + std::to_string(FreePort()) + "/hook";
  request.totalTimeoutMs = 5000;
  const DWORD started = GetTickCount();
  response = http.Post(request, body, "application/json");
  EXPECT_EQ(response.code, ErrorCode::kUnreachable) << response.detail;
  EXPECT_FALSE(response.detail.empty());
  EXPECT_LT(GetTickCount() - started, 8000u);
}

// Starts the panel with a set time at the next whole minute (or the one
// after, when this one is nearly over: the server must be running when the
// time comes) and waits for the restart it brings. Returns the time as "HH:MM".
std::string RunUntilTheSetTimeRestarts(const RunDir& run, Panel& panel) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const int minute = (now.wHour * 60 + now.wMinute + (now.wSecond < 35 ? 1 : 2)) % 1440;
  char due[8];
  std::snprintf(due, sizeof due, "%02d:%02d", minute / 60, minute % 60);
  HWND window = OpenScheduleWindow(panel);
  EXPECT_TRUE(window);
  SetText(window, ids::kScheduleRestartTimesBox, due);
  PostMessageW(window, WM_CLOSE, 0, 0);  // what the box holds applies on closing
  EXPECT_TRUE(WaitUntil([&] {
    return IniDocument::FromBytes(run.Read("PaLWorld_Data\\PaLWorld_Tools.ini"))
               .Get("计划任务", "Restart_Times", "") == due;
  }));
  SetCheck(panel, ids::kAutoUpdateCheckbox, false);
  SetCheck(panel, ids::kTimedRestartCheckbox, false);
  panel.Click(ids::kStartStopButton);
  EXPECT_TRUE(WaitForCaption(panel, "停止运行"));
  EXPECT_EQ(Starts(run).size(), 1u);
  // Due within two minutes; a minute's countdown; then the stop and a new start.
  EXPECT_TRUE(WaitUntil([&] { return Starts(run).size() == 2; }, 240000)) << ActivityLogText(run);
  EXPECT_TRUE(WaitForCaption(panel, "停止运行"));
  return due;
}

// The countdown's announcements and the shutdown go through the server's
// REST API.
TEST(Schedule, ARestartTimeFiresOnceWithItsCountdownAtTheServerAndNotAgainThatDay) {
  RunDir run;
  UpdateRunGuard leftovers;
  InstallServer(run, FreePort());
  WriteToolSettings(run, {{"计划任务", {{"Update_Check_Minutes", "0"}}},
                          {"服务端运行控制", {{"Restart_Warn_Minutes", "1"}}}});
  Panel panel(run);
  const std::string due = RunUntilTheSetTimeRestarts(run, panel);
  ASSERT_EQ(Starts(run).size(), 2u);
  // Not again: the time has passed for today once the new server runs.
  EXPECT_FALSE(WaitUntil([&] { return Starts(run).size() > 2; }, 15000));
  const std::string log = ActivityLogText(run);
  EXPECT_EQ(CountOf(log, "[schedule] Restart_Times = " + due), 1u) << log;
  EXPECT_EQ(CountOf(log, "[restart] 计划重启: " + due), 1u) << log;
  EXPECT_EQ(CountOf(log, "[stop-requested] 计划任务"), 1u) << log;
  const std::string api = ReadText(run.serverDir() / "PalServer.api.log");
  EXPECT_GE(CountOf(api, "\"/v1/api/announce\""), 1u) << api << log;
  EXPECT_EQ(CountOf(api, "\"/v1/api/shutdown\""), 1u) << api;
  EXPECT_TRUE(panel.Close());
}

// Starts the server with "自动更新服务端" ticked; false when it does not come
// up. `calls`: the command lines SteamCMD's stand-in was given on the way.
bool StartWithTheUpdateTicked(const RunDir& run, Panel& panel, std::string* calls) {
  SetCheck(panel, ids::kAutoUpdateCheckbox, true);
  panel.Click(ids::kStartStopButton);
  const bool running = WaitForCaption(panel, "停止运行", 60000);
  *calls = run.Read("PaLWorld_Data\\steamcmd-calls.txt");
  return running;
}

// A start with "自动更新服务端" ticked asks Steam's build first.
struct BuildCase {
  const char* name;
  const char* steamBuild;      // "" : SteamCMD prints no answer
  const char* installedBuild;  // "" : no app manifest
  bool updates;
  const char* logged;
};

TEST(Schedule, AStartRunsTheUpdateOnlyWhenTheBuildDiffersOrCannotBeRead) {
  const BuildCase cases[] = {
      {"equal", "16000000", "16000000", false, "[update-skipped] 已安装的服务端 build 16000000"},
      {"newer", "16000001", "16000000", true, "[update-run] Steam 上有新的服务端版本 build 16000001"},
      {"no answer", "", "16000000", true, "[update-run] 无法读取 Steam 上的服务端版本"},
      {"no manifest", "16000000", "", true, "[update-run] 无法读取已安装的服务端版本"},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunDir run;
    UpdateRunGuard leftovers;
    InstallServer(run);
    PlaceSteamCmd(run, c.steamBuild, c.installedBuild);
    Panel panel(run);
    std::string calls;
    ASSERT_TRUE(StartWithTheUpdateTicked(run, panel, &calls));
    EXPECT_EQ(CountOf(calls, "+app_info_print 2394010"), 1u) << calls;
    EXPECT_EQ(CountOf(calls, "+app_update 2394010"), c.updates ? 1u : 0u) << calls;
    // The cached answer was removed before the question.
    EXPECT_EQ(CountOf(run.Read("PaLWorld_Data\\steamcmd-appinfo.txt"), "appinfo.vdf absent"), 1u);
    const std::string log = ActivityLogText(run);
    EXPECT_EQ(CountOf(log, c.logged), 1u) << log;
    EXPECT_TRUE(panel.Close());
  }
}

TEST(Schedule, AlwaysValidateRunsTheUpdateWithoutAskingSteam) {
  RunDir run;
  UpdateRunGuard leftovers;
  InstallServer(run);
  PlaceSteamCmd(run, "16000000", "16000000");
  WriteToolSettings(run, {{"计划任务", {{"Always_Validate", "1"}}}});
  Panel panel(run);
  std::string calls;
  ASSERT_TRUE(StartWithTheUpdateTicked(run, panel, &calls));
  EXPECT_EQ(CountOf(calls, "+app_info_print"), 0u) << calls;
  EXPECT_EQ(CountOf(calls, "+app_update 2394010 validate"), 1u) << calls;
  EXPECT_TRUE(panel.Close());
}

TEST(Schedule, ANewerBuildWhileRunningCountsDownStopsUpdatesAndStartsAgain) {
  RunDir run;
  UpdateRunGuard leftovers;
  const int apiPort = FreePort();
  InstallServer(run, apiPort);
  PlaceSteamCmd(run, "16000000", "16000000");
  WriteToolSettings(run, {{"服务端运行控制", {{"Restart_Warn_Minutes", "1"}}}});
  // The check's period in seconds instead of minutes (a hook only tests use).
  SetEnvironmentVariableW(L"KORVANE_UPDATE_CHECK_SECONDS", L"5");
  Panel panel(run);
  SetCheck(panel, ids::kAutoUpdateCheckbox, true);
  SetCheck(panel, ids::kTimedRestartCheckbox, false);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 60000));
  ASSERT_EQ(CountOf(run.Read("PaLWorld_Data\\steamcmd-calls.txt"), "+app_update"), 0u);

  // Steam publishes a new build.
  run.Write("PaLWorld_Data\\steamcmd-control.txt", "public_buildid=16000002\r\n");
  ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == 2; }, 180000)) << ActivityLogText(run);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  ASSERT_TRUE(WaitUntil([&] {
    return CountOf(ActivityLogText(run), "[update-installed] 游戏服务端已更新到 build 16000002") == 1;
  }, 20000)) << ActivityLogText(run);
  const std::string calls = run.Read("PaLWorld_Data\\steamcmd-calls.txt");
  EXPECT_EQ(CountOf(calls, "+app_update 2394010"), 1u) << calls;
  // The countdown and the shutdown reached the server through its API.
  const std::string api = ReadText(run.serverDir() / "PalServer.api.log");
  EXPECT_GE(CountOf(api, "\"/v1/api/announce\""), 1u) << api << ActivityLogText(run);
  EXPECT_EQ(CountOf(api, "\"/v1/api/shutdown\""), 1u) << api;
  // In this order: found, the graceful restart, the stop's end, the update,
  // the start.
  std::vector<std::string> order;
  for (const std::string& kind : Kinds(ActivityLogText(run))) {
    if (kind == "update-found" || kind == "restart" || kind == "stop-requested" ||
        kind == "exited" || kind == "forced-end" || kind == "start" || kind == "update-installed") {
      order.push_back(kind == "forced-end" ? "exited" : kind);
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"start", "update-found", "restart", "stop-requested",
                                             "exited", "start", "update-installed"}))
      << ActivityLogText(run);
  // The manifest holds the new build: SteamCMD ran between the stop and the start.
  EXPECT_NE(run.Read("PaLWorld_Data\\steamapps\\appmanifest_2394010.acf").find("16000002"),
            std::string::npos);
  EXPECT_TRUE(panel.Close());
}

// A build that will not install (SteamCMD fails) gets one update restart:
// the failure is reported once (one balloon, one webhook message), the
// panel says it will not try that build again, and the checks that follow
// (every 5 s here) do not restart the server again for the same build.
TEST(Schedule, ABuildThatWillNotInstallRestartsTheServerOnlyOnce) {
  RunDir run;
  UpdateRunGuard leftovers;
  InstallServer(run, FreePort());
  PlaceSteamCmd(run, "16000000", "16000000");
  WriteToolSettings(run, {{"服务端运行控制", {{"Restart_Warn_Minutes", "1"}}}});
  SetEnvironmentVariableW(L"KORVANE_UPDATE_CHECK_SECONDS", L"5");
  Panel panel(run);
  SetCheck(panel, ids::kAutoUpdateCheckbox, true);
  SetCheck(panel, ids::kTimedRestartCheckbox, false);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 60000));

  run.Write("PaLWorld_Data\\steamcmd-control.txt", "public_buildid=16000002\r\napp_update_fails=1\r\n");
  ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == 2; }, 180000)) << ActivityLogText(run);
  ASSERT_TRUE(WaitUntil([&] {
    return CountOf(ActivityLogText(run), "[update-run] 更新重启后已安装的服务端仍为 build 16000000") == 1;
  }, 30000)) << ActivityLogText(run);
  // Five more checks find the same build behind: no second restart.
  Sleep(25000);
  const std::string log = ActivityLogText(run);
  EXPECT_EQ(CountOf(log, "[update-failed]"), 1u) << log;
  EXPECT_EQ(CountOf(log, "[update-failed] SteamCMD 更新失败"), 1u) << log;
  EXPECT_EQ(CountOf(log, "[update-found]"), 1u) << log;
  EXPECT_EQ(CountOf(log, "[restart]"), 1u) << log;
  EXPECT_EQ(Starts(run).size(), 2u);
  // The one update restart ran SteamCMD once and retried it once (after
  // removing the app manifest); the later checks ran it no more.
  EXPECT_EQ(CountOf(run.Read("PaLWorld_Data\\steamcmd-calls.txt"), "+app_update 2394010"), 2u);
  EXPECT_TRUE(panel.Close());
}

TEST(Schedule, ACrashAndTheTestButtonPostOneMessageEachAndADeadWebhookOnlyLogs) {
  RunDir run;
  UpdateRunGuard leftovers;
  HttpServer sink;
  ASSERT_TRUE(sink.listening());
  const std::string path = "/api/webhooks/42/SeCrEtToKeN";
  sink.Serve(path, CannedResponse{204, ""});
  InstallServer(run);
  WriteToolSettings(run, {{"计划任务", {{"Webhook_URL", sink.Url(path)}}}});
  Panel panel(run);
  SetCheck(panel, ids::kAutoUpdateCheckbox, false);
  SetCheck(panel, ids::kCrashRestartCheckbox, false);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  EXPECT_TRUE(Posted(sink, path).empty());  // a start is no event to notify

  run.Write(std::string(kServerRel) + "PalServer.crash", "0");
  ASSERT_TRUE(WaitUntil([&] { return Posted(sink, path).size() == 1; }, 20000));
  EXPECT_EQ(Posted(sink, path)[0].rfind("服务端崩溃: ", 0), 0u) << Posted(sink, path)[0];
  for (const ReceivedRequest& r : sink.Requests()) {
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
  }

  HWND window = OpenScheduleWindow(panel);
  ASSERT_TRUE(window);
  Click(window, ids::kScheduleTestWebhookButton);
  ASSERT_TRUE(WaitUntil([&] { return Posted(sink, path).size() == 2; }, 15000));
  EXPECT_NE(Posted(sink, path)[1].find("测试消息"), std::string::npos);
  EXPECT_FALSE(WaitUntil([&] { return Posted(sink, path).size() > 2; }, 2000));
  ASSERT_TRUE(WaitUntil([&] { return CountOf(ActivityLogText(run), "[webhook] 测试消息已发送") == 1; },
                        10000));

  // A webhook nobody answers: the failure is logged, the window stays responsive.
  const std::string dead = "http://127.0.0.1:" + std::to_string(FreePort()) + path;
  SetText(window, ids::kScheduleWebhookBox, dead);
  Click(window, ids::kScheduleTestWebhookButton);
  ASSERT_TRUE(WaitUntil([&] { return CountOf(ActivityLogText(run), "[webhook] 测试消息发送失败") == 1; },
                        30000)) << ActivityLogText(run);
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutW(panel.main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer), 0);
  EXPECT_EQ(Posted(sink, path).size(), 2u);
  // The change was applied, logged and stored; the token never reached the log.
  const std::string log = ActivityLogText(run);
  EXPECT_EQ(CountOf(log, "[schedule] Webhook_URL = http://127.0.0.1:"), 1u) << log;
  EXPECT_EQ(CountOf(log, "SeCrEtToKeN"), 0u) << log;
  EXPECT_EQ(IniDocument::FromBytes(run.Read("PaLWorld_Data\\PaLWorld_Tools.ini"))
                .Get("计划任务", "Webhook_URL", ""),
            dead);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
