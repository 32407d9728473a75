// The start without mods and the hold on updates while mods are enabled,
// through the real program with the server and SteamCMD stand-ins.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "common/control_ids.h"
#include "common/ini.h"
#include "driver.h"
#include "standins.h"

namespace korvane::e2e {
namespace {

namespace fs = std::filesystem;

const char kPakMods[] = "Pal\\Content\\Paks\\~mods";
const char kPakModsAside[] = "Pal\\Content\\~mods (set aside by Korvane)";
const char kModsOn[] = "[PalModSettings]\r\nbGlobalEnableMod=true\r\nActiveModList=MyMod\r\n";

bool WaitForCaption(Panel& panel, const std::string& caption, int timeoutMs = 30000) {
  return WaitUntil([&] { return panel.Text(ids::kStartStopButton) == caption; }, timeoutMs);
}

void StopServer(Panel& panel) {
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid(), 20000, " Kill");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitForCaption(panel, "启动服务端"));
}

// 不加载模组启动 with no SteamCMD run before it; returns once the server runs.
void StartWithoutMods(Panel& panel) {
  if (panel.Checked(ids::kAutoUpdateCheckbox)) {
    panel.Click(ids::kAutoUpdateCheckbox);
    ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::kAutoUpdateCheckbox); }));
  }
  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuStartWithoutMods, 0), 0);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
}

TEST(SafeStart, OneStartWithNoModsAndThePakFolderAsideThenANormalOne) {
  RunDir run;
  UpdateRunGuard leftovers;
  InstallStandIns(run, {{"console_delay_ms", 0}});
  const std::string pak = std::string(kServerRel) + kPakMods + "\\Big_P.pak";
  run.Write(pak, "pak");
  Panel panel(run);
  ASSERT_NO_FATAL_FAILURE(StartWithoutMods(panel));
  const std::string line = ReadText(run.serverDir() / "PalServer.cmdline.txt");
  EXPECT_EQ(CountOf(line, " -NoMods"), 1u) << line;
  EXPECT_EQ(line.substr(line.size() - 8), " -NoMods") << line;
  EXPECT_NE(panel.Text(ids::kServerStatusLabel).find("不加载模组 (-NoMods)"), std::string::npos)
      << panel.Text(ids::kServerStatusLabel);
  EXPECT_FALSE(fs::exists(run.At(pak)));
  EXPECT_EQ(run.Read(std::string(kServerRel) + kPakModsAside + "\\Big_P.pak"), "pak");
  SaveScreenshot("safe-start-status", panel.main());

  // While it runs, the item refuses (it would be a second start).
  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuStartWithoutMods, 0), 0);
  auto box = WaitForMessageBox(panel.pid(), 20000);
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("请先停止服务端"), std::string::npos) << box->text;
  Answer(*box, IDOK);

  // The stop puts the folder back; the next start is a normal one.
  StopServer(panel);
  EXPECT_EQ(run.Read(pak), "pak");
  EXPECT_FALSE(fs::exists(run.At(std::string(kServerRel) + kPakModsAside)));
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == 2; }));
  EXPECT_EQ(CountOf(ReadText(run.serverDir() / "PalServer.cmdline.txt"), "-NoMods"), 0u);
  EXPECT_EQ(panel.Text(ids::kServerStatusLabel).find("-NoMods"), std::string::npos);
  EXPECT_EQ(run.Read(pak), "pak");
  StopServer(panel);
  const std::string log = ActivityLogText(run);
  EXPECT_EQ(CountOf(log, "[safe-start] 不加载模组启动: 启动参数加上 -NoMods"), 1u) << log;
  EXPECT_TRUE(panel.Close());
}

