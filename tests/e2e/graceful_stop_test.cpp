// Every stop of the real program asks the server to save and shut down
// through its REST API (else Ctrl+C to its console, else by force after a
// bound), against the launcher and server stand-ins of tests/fixtures/palserver
// with the API turned on in the PalWorldSettings.ini the test writes.
#include <gtest/gtest.h>
#include <winsock2.h>
// Winsock first: windows.h must not bring in the older winsock.h.
#include <windows.h>
// (likewise)
#include <tlhelp32.h>
// (likewise)
#include <commctrl.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <fstream>
#include <sstream>

#include "common/control_ids.h"
#include "common/text.h"
#include "driver.h"
#include "platform/winhttp_win.h"
#include "server/graceful_stop.h"
#include "server/server_control.h"
#include "standins.h"

namespace korvane::e2e {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

const char kFilePassword[] = "file-pw-甲";
const char kWindowPassword[] = "window-pw-乙";

DWORD ChildOf(DWORD parent) {
  DWORD child = 0;
  WaitUntil([&] {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W e{};
    e.dwSize = sizeof e;
    for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) {
      if (lstrcmpiW(e.szExeFile, kServerExe) == 0 && e.th32ParentProcessID == parent) {
        child = e.th32ProcessID;
      }
    }
    CloseHandle(snap);
    return child != 0;
  });
  return child;
}

bool Alive(DWORD pid) {
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!p) return false;
  const bool alive = WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
  CloseHandle(p);
  return alive;
}

// The main window answers a message within the time a user notices.
bool Answers(HWND window) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
}

struct RigSetup {
  bool apiEnabled = true;
  Json options = Json::object();  // PalServer.standin.json
  std::string toolSettings;       // extra lines of [服务端运行控制] (UTF-8)
};

// A panel in a fresh run directory with the stand-ins installed, the API
// settings written and the pre-start update off.
class Rig {
 public:
  explicit Rig(const RigSetup& setup) : port_(FreePort()) {
    Json options = setup.options;
    if (!options.contains("console_delay_ms")) options["console_delay_ms"] = 0;
    if (!options.contains("save_interval_ms")) options["save_interval_ms"] = 0;
    InstallStandIns(run_, options);
    WriteApiSettings(run_, setup.apiEnabled, port_, kFilePassword);
    if (!setup.toolSettings.empty()) {
      run_.Write("PaLWorld_Data\\PaLWorld_Tools.ini",
                 Utf8ToGbk("[服务端运行控制]\r\n" + setup.toolSettings));
    }
    panel_ = std::make_unique<Panel>(run_);
    SetCheck(ids::kAutoUpdateCheckbox, false);
    panel_->SetText(ids::kAdminPasswordBox, kWindowPassword);
  }
  ~Rig() {
    panel_.reset();
    for (const wchar_t* name : {kLauncherExe, kServerExe}) KillProcessesNamed(name);
  }

  Panel& panel() { return *panel_; }
  RunDir& run() { return run_; }
  fs::path Server(const std::string& file) const { return run_.serverDir() / file; }

  void SetCheck(int id, bool ticked) {
    if (panel_->Checked(id) == ticked) return;
    panel_->Click(id);
    ASSERT_TRUE(WaitUntil([&] { return panel_->Checked(id) == ticked; })) << id;
  }
  bool WaitForCaption(const std::string& caption, int timeoutMs = 10000) {
    return WaitUntil([&] { return panel_->Text(ids::kStartStopButton) == caption; }, timeoutMs);
  }

