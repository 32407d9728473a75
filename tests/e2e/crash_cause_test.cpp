// A crash that comes with its cause and its remedy, through the real program
// and the launcher and server stand-ins: the 1.0 server's negative DeltaTime
// (one click puts the console variable on the next launch line), the kept
// log tail under the API's access lines, a missing runtime at once, and a
// server whose admin password is empty, which the panel does not poll.
#include <gtest/gtest.h>
#include <winsock2.h>
// Winsock first: windows.h must not bring in the older winsock.h.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <string>

#include "common/control_ids.h"
#include "common/ini.h"
#include "common/settings.h"
#include "driver.h"
#include "standins.h"
#include "watchdog/crash_guard.h"

namespace korvane::e2e {
namespace {

using Json = nlohmann::json;

const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";

// The stand-ins with `options`, the API on with `filePassword`, no SteamCMD
// before a start, no crash restart (so a remedy's start is the next one).
int InstallServer(const RunDir& run, const Json& options, const std::string& filePassword,
                  const std::string& playersPollSeconds = "3600") {
  InstallStandIns(run, options);
  const int port = FreePort();
  WriteApiSettings(run, true, port, filePassword);
  IniDocument ini;
  ini.Set(settings::kAutoUpdateServer.section, settings::kAutoUpdateServer.key, "0");
  ini.Set(settings::kCrashRestart.section, settings::kCrashRestart.key, "0");
  ini.Set(settings::kPlayersPollSeconds.section, settings::kPlayersPollSeconds.key,
          playersPollSeconds);
  run.Write(kSettings, ini.ToBytes());
  return port;
}

std::string CommandLine(const RunDir& run) {
  return ReadText(run.serverDir() / "PalServer.cmdline.txt");
}

TEST(CrashCause, NegativeDeltaTimeIsNamedAndOneClickRestartsWithTheConsoleVariable) {
  RunDir run;
  StandInsGuard guard;
  // The engine's last words as a 1.0 server writes them, then the polling
  // of a panel that asks every few seconds: 200 access lines.
  Json lines = Json::array({"LogPal: stand-in world tick 41", "LogPal: stand-in world tick 42",
                            "LowLevelFatalError [File:C:/works/Pal-UE-App/Source/PalEngine/"
                            "PalGameEngine.cpp] [Line: 42]",
                            "Detected negative delta time - DeltaTime:-0.110101 "
                            "FApp::GetDeltaTime : 0.016772",
                            "LogPal: stand-in last own line"});
  for (int i = 0; i < 200; ++i) lines.push_back("REST accessed endpoint /v1/api/players OK");
  InstallServer(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0},
                      {"crash_exit_code", 3}, {"crash_log_lines", lines}},
                "file-pw");
  Panel panel(run);
  EXPECT_FALSE(panel.Checked(ids::kDeltaTimeCheckbox));
  ASSERT_TRUE(StartServer(panel));
  EXPECT_EQ(CommandLine(run).find("AllowNegativeDeltaTime"), std::string::npos);
  run.Write(std::string(kServerRel) + "PalServer.crash", "0");

  ASSERT_TRUE(LogHas(run, "原因: 服务端因「负 DeltaTime」错误崩溃", 25000)) << ActivityLogText(run);
  // The kept tail holds the stand-in's own last lines and the error above
  // them; the 200 access lines (and the real ones of the panel's polling)
  // are left out.
  const std::string log = ActivityLogText(run);
  EXPECT_NE(log.find("[crash-log] PalServer.log: "), std::string::npos);
  EXPECT_NE(log.find("Detected negative delta time"), std::string::npos);
  EXPECT_NE(log.find("stand-in last own line"), std::string::npos);
  EXPECT_NE(log.find("stand-in world tick 41"), std::string::npos);
  EXPECT_LE(CountOf(log, "[crash-log]"), static_cast<size_t>(kCrashLogLines));
  EXPECT_EQ(log.find("REST accessed endpoint"), std::string::npos) << log;
  ASSERT_TRUE(WaitUntil([&] {
    return panel.Text(ids::kServerStatusLabel).find("点此加入 AllowNegativeDeltaTime") !=
           std::string::npos;
  }));
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");

  // One click: the box is ticked, the server starts, the line carries it.
  panel.PressLabel(ids::kServerStatusLabel);
  ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == 2; }, 15000));
  EXPECT_TRUE(panel.Checked(ids::kDeltaTimeCheckbox));
  EXPECT_NE(CommandLine(run).find(" -ini:Engine:[ConsoleVariables]:Pal.AllowNegativeDeltaTime=1"),
            std::string::npos)
      << CommandLine(run);
  EXPECT_EQ(IniDocument::FromBytes(run.Read(kSettings))
                .Get(settings::kAllowNegativeDeltaTime.section,
                     settings::kAllowNegativeDeltaTime.key, ""),
            "1");
  EXPECT_TRUE(LogHas(run, "[crash-remedy]"));
  EXPECT_TRUE(panel.Close());
}

TEST(CrashCause, AServerThatEndsAtOnceWithoutItsDllNamesTheMissingRuntime) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, {{"launcher_exit_code", 0xC0000135u}}, "file-pw");
  Panel panel(run);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(LogHas(run, "退出代码 0xC0000135 (缺少 DLL)", 25000)) << ActivityLogText(run);
  EXPECT_TRUE(LogHas(run, "Visual C++ 运行库"));
  EXPECT_TRUE(LogHas(run, "aka.ms/vs/17/release/vc_redist.x64.exe"));
  EXPECT_TRUE(WaitUntil([&] {
    return panel.Text(ids::kServerStatusLabel) ==
           "已停止  ···  上次崩溃: 缺少 VC++ 运行库  ···  点此打开 VC++ 运行库下载";
  })) << panel.Text(ids::kServerStatusLabel);
  EXPECT_TRUE(panel.Close());
}

TEST(CrashCause, WithTheApiOnAndNoAdminPasswordNothingAsksTheApiAndThePlayersWindowSaysWhy) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}}, "", "1");
  Panel panel(run);
  panel.SetText(ids::kAdminPasswordBox, "");
  ASSERT_TRUE(StartServer(panel));
  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuPlayers, 0), 0);
  HWND window = WaitForWindow(panel.pid(), "在线玩家", L"KorvanePlayers");
  ASSERT_TRUE(window);
  HWND line = Child(window, ids::kPlayersProblemLine);
  ASSERT_TRUE(WaitUntil([&] { return WindowText(line).find("管理员密码为空") != std::string::npos; }))
      << WindowText(line);
  // A few of the players' looks (every second) and the hang watch's later:
  // not one request.
  Sleep(4000);
  EXPECT_TRUE(RecordedRequests(run).empty());
  EXPECT_TRUE(LogHas(run, "管理员密码为空"));
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
