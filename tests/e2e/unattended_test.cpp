// Running unattended: one panel per folder, a server left running taken
// back, crashes in a row and a hung server, through the real program with
// the launcher and server stand-ins.
#include <gtest/gtest.h>

#include <regex>
#include <winsock2.h>
// Winsock first: windows.h must not bring in the older winsock.h.
#include <windows.h>

#include <sddl.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "common/control_ids.h"
#include "common/ini.h"
#include "common/settings.h"
#include "driver.h"
#include "standins.h"
#include "watchdog/crash_guard.h"
#include "watchdog/single_instance.h"

namespace korvane::e2e {
namespace {

using Json = nlohmann::json;

const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";

// The stand-ins with the given options and the API on; the settings file
// with no SteamCMD before a start, crash restart on, and `extra` keys.
int InstallServer(const RunDir& run, const Json& options,
                  const std::vector<std::pair<Setting, std::string>>& extra = {}) {
  InstallStandIns(run, options);
  const int port = FreePort();
  WriteApiSettings(run, true, port, "file-pw");
  IniDocument ini;
  ini.Set(settings::kAutoUpdateServer.section, settings::kAutoUpdateServer.key, "0");
  ini.Set(settings::kCrashRestart.section, settings::kCrashRestart.key, "1");
  for (const auto& [setting, value] : extra) ini.Set(setting.section, setting.key, value);
  run.Write(kSettings, ini.ToBytes());
  return port;
}

// As above, with the hang watchdog looking every second and ending the
// server after two silent looks. The players list asks for the server's
// info too; polled hourly here, so every answered info is one of the
// watchdog's looks.
int InstallWatchedServer(const RunDir& run, const Json& options) {
  return InstallServer(run, options,
                       {{settings::kHangChecks, "2"},
                        {settings::kHangCheckSeconds, "1"},
                        {settings::kPlayersPollSeconds, "3600"}});
}

// Starts a server stand-in by hand (no panel, no launcher), as one left
// behind would be.
HANDLE StartServerByHand(const RunDir& run) {
  const std::wstring exe = (run.serverDir() / kServerExe).wstring();
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE,
                      nullptr, run.serverDir().wstring().c_str(), &si, &pi)) {
    return nullptr;
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

TEST(Unattended, ASecondPanelInTheFolderBringsTheFirstBackAndEndsAnotherFolderRunsBeside) {
  RunDir run;
  IniDocument ini;
  ini.Set(settings::kMinimizeToTray.section, settings::kMinimizeToTray.key, "1");
  run.Write(kSettings, ini.ToBytes());
  Panel first(run);
  ASSERT_TRUE(WaitUntil([&] { return ReadText(run.UiLog()).find("tray-add|ok") != std::string::npos; }));
  // In the notification area.
  PostMessageW(first.main(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(first.main()); }));

  Panel second(run, false);
  EXPECT_EQ(WaitForSingleObject(second.process(), 15000), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(TopWindows(second.pid(), L"KorvaneMainWindow").empty());
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(first.main()) && !IsIconic(first.main()); }));
  EXPECT_TRUE(first.Running());

  // Another folder: its own panel, side by side.
  RunDir other("other");
  Panel beside(other);
  EXPECT_FALSE(WaitUntil([&] { return !beside.Running(); }, 2000));
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(beside.Close());
  EXPECT_TRUE(first.Close());
}

// A first panel that runs elevated (or in another session) holds a mutex a
// plain panel may not open: here one whose rights admit nobody, in both
// namespaces, with no window behind it. The second panel must take it for
// another panel's, say so and end.
TEST(Unattended, AFolderMutexThatRefusesUsIsAnotherPanelsAndTheSecondEnds) {
  RunDir run;
  std::wstring folder = run.path().wstring();
  CharUpperBuffW(folder.data(), static_cast<DWORD>(folder.size()));
  PSECURITY_DESCRIPTOR nobody = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:", SDDL_REVISION_1, &nobody,
                                                                   nullptr));
  SECURITY_ATTRIBUTES sa{sizeof sa, nobody, FALSE};
  std::vector<HANDLE> held;
  for (MutexScope scope : {MutexScope::kGlobal, MutexScope::kLocal}) {
    const std::string name = InstanceMutexName(Utf8(folder), scope);
    HANDLE mutex = CreateMutexExW(&sa, Wide(name).c_str(), 0, SYNCHRONIZE);
    ASSERT_TRUE(mutex) << name;
    held.push_back(mutex);
  }
  Panel second(run, false);
  // No window of that panel to be found: the host is told, not left
  // wondering why nothing opened.
  auto box = WaitForMessageBox(second.pid(), 20000, kAnotherPanelElsewhereCaption);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, kAnotherPanelElsewhereText);
  EXPECT_TRUE(TopWindows(second.pid(), L"KorvaneMainWindow").empty());
  Answer(*box, IDOK);
  EXPECT_EQ(WaitForSingleObject(second.process(), 10000), static_cast<DWORD>(WAIT_OBJECT_0));
  for (HANDLE h : held) CloseHandle(h);
  LocalFree(nobody);
}