  // Starts the server from the button; the launcher's pid, its server's pid.
  void Start(DWORD* launcher, DWORD* child) {
    panel_->Click(ids::kStartStopButton);
    ASSERT_TRUE(WaitForCaption("停止运行", 20000));
    ASSERT_TRUE(WaitUntil([&] { return !Starts().empty(); }));
    *launcher = Starts().back();
    *child = ChildOf(*launcher);
    ASSERT_NE(*child, 0u);
  }
  // The start wrote the window's password into the file; a hand edit puts
  // the file's own back.
  void FileSaysOtherPassword() { WriteApiSettings(run_, true, port_, kFilePassword); }
  // Waits until the stand-in's API answers at all, when it is on.
  bool WaitUntilServing() { return e2e::WaitUntilServing(port_); }
  std::vector<DWORD> Starts() const {
    std::vector<DWORD> pids;
    std::istringstream in(ReadText(Server("PalServer.starts.log")));
    for (unsigned long pid; in >> pid;) pids.push_back(static_cast<DWORD>(pid));
    return pids;
  }
  // The recorded API requests other than the test's own readiness probes.
  std::vector<Json> Requests() const {
    std::vector<Json> requests;
    for (const Json& j : RecordedRequests(run_)) {
      if (j["path"] != "/v1/api/info") requests.push_back(j);
    }
    return requests;
  }
  // "POST /v1/api/save 200" for each request, in order.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const Json& r : Requests()) {
      // The panel reads players and figures on its own (the join/leave poll,
      // the status line's tooltip); what is compared is what acts on the
      // server.
      if (r["method"] == "GET") continue;
      calls.push_back(r["method"].get<std::string>() + " " + r["path"].get<std::string>() + " " +
                      std::to_string(r["status"].get<int>()));
    }
    return calls;
  }
  // The activity log of today (all files of the folder, in name order).
  std::string ActivityLog() const {
    std::string all;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(run_.dataDir() / "Logs", ec)) {
      files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) all += ReadText(f);
    return all;
  }
  // Clicks the start/stop button and answers the stop question with Yes.
  void ConfirmStop(std::string* question = nullptr) {
    panel_->Click(ids::kStartStopButton);
    auto box = WaitForMessageBox(panel_->pid(), 10000, " Kill");
    ASSERT_TRUE(box);
    if (question) *question = box->text;
    Answer(*box, IDYES);
  }

 private:
  RunDir run_;
  int port_;
  std::unique_ptr<Panel> panel_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Also: the file, edited by hand while the server runs, names another
// password; the server still takes only the one it started with, and that
// is the one every request of this run carries (the edit is the next
// start's).
TEST(GracefulStop, AConfirmedStopSavesThenShutsDownAndTheServerEndsByItself) {
  RigSetup setup;
  setup.options["api"] = {{"password", kWindowPassword}};
  Rig rig(setup);
  DWORD launcher = 0, child = 0;
  ASSERT_NO_FATAL_FAILURE(rig.Start(&launcher, &child));
  ASSERT_TRUE(rig.WaitUntilServing());
  rig.FileSaysOtherPassword();

  std::string question;
  ASSERT_NO_FATAL_FAILURE(rig.ConfirmStop(&question));
  EXPECT_EQ(question, kStopQuestion);  // the API is on: no hint
  // While the stop runs, the button cannot start a second one and the
  // window keeps answering.
  HWND button = Child(rig.panel().main(), ids::kStartStopButton);
  bool sawDisabled = false;
  bool alwaysAnswered = true;
  ASSERT_TRUE(WaitUntil(
      [&] {
        alwaysAnswered = alwaysAnswered && Answers(rig.panel().main());
        if (!IsWindowEnabled(button)) sawDisabled = true;
        return rig.panel().Text(ids::kStartStopButton) == "启动服务端";
      },
      40000));
  EXPECT_TRUE(sawDisabled);
  EXPECT_TRUE(alwaysAnswered);
  EXPECT_TRUE(IsWindowEnabled(button));
  EXPECT_EQ(rig.panel().Text(ids::kServerStatusLabel), "游戏服务端版本 (等待服务端启动)");

  EXPECT_EQ(rig.Calls(),
            (std::vector<std::string>{"POST /v1/api/save 200", "POST /v1/api/shutdown 200"}));
  // The server ended on its own after the shutdown, not by force.
  EXPECT_TRUE(Contains(ReadText(rig.Server("PalServer.exits.log")),
                       "server " + std::to_string(child) + " shutdown 0"));
  EXPECT_FALSE(Alive(launcher));
  EXPECT_FALSE(Alive(child));
  const std::string log = rig.ActivityLog();
  for (const char* kind : {"[stop-requested]", "[saved]", "[shutdown-sent]", "[exited]"}) {
    EXPECT_TRUE(Contains(log, kind)) << kind << "\n" << log;
  }
  for (const char* absent : {"[forced-end]", "[crash]", kFilePassword, kWindowPassword}) {
    EXPECT_FALSE(Contains(log, absent)) << absent << "\n" << log;
  }
  // Nothing restarts it: the stop was intended.
  EXPECT_FALSE(WaitUntil([&] { return rig.Starts().size() > 1; }, 3000));
  EXPECT_TRUE(rig.panel().Close());
}

