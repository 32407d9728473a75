// Installing and updating the server through SteamCMD, driven through the
// real program: the manual update label, the automatic update before a
// start, and obtaining SteamCMD itself.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>
#include <string>

#include "common/control_ids.h"
#include "common/text.h"
#include "driver.h"
#include "update/update_scripts.h"

namespace korvane::e2e {
namespace {

const char kCommandArgs[] = "+login anonymous +app_update 2394010 validate +quit";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tool settings with the SteamCMD manifest address set (GBK file).
void SetManifestAddress(const RunDir& run, const std::string& url) {
  run.Write("PaLWorld_Data\\PaLWorld_Tools.ini",
            Utf8ToGbk("[主程序设置]\r\nSteamCMD_Manifest=" + url + "\r\n"));
}

// The stand-in SteamCMD placed by hand into the data directory.
void PlaceSteamCmd(const RunDir& run) {
  std::filesystem::create_directories(run.dataDir());
  std::filesystem::copy_file(FixturePath("Steamcmd.exe"), run.dataDir() / "Steamcmd.exe");
}

std::string DataDirText(const RunDir& run) { return Utf8(run.dataDir().wstring()) + "\\"; }

// A script ending in "pause" keeps its console waiting under Wine.
void EndScriptConsoles() {
  KillProcessesNamed(L"cmd.exe");
  KillProcessesNamed(L"conhost.exe");
  KillProcessesNamed(L"Steamcmd.exe");
}

TEST(Update, ManualUpdateAnsweredNoChangesNothing) {
  RunDir run;
  PlaceSteamCmd(run);
  Panel panel(run);
  const std::string status = panel.Text(ids::标签_服务端版本);
  panel.PressLabel(ids::标签6);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Quiz");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, " 现在开始更新游戏服务端.会终止现在的运行? ");
  Answer(*box, IDNO);
  // Give a wrong turn time to show, then look: nothing written or opened.
  EXPECT_FALSE(WaitUntil([&] { return run.Exists("PaLWorld_Data\\Updata_Server.bat"); }, 1500));
  EXPECT_EQ(ReadFile(run.ShellLog()), "");
  EXPECT_EQ(panel.Text(ids::标签_服务端版本), status);
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\steamcmd-calls.txt"));
  EXPECT_TRUE(panel.Close());
}

TEST(Update, ManualUpdateAnsweredYesStopsAndOpensTheScriptInTheDataDirectory) {
  RunDir run;
  PlaceSteamCmd(run);
  const std::string steamcmdBefore = ReadFile(run.dataDir() / "Steamcmd.exe");
  Panel panel(run);
  panel.PressLabel(ids::标签6);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Quiz");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);

  // The script is written byte for byte and opened in the data directory.
  ASSERT_TRUE(WaitUntil([&] { return run.Exists("PaLWorld_Data\\steamcmd-calls.txt"); }, 20000));
  EXPECT_EQ(run.Read("PaLWorld_Data\\Updata_Server.bat"), ManualUpdateScript());
  const std::string dataDir = DataDirText(run);
  EXPECT_EQ(ReadFile(run.ShellLog()), "open|" + dataDir + "|" + dataDir + "Updata_Server.bat|\r\n");
  // SteamCMD ran once, in the data directory, with the fixed command line.
  const std::string calls = run.Read("PaLWorld_Data\\steamcmd-calls.txt");
  EXPECT_EQ(calls, dataDir.substr(0, dataDir.size() - 1) + "|" + kCommandArgs + "\r\n");
  EXPECT_TRUE(WaitUntil(
      [&] { return run.Exists("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.exe"); }));
  EXPECT_EQ(panel.Text(ids::标签_服务端版本), "游戏服务端版本 (等待服务端启动)");
  EXPECT_EQ(panel.Text(ids::按钮_启动服务端), "启动服务端");
  EXPECT_EQ(ReadFile(run.dataDir() / "Steamcmd.exe"), steamcmdBefore);
  // The panel is not waiting for the console: it answers at once.
  EXPECT_TRUE(panel.Close());
  EndScriptConsoles();
}

TEST(Update, ManualUpdateWithoutSteamCmdTellsHowToPlaceItAndRunsNothing) {
  RunDir run;
  // Nothing listens on port 1 of the loopback: the connection is refused.
  SetManifestAddress(run, "http://127.0.0.1:1/client/steam_cmd_win32");
  Panel panel(run);
  panel.PressLabel(ids::标签6);
  auto quiz = WaitForMessageBox(panel.pid(), 10000, " Quiz");
  ASSERT_TRUE(quiz);
  Answer(*quiz, IDYES);
  auto error = WaitForMessageBox(panel.pid(), 30000, " Error");
  ASSERT_TRUE(error);
  EXPECT_NE(error->text.find("Steamcmd.exe"), std::string::npos) << error->text;
  EXPECT_NE(error->text.find(DataDirText(run)), std::string::npos) << error->text;
  SaveScreenshot("update-steamcmd-missing");
  Answer(*error, IDOK);
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe"));
  EXPECT_EQ(ReadFile(run.ShellLog()), "");
  EXPECT_TRUE(panel.Close());
}

// ---- The automatic update before a start --------------------------------

const char kManifestPath[] = "/client/steam_cmd_win32";

// Ends the server stand-ins and SteamCMD consoles a test has left.
struct ProcessesGuard {
  ~ProcessesGuard() {
    for (const wchar_t* name : {L"PalServer.exe", L"PalServer-Win64-Test-Cmd.exe",
                                L"PalServer-Win64-Shipping-Cmd.exe"}) {
      KillProcessesNamed(name);
    }
    EndScriptConsoles();
  }
};

bool WaitForCaption(Panel& panel, const std::string& caption, int timeoutMs) {
  return WaitUntil([&] { return panel.Text(ids::按钮_启动服务端) == caption; }, timeoutMs);
}

std::vector<std::string> ShellRuns(const RunDir& run) {
  std::vector<std::string> runs;
  std::istringstream in(ReadFile(run.ShellLog()));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("run|", 0) == 0) runs.push_back(line);
  }
  return runs;
}