TEST(Unattended, AServerLeftRunningIsTakenBackAndItsStopIsGraceful) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});
  std::string startedText;
  {
    Panel panel(run);
    ASSERT_TRUE(StartServer(panel));
    startedText = panel.Text(ids::kServerStatusLabel);
    // Closing while it runs says that it keeps running and is taken back;
    // 否 keeps the panel open.
    PostMessageW(panel.main(), WM_CLOSE, 0, 0);
    auto asked = WaitForMessageBox(panel.pid(), 10000, " Info");
    ASSERT_TRUE(asked);
    EXPECT_NE(asked->text.find("继续运行"), std::string::npos) << asked->text;
    EXPECT_NE(asked->text.find("接管"), std::string::npos) << asked->text;
    ASSERT_TRUE(Child(asked->window, ids::kCloseNoticeOption));
    Answer(*asked, IDNO);
    EXPECT_TRUE(IsWindow(panel.main()));
    // 是 with 不再提示: the panel closes, the server runs on, and it is
    // not asked again.
    PostMessageW(panel.main(), WM_CLOSE, 0, 0);
    asked = WaitForMessageBox(panel.pid(), 10000, " Info");
    ASSERT_TRUE(asked);
    Click(asked->window, ids::kCloseNoticeOption);
    ASSERT_TRUE(WaitUntil([&] { return IsChecked(asked->window, ids::kCloseNoticeOption); }));
    Answer(*asked, IDYES);
    ASSERT_EQ(WaitForSingleObject(panel.process(), 10000), WAIT_OBJECT_0);
  }
  ASSERT_EQ(CountProcessesNamed(kServerExe), 1);
  EXPECT_EQ(IniDocument::FromBytes(run.Read(kSettings))
                .Get(kSectionProgram, "Close_Running_Notice_Off", ""),
            "1");
  // Later than the start by more than a take-back takes: the status must
  // show the server's own start, not the moment it was taken back.
  Sleep(4000);

  Panel again(run);
  ASSERT_TRUE(WaitUntil([&] { return again.Text(ids::kStartStopButton) == "停止运行"; }, 15000));
  EXPECT_TRUE(LogHas(run, "已接管服务端进程"));
  {
    const std::regex clock("启动于 .* (\\d\\d)时:(\\d\\d)分:(\\d\\d)秒");
    std::smatch first, taken;
    const std::string takenText = again.Text(ids::kServerStatusLabel);
    ASSERT_TRUE(std::regex_search(startedText, first, clock)) << startedText;
    ASSERT_TRUE(std::regex_search(takenText, taken, clock)) << takenText;
    auto seconds = [](const std::smatch& m) {
      return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
    };
    EXPECT_LE(std::abs(seconds(taken) - seconds(first)), 2) << startedText << " / " << takenText;
  }
  EXPECT_EQ(CountProcessesNamed(kServerExe), 1);
  EXPECT_EQ(Starts(run).size(), 1u);

  // The start button now stops it, the graceful way: save and shutdown.
  again.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(again.pid(), 10000, " Kill");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitUntil([&] { return again.Text(ids::kStartStopButton) == "启动服务端"; }, 60000));
  EXPECT_TRUE(WaitUntil([&] { return CountProcessesNamed(kServerExe) == 0; }));
  EXPECT_FALSE(RequestsTo(run, "shutdown").empty());
  // The save has no body: its length is said to be 0, as servers expect.
  const std::vector<Json> saves = RequestsTo(run, "save");
  ASSERT_FALSE(saves.empty());
  for (const Json& save : saves) EXPECT_EQ(save.value("content_length", "?"), "0");
  EXPECT_NE(run.Read(std::string(kServerRel) + "PalServer.exits.log").find("shutdown"),
            std::string::npos);
  EXPECT_EQ(Starts(run).size(), 1u);  // never a second server
  EXPECT_TRUE(again.Close());
}