TEST(GracefulStop, WithTheApiOffCtrlCReachesTheConsoleAndTheServerEndsByItself) {
  RigSetup setup;
  setup.apiEnabled = false;
  setup.options["console_delay_ms"] = 500;
  Rig rig(setup);
  DWORD launcher = 0, child = 0;
  ASSERT_NO_FATAL_FAILURE(rig.Start(&launcher, &child));
  // The console is the server's own once its delay is over.
  ASSERT_TRUE(WaitUntil([&] { return !TopWindows(child, L"PalServerStandIn").empty(); }));
  std::string question;
  ASSERT_NO_FATAL_FAILURE(rig.ConfirmStop(&question));
  EXPECT_EQ(question, StopQuestionText(false));
  ASSERT_TRUE(rig.WaitForCaption("启动服务端", 60000));
  EXPECT_EQ(ReadText(rig.Server("PalServer.ctrlc.txt")), "CTRL_C\r\n");
  EXPECT_TRUE(Contains(ReadText(rig.Server("PalServer.exits.log")),
                       "server " + std::to_string(child) + " ctrl_c 0"));
  EXPECT_TRUE(rig.Requests().empty());
  const std::string log = rig.ActivityLog();
  EXPECT_TRUE(Contains(log, "[ctrl-c]")) << log;
  EXPECT_FALSE(Contains(log, "[forced-end]")) << log;
  EXPECT_TRUE(rig.panel().Close());
}

// The stand-in answers the shutdown and keeps running. Stop_Exit_Wait_Seconds
// shortens the bound beyond the waittime to 5 s.
TEST(GracefulStop, AHungServerIsEndedAfterTheBoundWhileTheWindowAnswers) {
  RigSetup setup;
  setup.options["api"] = {{"ignore_shutdown", true}};
  setup.toolSettings = "Stop_Exit_Wait_Seconds=5\r\n";
  Rig rig(setup);
  DWORD launcher = 0, child = 0;
  ASSERT_NO_FATAL_FAILURE(rig.Start(&launcher, &child));
  ASSERT_TRUE(rig.WaitUntilServing());
  ASSERT_NO_FATAL_FAILURE(rig.ConfirmStop());
  const ULONGLONG asked = GetTickCount64();
  int answered = 0, unanswered = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        (Answers(rig.panel().main()) ? answered : unanswered)++;
        return rig.panel().Text(ids::kStartStopButton) == "启动服务端";
      },
      60000));
  const ULONGLONG took = GetTickCount64() - asked;
  EXPECT_EQ(unanswered, 0);
  EXPECT_GT(answered, 20);
  // Not before the waittime and the bound: the server had its chance.
  EXPECT_GE(took, 14000u);
  EXPECT_EQ(rig.Calls(),
            (std::vector<std::string>{"POST /v1/api/save 200", "POST /v1/api/shutdown 200"}));
  EXPECT_FALSE(Alive(launcher));
  EXPECT_FALSE(Alive(child));
  const std::string log = rig.ActivityLog();
  EXPECT_TRUE(Contains(log, "[forced-end]")) << log;
  EXPECT_FALSE(Contains(log, "[exited]")) << log;
  EXPECT_TRUE(rig.panel().Close());
}