TEST(Update, UntickedStartWritesAndRunsNothing) {
  ProcessesGuard guard;
  RunDir run;
  Panel panel(run);
  panel.Click(ids::选择_自动更新服务端);
  ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::选择_自动更新服务端); }));
  panel.Click(ids::按钮_启动服务端);
  // No server is installed: the start reports that, and nothing else happened.
  auto box = WaitForMessageBox(panel.pid(), 20000, " Error");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, " 启动服务端错误 - 请检查是否已经更新游戏服务端 ");
  Answer(*box, IDOK);
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe"));
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Updata_Server_Auto.bat"));
  EXPECT_TRUE(ShellRuns(run).empty());
  EXPECT_TRUE(panel.Close());
}

TEST(Update, AnExistingSteamCmdIsLeftAloneWhileTheScriptIsRewritten) {
  ProcessesGuard guard;
  RunDir run;
  SetManifestAddress(run, std::string("http://127.0.0.1:1") + kManifestPath);
  PlaceSteamCmd(run);
  // A SteamCMD that updated itself has other bytes than any download.
  std::filesystem::resize_file(run.dataDir() / "Steamcmd.exe",
                               std::filesystem::file_size(run.dataDir() / "Steamcmd.exe") + 3);
  const std::string steamcmd = ReadFile(run.dataDir() / "Steamcmd.exe");
  run.Write("PaLWorld_Data\\Updata_Server_Auto.bat", "@echo old script\r\n");
  Panel panel(run);
  panel.Click(ids::按钮_启动服务端);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 60000));
  EXPECT_EQ(ReadFile(run.dataDir() / "Steamcmd.exe"), steamcmd);
  EXPECT_EQ(run.Read("PaLWorld_Data\\Updata_Server_Auto.bat"), AutoUpdateScript());
  const std::string dataDir = DataDirText(run);
  EXPECT_EQ(ShellRuns(run), std::vector<std::string>{"run||\"" + dataDir + "Updata_Server_Auto.bat\""});
  EXPECT_EQ(run.Read("PaLWorld_Data\\steamcmd-calls.txt"),
            dataDir.substr(0, dataDir.size() - 1) + "|" + kCommandArgs + "\r\n");
  // The start waited for the script: the server it started is the one
  // SteamCMD installed.
  EXPECT_TRUE(WaitUntil([&] {
    return run.Exists("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.starts.log");
  }));
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