// UE4SS (its dwmapi.dll beside the server with the ue4ss folder) and the
// Blueprint mods of Paks\LogicMods load whatever -NoMods says: they are set
// aside for the run too, and come back when it ends.
TEST(SafeStart, AStartWithoutModsAlsoSetsUe4ssAndLogicModsAside) {
  RunDir run;
  UpdateRunGuard leftovers;
  InstallStandIns(run, {{"console_delay_ms", 0}});
  const std::string win64 = std::string(kServerRel) + "Pal\\Binaries\\Win64\\";
  const std::string logic = std::string(kServerRel) + "Pal\\Content\\Paks\\LogicMods\\Hud.pak";
  run.Write(win64 + "dwmapi.dll", "loader");
  run.Write(win64 + "ue4ss\\UE4SS.dll", "ue4ss");
  run.Write(win64 + "ue4ss\\Mods\\mods.txt", "Hud : 1\r\n");
  run.Write(logic, "bp");
  Panel panel(run);
  ASSERT_NO_FATAL_FAILURE(StartWithoutMods(panel));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(run.serverDir() / "PalServer.loaded.txt"); }));
  EXPECT_EQ(run.Read(std::string(kServerRel) + "PalServer.loaded.txt"), "");
  EXPECT_FALSE(fs::exists(run.At(win64 + "dwmapi.dll")));
  EXPECT_FALSE(fs::exists(run.At(win64 + "ue4ss")));
  StopServer(panel);
  EXPECT_EQ(run.Read(win64 + "dwmapi.dll"), "loader");
  EXPECT_EQ(run.Read(win64 + "ue4ss\\UE4SS.dll"), "ue4ss");
  EXPECT_EQ(run.Read(win64 + "ue4ss\\Mods\\mods.txt"), "Hud : 1\r\n");
  EXPECT_EQ(run.Read(logic), "bp");
  const std::string log = ActivityLogText(run);
  EXPECT_NE(log.find("UE4SS"), std::string::npos) << log;
  EXPECT_TRUE(panel.Close());
}

// A panel that ended during such a run finds the folder aside at its next
// start and, with no server left running, puts it back.
TEST(SafeStart, APanelStartedAfterwardsPutsAFolderLeftAsideBack) {
  RunDir run;
  run.Write(std::string(kServerRel) + kPakModsAside + "\\Big_P.pak", "pak");
  Panel panel(run);
  EXPECT_TRUE(WaitUntil([&] {
    return run.Read(std::string(kServerRel) + kPakMods + "\\Big_P.pak") == "pak";
  }));
  EXPECT_FALSE(fs::exists(run.At(std::string(kServerRel) + kPakModsAside)));
  EXPECT_TRUE(panel.Close());
}

// SteamCMD's stand-in with Steam's public build and the installed one.
void PlaceSteamCmd(const RunDir& run, const std::string& steamBuild,
                   const std::string& installedBuild) {
  fs::create_directories(run.dataDir() / "steamapps");
  fs::copy_file(FixturePath("Steamcmd.exe"), run.dataDir() / "Steamcmd.exe",
                fs::copy_options::overwrite_existing);
  run.Write("PaLWorld_Data\\steamcmd-control.txt", "public_buildid=" + steamBuild + "\r\n");
  run.Write("PaLWorld_Data\\steamapps\\appmanifest_2394010.acf",
            "\"AppState\"\r\n{\r\n\t\"appid\"\t\t\"2394010\"\r\n\t\"buildid\"\t\t\"" +
                installedBuild + "\"\r\n}\r\n");
}