// With a player online the periodic restart warns first: the countdown of
// Restart_Warn_Minutes=1 (one minute, then ten seconds), each message
// arriving as its UTF-8 bytes, then the save and the shutdown; the server
// ends by itself and is started again, with no crash seen.
TEST(GracefulStop, APeriodicRestartWithPlayersCountsDownThenSavesAndStartsAgain) {
  RigSetup setup;
  setup.options["players"] = Json::array(
      {{{"at_ms", 0},
        {"players", Json::array({{{"name", "玩家甲"},
                                  {"userId", "steam_1"},
                                  {"playerId", "1234567890ABCDEF1234567890ABCDEF"}}})}}});
  setup.toolSettings = "Restart_Warn_Minutes=1\r\n";
  Rig rig(setup);
  rig.SetCheck(ids::kTimedRestartCheckbox, true);
  rig.SetCheck(ids::kCrashRestartCheckbox, true);
  rig.panel().SetText(ids::kTimedRestartMinutesBox, "1");
  DWORD launcher = 0, child = 0;
  ASSERT_NO_FATAL_FAILURE(rig.Start(&launcher, &child));
  ASSERT_TRUE(WaitUntil([&] { return rig.Starts().size() == 2; }, 200000));
  ASSERT_TRUE(rig.WaitForCaption("停止运行", 20000));

  std::vector<Json> announces, rest;
  for (const Json& r : rig.Requests()) {
    if (r["method"] == "GET") continue;  // the countdown's and the poll's reads
    (r["path"] == "/v1/api/announce" ? announces : rest).push_back(r);
  }
  ASSERT_EQ(announces.size(), 2u);
  const std::vector<std::string> expected{RestartAnnouncement(60), RestartAnnouncement(10)};
  for (size_t i = 0; i < announces.size(); ++i) {
    const Json body = Json::parse(announces[i]["body"].get<std::string>(), nullptr, false);
    ASSERT_TRUE(body.is_object()) << announces[i].dump();
    EXPECT_EQ(body["message"].get<std::string>(), expected[i]);
  }
  const long long gap =
      announces[1]["time_ms"].get<long long>() - announces[0]["time_ms"].get<long long>();
  EXPECT_GE(gap, 45000);  // one minute before, then ten seconds before
  EXPECT_LE(gap, 56000);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[0]["path"], "/v1/api/save");
  EXPECT_EQ(rest[1]["path"], "/v1/api/shutdown");
  EXPECT_GE(rest[0]["time_ms"].get<long long>(),
            announces[1]["time_ms"].get<long long>() + 9000);
  EXPECT_TRUE(Contains(ReadText(rig.Server("PalServer.exits.log")),
                       "server " + std::to_string(child) + " shutdown 0"));
  const std::string log = rig.ActivityLog();
  EXPECT_TRUE(Contains(log, "[announce]")) << log;
  EXPECT_TRUE(Contains(log, "[exited]")) << log;
  for (const char* absent : {"[forced-end]", "[crash]"}) {
    EXPECT_FALSE(Contains(log, absent)) << absent << "\n" << log;
  }
  EXPECT_TRUE(rig.panel().Close());
}

// The manual update stops the server the same way before SteamCMD's script
// runs.
TEST(GracefulStop, TheManualUpdateSavesAndShutsDownBeforeTheScriptRuns) {
  Rig rig(RigSetup{});
  fs::copy_file(FixturePath("Steamcmd.exe"), rig.run().dataDir() / "Steamcmd.exe");
  DWORD launcher = 0, child = 0;
  ASSERT_NO_FATAL_FAILURE(rig.Start(&launcher, &child));
  ASSERT_TRUE(rig.WaitUntilServing());
  rig.panel().PressLabel(ids::kUpdateServerLabel);
  auto box = WaitForMessageBox(rig.panel().pid(), 10000, " Quiz");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitUntil(
      [&] { return Contains(ReadText(rig.run().ShellLog()), "Updata_Server.bat"); }, 40000))
      << ReadText(rig.run().ShellLog());
  EXPECT_EQ(rig.Calls(),
            (std::vector<std::string>{"POST /v1/api/save 200", "POST /v1/api/shutdown 200"}));
  EXPECT_TRUE(Contains(ReadText(rig.Server("PalServer.exits.log")),
                       "server " + std::to_string(child) + " shutdown 0"));
  const std::string log = rig.ActivityLog();
  EXPECT_TRUE(Contains(log, "[stop-requested] 手动更新")) << log;
  EXPECT_FALSE(Contains(log, "[forced-end]")) << log;
  KillProcessesNamed(L"cmd.exe");
  KillProcessesNamed(L"conhost.exe");
  EXPECT_TRUE(rig.panel().Close());
}