TEST(Unattended, AStartIsRefusedWhileAServerOfTheFolderRuns) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});
  Panel panel(run);
  // Nothing to take back at start-up.
  EXPECT_FALSE(WaitUntil([&] { return panel.Text(ids::kStartStopButton) == "停止运行"; }, 1500));
  // One appears after the panel's start-up (started by hand).
  HANDLE stray = StartServerByHand(run);
  ASSERT_TRUE(stray);
  ASSERT_TRUE(WaitUntil([&] { return CountProcessesNamed(kServerExe) == 1; }));
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Info");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("已在运行"), std::string::npos) << box->text;
  Answer(*box, IDOK);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "停止运行");
  EXPECT_TRUE(Starts(run).empty());
  EXPECT_EQ(CountProcessesNamed(kServerExe), 1);
  EXPECT_TRUE(LogHas(run, "启动被拒绝"));
  CloseHandle(stray);
}

TEST(Unattended, ThreeQuickCrashesStopTheRestartsWithTheirCauseInTheLog) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, {{"console_delay_ms", 0},
                      {"save_interval_ms", 0},
                      {"crash_exit_code", 0xC0000005u},
                      {"crash_log_lines", {"LogPal: world tick", "LowLevelFatalError stand-in"}}});
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  for (size_t crash = 1; crash <= 3; ++crash) {
    ASSERT_EQ(Starts(run).size(), crash);
    run.Write(std::string(kServerRel) + "PalServer.crash", "0");
    if (crash < 3) {
      ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == crash + 1; }, 25000));
    }
  }
  ASSERT_TRUE(LogHas(run, "[crash-loop]", 25000)) << ActivityLogText(run);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  EXPECT_EQ(panel.Text(ids::kServerStatusLabel), kCrashLoopStatus);
  EXPECT_FALSE(WaitUntil([&] { return Starts(run).size() > 3; }, 5000));
  const std::string log = ActivityLogText(run);
  EXPECT_NE(log.find("退出代码 0xC0000005 (内存访问冲突)"), std::string::npos) << log;
  EXPECT_NE(log.find("[crash-log] PalServer.log: "), std::string::npos);
  EXPECT_NE(log.find("LowLevelFatalError stand-in"), std::string::npos);
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadText(run.UiLog()).find("balloon|服务端反复崩溃") != std::string::npos; }));

  // A person's start lifts it.
  ASSERT_TRUE(StartServer(panel));
  EXPECT_EQ(Starts(run).size(), 4u);
  EXPECT_TRUE(panel.Close());
}

TEST(Unattended, AHungServerIsEndedAndStartedAgain) {
  RunDir run;
  StandInsGuard guard;
  const Json options = {{"console_delay_ms", 0}, {"save_interval_ms", 0}};
  const int port = InstallWatchedServer(run, options);
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  ASSERT_TRUE(WaitUntilServing(port));
  // It has answered the watchdog's look at least once, and the watchdog has
  // taken the answer in (one look at a time: a second look is sent only then).
  ASSERT_TRUE(WaitUntil([&] { return RequestsTo(run, "info").size() >= 2; }, 15000));
  Json hung = options;
  hung["api"] = {{"hang", true}};
  run.Write(std::string(kServerRel) + "PalServer.standin.json", hung.dump());
  // Two silent looks (each waits out the client's time limit), then the end.
  ASSERT_TRUE(LogHas(run, "[hang] 服务端无响应", 40000)) << ActivityLogText(run);
  run.Write(std::string(kServerRel) + "PalServer.standin.json", options.dump());
  EXPECT_TRUE(WaitUntil([&] { return Starts(run).size() == 2; }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return panel.Text(ids::kStartStopButton) == "停止运行"; }));
  EXPECT_EQ(CountProcessesNamed(kServerExe), 1);
  EXPECT_TRUE(panel.Close());
}