// With a mod enabled, a new build found while the server runs is told once
// and not installed; the update before the next start holds it back too.
TEST(SafeStart, ANewBuildIsOnlyAnnouncedWhileAModIsEnabled) {
  RunDir run;
  UpdateRunGuard leftovers;
  InstallStandIns(run, {{"console_delay_ms", 0}});
  run.Write(std::string(kServerRel) + "Mods\\PalModSettings.ini", kModsOn);
  PlaceSteamCmd(run, "16000000", "16000000");
  SetEnvironmentVariableW(L"KORVANE_UPDATE_CHECK_SECONDS", L"3");
  Panel panel(run);
  if (!panel.Checked(ids::kAutoUpdateCheckbox)) {
    panel.Click(ids::kAutoUpdateCheckbox);
    ASSERT_TRUE(WaitUntil([&] { return panel.Checked(ids::kAutoUpdateCheckbox); }));
  }
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 60000));

  run.Write("PaLWorld_Data\\steamcmd-control.txt", "public_buildid=16000002\r\n");
  const std::string held = "[update-held] Steam 上有新的服务端版本 build 16000002";
  ASSERT_TRUE(WaitUntil([&] { return CountOf(ActivityLogText(run), held) == 1; }, 120000))
      << ActivityLogText(run);
  // More checks come and go (every 3 s): told once, nothing installed, no restart.
  const auto asked = [&] {
    return CountOf(run.Read("PaLWorld_Data\\steamcmd-calls.txt"), "+app_info_print");
  };
  const size_t before = asked();
  ASSERT_TRUE(WaitUntil([&] { return asked() >= before + 2; }, 120000));
  std::string log = ActivityLogText(run);
  EXPECT_EQ(CountOf(log, held), 1u) << log;
  EXPECT_NE(log.find("Hold_Update_With_Mods=1"), std::string::npos) << log;
  EXPECT_EQ(CountOf(run.Read("PaLWorld_Data\\steamcmd-calls.txt"), "+app_update"), 0u);
  EXPECT_EQ(Starts(run).size(), 1u);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "停止运行");

  // The next start (the update ticked) does not install it either.
  StopServer(panel);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 60000));
  log = ActivityLogText(run);
  EXPECT_EQ(CountOf(log, "[update-held] 已启用模组, 启动前不更新服务端"), 1u) << log;
  EXPECT_EQ(CountOf(run.Read("PaLWorld_Data\\steamcmd-calls.txt"), "+app_update"), 0u);
  // The key is in the file for the host to find.
  EXPECT_EQ(IniDocument::FromBytes(run.Read("PaLWorld_Data\\PaLWorld_Tools.ini"))
                .Get("计划任务", "Hold_Update_With_Mods", ""),
            "1");
  StopServer(panel);

  // The manual update still updates, after a question that says mods may break.
  panel.PressLabel(ids::kUpdateServerLabel);
  auto box = WaitForMessageBox(panel.pid(), 20000, " Quiz");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("已启用模组"), std::string::npos) << box->text;
  Answer(*box, IDNO);
  EXPECT_TRUE(panel.Close());
}

// Crashes in a row stop the restarts; with a mod enabled the status line
// offers the start without mods, which then runs.
TEST(SafeStart, TheCrashLoopStopOffersTheStartWithoutMods) {
  RunDir run;
  UpdateRunGuard leftovers;
  InstallStandIns(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});
  run.Write(std::string(kServerRel) + kPakMods + "\\Big_P.pak", "pak");
  Panel panel(run);
  ASSERT_TRUE(StartServer(panel));
  for (size_t crash = 1; crash <= 3; ++crash) {
    ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == crash; }, 25000));
    run.Write(std::string(kServerRel) + "PalServer.crash", "0");
  }
  ASSERT_TRUE(WaitUntil([&] {
    return panel.Text(ids::kServerStatusLabel) ==
           "已停止自动重启: 10 分钟内崩溃 3 次. 已启用模组, 可用 服务端 → 不加载模组启动 排查";
  }, 40000)) << panel.Text(ids::kServerStatusLabel) << ActivityLogText(run);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  EXPECT_EQ(run.Read(std::string(kServerRel) + kPakMods + "\\Big_P.pak"), "pak");
  SaveScreenshot("safe-start-crash-loop", panel.main());

  PostMessageW(panel.main(), WM_COMMAND, MAKEWPARAM(ids::kMenuStartWithoutMods, 0), 0);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == 4; }));
  EXPECT_EQ(CountOf(ReadText(run.serverDir() / "PalServer.cmdline.txt"), " -NoMods"), 1u);
  StopServer(panel);
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