// The backup manager of the running panel (its list filled once).
HWND OpenManager(Panel& panel, int points) {
  panel.PressLabel(ids::kBackupManagerLabel);
  HWND window = WaitForWindow(panel.pid(), "数据存档管理", L"KorvaneBackupManager");
  if (!window) return nullptr;
  HWND list = Child(window, ids::kBackupList);
  if (!WaitUntil([&] { return SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) == points; })) {
    return nullptr;
  }
  return window;
}

const char kWorld[] = "Pal\\Saved\\SaveGames\\0\\ABC\\";

// The restore stops the server the same way before the point is put back.
TEST(GracefulStop, ARestoreSavesAndShutsDownBeforeThePointIsPutBack) {
  RigSetup setup;
  setup.options["world"] = "ABC";
  Rig rig(setup);
  rig.run().Write(std::string(kServerRel) + kWorld + "Level.sav", "world before");
  rig.run().Write("PaLWorld_Saved_Backups\\1700000000\\BackUP_Info.Dat",
                  Utf8ToGbk("[INFO]\r\nTime=2023年11月15日6时13分20秒\r\n"));
  rig.run().Write("PaLWorld_Saved_Backups\\1700000000\\Saved\\SaveGames\\0\\ABC\\Level.sav",
                  "world of the point");
  DWORD launcher = 0, child = 0;
  ASSERT_NO_FATAL_FAILURE(rig.Start(&launcher, &child));
  ASSERT_TRUE(rig.WaitUntilServing());
  HWND manager = OpenManager(rig.panel(), 1);
  ASSERT_TRUE(manager);
  Click(manager, ids::kRestoreBackupButton);
  auto box = WaitForMessageBox(rig.panel().pid(), 10000, " Revert");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  // While the stop runs the manager cannot start anything else.
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowEnabled(manager); }, 8000));
  box = WaitForMessageBox(rig.panel().pid(), 40000, " Success");
  ASSERT_TRUE(box) << rig.ActivityLog();
  Answer(*box, IDOK);
  EXPECT_EQ(rig.Calls(),
            (std::vector<std::string>{"POST /v1/api/save 200", "POST /v1/api/shutdown 200"}));
  EXPECT_TRUE(Contains(ReadText(rig.Server("PalServer.exits.log")),
                       "server " + std::to_string(child) + " shutdown 0"));
  EXPECT_EQ(ReadText(rig.Server(std::string(kWorld) + "Level.sav")), "world of the point");
  EXPECT_TRUE(IsWindowEnabled(manager));
  const std::string log = rig.ActivityLog();
  EXPECT_TRUE(Contains(log, "[stop-requested] 还原存档")) << log;
  EXPECT_FALSE(Contains(log, "[forced-end]")) << log;
  EXPECT_TRUE(rig.panel().Close());
}

// Starts the server of world ABC (its Level.sav in place) and clicks the
// backup manager's button for a point now.
void StartAndMakeAPoint(Rig& rig, DWORD* child) {
  rig.run().Write(std::string(kServerRel) + kWorld + "Level.sav", "world before");
  DWORD launcher = 0;
  ASSERT_NO_FATAL_FAILURE(rig.Start(&launcher, child));
  ASSERT_TRUE(rig.WaitUntilServing());
  HWND manager = OpenManager(rig.panel(), 0);
  ASSERT_TRUE(manager);
  Click(manager, ids::kBackupNowButton);
}