// The REST port saved while the server runs is the next start's: the
// running server still answers on the port it started with, so the
// watchdog finds it well and a stop reaches it the graceful way.
TEST(Unattended, AnApiPortSavedWhileTheServerRunsWaitsForTheNextStart) {
  RunDir run;
  StandInsGuard guard;
  const Json options = {{"console_delay_ms", 0}, {"save_interval_ms", 0}};
  const int port = InstallWatchedServer(run, options);
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  ASSERT_TRUE(WaitUntilServing(port));
  int newPort = FreePort();
  while (newPort == port) newPort = FreePort();
  WriteApiSettings(run, true, newPort, "file-pw");
  // Looks a second apart keep reaching the running server.
  const size_t looks = RequestsTo(run, "info").size();
  EXPECT_TRUE(WaitUntil([&] { return RequestsTo(run, "info").size() >= looks + 4; }, 20000));
  EXPECT_EQ(ActivityLogText(run).find("[hang]"), std::string::npos) << ActivityLogText(run);
  EXPECT_EQ(Starts(run).size(), 1u);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "停止运行");

  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Kill");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitUntil([&] { return panel.Text(ids::kStartStopButton) == "启动服务端"; }, 60000));
  EXPECT_FALSE(RequestsTo(run, "shutdown").empty());
  EXPECT_NE(run.Read(std::string(kServerRel) + "PalServer.exits.log").find("shutdown"),
            std::string::npos);

  // The next start takes the file as it is now.
  ASSERT_TRUE(StartServer(panel));
  ASSERT_TRUE(WaitUntilServing(newPort));
  const size_t before = RequestsTo(run, "info").size();
  EXPECT_TRUE(WaitUntil([&] { return RequestsTo(run, "info").size() >= before + 2; }, 15000));
  EXPECT_EQ(ActivityLogText(run).find("[hang]"), std::string::npos) << ActivityLogText(run);
  EXPECT_TRUE(panel.Close());
}

// A world that silently stops being saved while a player is online: the
// panel asks the server to save, and when Level.sav still does not change,
// warns. The limit and the wait after the request are seconds here
// (KORVANE_SAVE_WATCH_SECONDS), not the ten minutes and the minute.
TEST(Unattended, SavesThatStopWithAPlayerOnlineLeadToASaveRequestAndThenTheWarning) {
  RunDir run;
  StandInsGuard guard;
  SetEnvironmentVariableW(L"KORVANE_SAVE_WATCH_SECONDS", L"4");
  const Json options = {
      {"console_delay_ms", 0},
      {"save_interval_ms", 1000},
      {"saves_stop_after_ms", 2500},
      {"players", Json::array({{{"at_ms", 0},
                                {"players", Json::array({{{"name", "Alice"},
                                                          {"userId", "steam_1"},
                                                          {"playerId",
                                                           "0123456789ABCDEF0123456789ABCDEF"}}})}}})}};
  const int port = InstallServer(run, options, {{settings::kHangCheckSeconds, "1"}});
  Panel panel(run);
  SetEnvironmentVariableW(L"KORVANE_SAVE_WATCH_SECONDS", nullptr);
  ASSERT_TRUE(StartServer(panel));
  ASSERT_TRUE(WaitUntilServing(port));
  ASSERT_TRUE(LogHas(run, "[saved] Level.sav 已", 30000))
      << ActivityLogText(run) << " info " << RequestsTo(run, "info").size() << " players "
      << RequestsTo(run, "players").size() << "\n"
      << run.Read(std::string(kServerRel) + "Pal\\Saved\\Logs\\PalServer.log");
  EXPECT_TRUE(WaitUntil([&] { return !RequestsTo(run, "save").empty(); }, 10000));
  ASSERT_TRUE(LogHas(run, "[save-stale] 玩家在线时 Level.sav 已", 30000)) << ActivityLogText(run);
  // The request came first, and the warning only after it went unanswered.
  const std::string log = ActivityLogText(run);
  EXPECT_LT(log.find("请求服务端保存"), log.find("[save-stale]"));
  EXPECT_NE(log.find("请求保存后 1 分钟内仍未写入"), std::string::npos) << log;
  // Told once, and no restart (Restart_On_Stale_Save is off).
  Sleep(3000);
  const std::string later = ActivityLogText(run);
  EXPECT_EQ(later.find("[save-stale]", later.find("[save-stale]") + 1), std::string::npos) << later;
  EXPECT_EQ(Starts(run).size(), 1u);
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e

namespace korvane::e2e {
namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Run entries of the user whose name begins with "Korvane ", by name.
std::vector<std::pair<std::string, std::string>> KorvaneRunEntries() {
  std::vector<std::pair<std::string, std::string>> found;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return found;
  for (DWORD i = 0;; ++i) {
    wchar_t name[512];
    DWORD nameSize = 512;
    wchar_t data[2048];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data),
                      &dataSize) != ERROR_SUCCESS) {
      break;
    }
    const std::string n = Utf8(name);
    if (type == REG_SZ && n.rfind("Korvane ", 0) == 0) found.push_back({n, Utf8(data)});
  }
  RegCloseKey(key);
  return found;
}