// A point of a running server is made after the server was asked to save
// and has rewritten Level.sav: the point holds that newest world.
TEST(GracefulStop, APointOfARunningServerIsMadeAfterItsSave) {
  RigSetup setup;
  setup.options["world"] = "ABC";
  Rig rig(setup);
  DWORD child = 0;
  ASSERT_NO_FATAL_FAILURE(StartAndMakeAPoint(rig, &child));
  auto box = WaitForMessageBox(rig.panel().pid(), 40000, " BackUp");
  ASSERT_TRUE(box);
  Answer(*box, IDOK);
  EXPECT_EQ(rig.Calls(), (std::vector<std::string>{"POST /v1/api/save 200"}));
  std::vector<fs::path> points;
  for (const auto& e : fs::directory_iterator(rig.run().At("PaLWorld_Saved_Backups"))) {
    points.push_back(e.path());
  }
  ASSERT_EQ(points.size(), 1u);
  const std::string copied = ReadText(points[0] / "Saved\\SaveGames\\0\\ABC\\Level.sav");
  EXPECT_EQ(copied.rfind("PalServer stand-in world, save ", 0), 0u) << copied.substr(0, 60);
  EXPECT_EQ(copied, ReadText(rig.Server(std::string(kWorld) + "Level.sav")));
  EXPECT_TRUE(Alive(child));  // a backup does not stop the server
  EXPECT_TRUE(rig.panel().Close());
}

// A point waits (up to 30 s) for the server to rewrite Level.sav after its
// save; closing the panel meanwhile cancels the point at once instead of
// sitting out that wait, and leaves no point behind.
TEST(GracefulStop, ClosingWhileAPointWaitsForTheSaveCancelsItAtOnce) {
  RigSetup setup;
  setup.options["world"] = "ABC";
  setup.options["api"] = {{"save_unwritten", true}};
  Rig rig(setup);
  DWORD child = 0;
  ASSERT_NO_FATAL_FAILURE(StartAndMakeAPoint(rig, &child));
  ASSERT_TRUE(WaitUntil([&] { return !rig.Calls().empty(); }, 20000));
  EXPECT_EQ(rig.Calls(), (std::vector<std::string>{"POST /v1/api/save 200"}));
  EXPECT_TRUE(rig.panel().Close(15000));
  std::error_code error;
  for (const auto& e : fs::directory_iterator(rig.run().At("PaLWorld_Saved_Backups"), error)) {
    ADD_FAILURE() << "left in the store: " << e.path().filename().string();
  }
}

// Figures, not a timed test: from the Yes of the stop question to the stopped
// look, for a server that saves and shuts down, one stopped by Ctrl+C and a
// hung one ended by force after a 5-second bound. Run with
// --gtest_also_run_disabled_tests --gtest_filter='*StopTimes*'.
TEST(GracefulStopBench, DISABLED_StopTimes) {
  struct Case {
    const char* what;
    bool api;
    bool hung;
  } cases[] = {{"graceful (save + shutdown)", true, false},
               {"Ctrl+C (API off)", false, false},
               {"forced (hung, 5 s bound)", true, true}};
  for (const Case& c : cases) {
    RigSetup setup;
    setup.apiEnabled = c.api;
    if (c.hung) setup.options["api"] = {{"ignore_shutdown", true}};
    setup.toolSettings = "Stop_Exit_Wait_Seconds=5\r\n";
    Rig rig(setup);
    DWORD launcher = 0, child = 0;
    ASSERT_NO_FATAL_FAILURE(rig.Start(&launcher, &child));
    if (c.api) {
      ASSERT_TRUE(rig.WaitUntilServing());
    } else {
      ASSERT_TRUE(WaitUntil([&] { return !TopWindows(child, L"PalServerStandIn").empty(); }));
    }
    ASSERT_NO_FATAL_FAILURE(rig.ConfirmStop());
    const ULONGLONG yes = GetTickCount64();
    ASSERT_TRUE(rig.WaitForCaption("启动服务端", 120000));
    std::printf("[bench] stop, %-28s %6llu ms from Yes to the stopped look\n", c.what,
                static_cast<unsigned long long>(GetTickCount64() - yes));
    EXPECT_TRUE(rig.panel().Close());
  }
}

}  // namespace
}  // namespace korvane::e2e