void MenuCommand(HWND window, int id) {
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

TEST(Unattended, StartWithWindowsWritesTheQuotedRunEntryAndTheSwitchOpensInTheTray) {
  RunDir run;
  const size_t before = KorvaneRunEntries().size();
  {
    Panel panel(run);
    // (A menu's ticks cannot be read from another process under Wine.)
    MenuCommand(panel.main(), ids::kMenuStartWithWindows);
    ASSERT_TRUE(WaitUntil([&] { return KorvaneRunEntries().size() == before + 1; }));
    const std::string tail = "Korvane.exe\" --autostart";
    bool ours = false;
    for (const auto& [name, command] : KorvaneRunEntries()) {
      // The quoted program path of this folder, then the switch.
      ours = ours || (command.front() == '"' && command.size() > tail.size() &&
                      command.compare(command.size() - tail.size(), tail.size(), tail) == 0 &&
                      command.find(run.path().filename().string()) != std::string::npos);
    }
    EXPECT_TRUE(ours);
    // Unticked: the entry is gone.
    MenuCommand(panel.main(), ids::kMenuStartWithWindows);
    EXPECT_TRUE(WaitUntil([&] { return KorvaneRunEntries().size() == before; }));
    EXPECT_TRUE(panel.Close());
  }

  // Started as Windows would: minimised into the notification area.
  Panel started(run, false, {}, L"--autostart");
  HWND main = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    auto windows = TopWindows(started.pid(), L"KorvaneMainWindow");
    main = windows.empty() ? nullptr : windows.front();
    return main != nullptr;
  }));
  EXPECT_TRUE(WaitUntil([&] { return ReadText(run.UiLog()).find("tray-add|ok") != std::string::npos; }));
  EXPECT_FALSE(WaitUntil([&] { return IsWindowVisible(main) != 0; }, 1500));
}

TEST(Unattended, AServerThePanelEndedUnderIsStartedAgainAndThePcKeptAwake) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});
  {
    Panel panel(run);
    ASSERT_TRUE(StartServer(panel));
    EXPECT_TRUE(WaitUntil(
        [&] { return ReadText(run.UiLog()).find("keep-awake|on") != std::string::npos; }));
    // The panel is ended by force, and the server with the PC (a power cut).
    TerminateProcess(panel.process(), 1);
    WaitForSingleObject(panel.process(), 10000);
    KillProcessesNamed(kLauncherExe);
    KillProcessesNamed(kServerExe);
  }
  ASSERT_EQ(Starts(run).size(), 1u);
  Panel again(run);
  ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == 2; }, 20000));
  EXPECT_TRUE(WaitUntil([&] { return again.Text(ids::kStartStopButton) == "停止运行"; }));
  EXPECT_TRUE(LogHas(run, "[auto-start] 上次服务端运行中面板或电脑意外结束"));

  // A person's stop lets the PC sleep again, and the next panel starts nothing.
  again.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(again.pid(), 10000, " Kill");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitUntil([&] { return again.Text(ids::kStartStopButton) == "启动服务端"; }, 60000));
  EXPECT_TRUE(WaitUntil(
      [&] { return ReadText(run.UiLog()).find("keep-awake|off") != std::string::npos; }));
  ASSERT_TRUE(again.Close());
  Panel third(run);
  EXPECT_FALSE(WaitUntil([&] { return Starts(run).size() > 2; }, 4000));
  EXPECT_EQ(third.Text(ids::kStartStopButton), "启动服务端");
}

}  // namespace
}  // namespace korvane::e2e
