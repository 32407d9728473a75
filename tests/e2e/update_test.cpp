// Installing and updating the server through SteamCMD, driven through the
// real program: the manual update label, the automatic update before a
// start, and obtaining SteamCMD itself.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/control_ids.h"
#include "common/text.h"
#include "driver.h"
#include "http_server.h"
#include "standins.h"
#include "update/sha256.h"
#include "../unit/zip_builder.h"
#include "update/update_scripts.h"

namespace korvane::e2e {
namespace {

const char kCommandArgs[] = "+login anonymous +app_update 2394010 validate +quit";
const char kAppInfoArgs[] = "+login anonymous +app_info_update 1 +app_info_print 2394010 +quit";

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

const char kManifestPath[] = "/client/steam_cmd_win32";

// Ends the server stand-ins and SteamCMD consoles a test has left; declared
// after the run directory, so they are gone before it is removed.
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
  return WaitUntil([&] { return panel.Text(ids::kStartStopButton) == caption; }, timeoutMs);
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

TEST(Update, ManualUpdateAnsweredNoChangesNothing) {
  RunDir run;
  PlaceSteamCmd(run);
  Panel panel(run);
  // The status line once the window has shown (nothing installed yet).
  ASSERT_TRUE(WaitUntil([&] {
    return panel.Text(ids::kServerStatusLabel).find("服务端未安装") == 0;
  }));
  const std::string status = panel.Text(ids::kServerStatusLabel);
  panel.PressLabel(ids::kUpdateServerLabel);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Quiz");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, " 现在开始更新游戏服务端.会终止现在的运行? ");
  Answer(*box, IDNO);
  // Give a wrong turn time to show, then look: nothing written or opened.
  EXPECT_FALSE(WaitUntil([&] { return run.Exists("PaLWorld_Data\\Updata_Server.bat"); }, 1500));
  EXPECT_EQ(ReadFile(run.ShellLog()), "");
  EXPECT_EQ(panel.Text(ids::kServerStatusLabel), status);
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\steamcmd-calls.txt"));
  EXPECT_TRUE(panel.Close());
}

TEST(Update, ManualUpdateAnsweredYesStopsTheServerAndRunsTheScriptInTheDataDirectory) {
  RunDir run;
  ProcessesGuard guard;  // ends before the run directory goes
  PlaceSteamCmd(run);
  std::filesystem::create_directories(run.serverDir());
  std::filesystem::copy_file(FixturePath("PalServer.exe"), run.serverDir() / "PalServer.exe");
  const std::string steamcmdBefore = ReadFile(run.dataDir() / "Steamcmd.exe");
  Panel panel(run);
  // A running server, started without the automatic update.
  panel.Click(ids::kAutoUpdateCheckbox);
  ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::kAutoUpdateCheckbox); }));
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 20000));
  const DWORD launcher = static_cast<DWORD>(
      std::stoul(run.Read("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.starts.log")));
  HANDLE launcherHandle = OpenProcess(SYNCHRONIZE, FALSE, launcher);
  ASSERT_TRUE(launcherHandle);

  panel.PressLabel(ids::kUpdateServerLabel);
  auto box = WaitForMessageBox(panel.pid(), 10000, " Quiz");
  ASSERT_TRUE(box);
  Answer(*box, IDYES);

  // The server is stopped before SteamCMD runs over its files.
  ASSERT_TRUE(WaitUntil([&] { return run.Exists("PaLWorld_Data\\steamcmd-calls.txt"); }, 20000));
  EXPECT_EQ(WaitForSingleObject(launcherHandle, 0), WAIT_OBJECT_0);
  CloseHandle(launcherHandle);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  // The script is written byte for byte and run in the data directory,
  // waited for so that its outcome is read; its closing "pause" has no key
  // to wait for, so it ends and the status line is the stopped one again.
  EXPECT_EQ(run.Read("PaLWorld_Data\\Updata_Server.bat"), ManualUpdateScript());
  const std::string dataDir = DataDirText(run);
  EXPECT_EQ(ShellRuns(run),
            std::vector<std::string>{"run|" + dataDir + "|\"" + dataDir + "Updata_Server.bat\""});
  EXPECT_TRUE(WaitUntil([&] {
    return panel.Text(ids::kServerStatusLabel) == "游戏服务端版本 (等待服务端启动)" &&
           CountProcessesNamed(L"Steamcmd.exe") == 0;
  }, 30000)) << panel.Text(ids::kServerStatusLabel);
  EXPECT_NE(run.Read("PaLWorld_Data\\SteamCMD_Output.txt").find("Success! App '2394010'"),
            std::string::npos);
  EXPECT_EQ(ActivityLogText(run).find("[update-failed]"), std::string::npos) << ActivityLogText(run);
  // SteamCMD ran once, in the data directory, with the fixed command line,
  // and "installed" the server.
  EXPECT_EQ(run.Read("PaLWorld_Data\\steamcmd-calls.txt"),
            dataDir.substr(0, dataDir.size() - 1) + "|" + kCommandArgs + "\r\n");
  EXPECT_EQ(ReadFile(run.dataDir() / "Steamcmd.exe"), steamcmdBefore);
  EXPECT_TRUE(panel.Close());
}

TEST(Update, ManualUpdateWithoutSteamCmdTellsHowToPlaceItAndRunsNothing) {
  RunDir run;
  // Nothing listens on port 1 of the loopback: the connection is refused.
  SetManifestAddress(run, "http://127.0.0.1:1/client/steam_cmd_win32");
  Panel panel(run);
  panel.PressLabel(ids::kUpdateServerLabel);
  auto quiz = WaitForMessageBox(panel.pid(), 10000, " Quiz");
  ASSERT_TRUE(quiz);
  Answer(*quiz, IDYES);
  auto error = WaitForMessageBox(panel.pid(), 30000, " Error");
  ASSERT_TRUE(error);
  EXPECT_NE(error->text.find("Steamcmd.exe"), std::string::npos) << error->text;
  EXPECT_NE(error->text.find(DataDirText(run)), std::string::npos) << error->text;
  SaveScreenshot("update-steamcmd-missing", error->window);
  Answer(*error, IDOK);
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe"));
  EXPECT_EQ(ReadFile(run.ShellLog()), "");
  EXPECT_TRUE(panel.Close());
}

// A start in a folder without a server offers the install: 是.
void AcceptInstall(Panel& panel) {
  auto box = WaitForMessageBox(panel.pid(), 20000, " Quiz");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("游戏服务端尚未安装"), std::string::npos) << box->text;
  Answer(*box, IDYES);
}

// ---- The automatic update before a start -------------------------------

TEST(Update, UntickedStartWritesAndRunsNothing) {
  RunDir run;
  ProcessesGuard guard;  // ends before the run directory goes
  Panel panel(run);
  panel.Click(ids::kAutoUpdateCheckbox);
  ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::kAutoUpdateCheckbox); }));
  panel.Click(ids::kStartStopButton);
  // No server is installed: the start offers the install; declined, nothing
  // else happens.
  auto box = WaitForMessageBox(panel.pid(), 20000, " Quiz");
  ASSERT_TRUE(box);
  Answer(*box, IDNO);
  EXPECT_FALSE(WaitUntil([&] { return !TopWindows(panel.pid(), L"#32770").empty(); }, 2000));
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe"));
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Updata_Server_Auto.bat"));
  EXPECT_TRUE(ShellRuns(run).empty());
  EXPECT_TRUE(panel.Close());
}

TEST(Update, AnExistingSteamCmdIsLeftAloneWhileTheScriptIsRewritten) {
  HttpServer server;  // serves nothing: it must not even be asked
  RunDir run;
  ProcessesGuard guard;  // ends before the run directory goes
  SetManifestAddress(run, server.Url(kManifestPath));
  PlaceSteamCmd(run);
  // A SteamCMD that updated itself has other bytes than any download.
  std::filesystem::resize_file(run.dataDir() / "Steamcmd.exe",
                               std::filesystem::file_size(run.dataDir() / "Steamcmd.exe") + 3);
  const std::string steamcmd = ReadFile(run.dataDir() / "Steamcmd.exe");
  run.Write("PaLWorld_Data\\Updata_Server_Auto.bat", "@echo old script\r\n");
  Panel panel(run);
  panel.Click(ids::kStartStopButton);
  ASSERT_NO_FATAL_FAILURE(AcceptInstall(panel));
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 60000));
  EXPECT_EQ(ReadFile(run.dataDir() / "Steamcmd.exe"), steamcmd);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(run.Read("PaLWorld_Data\\Updata_Server_Auto.bat"), AutoUpdateScript());
  const std::string dataDir = DataDirText(run);
  EXPECT_EQ(ShellRuns(run), std::vector<std::string>{"run||\"" + dataDir + "Updata_Server_Auto.bat\""});
  // The build check asks Steam's build first (no answer here: the update runs).
  EXPECT_EQ(run.Read("PaLWorld_Data\\steamcmd-calls.txt"),
            dataDir.substr(0, dataDir.size() - 1) + "|" + kAppInfoArgs + "\r\n" +
                dataDir.substr(0, dataDir.size() - 1) + "|" + kCommandArgs + "\r\n");
  // The start waited for the script: the server it started is the one
  // SteamCMD installed.
  EXPECT_TRUE(WaitUntil([&] {
    return run.Exists("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.starts.log");
  }));
  EXPECT_TRUE(panel.Close());
}

// ---- Obtaining SteamCMD from a manifest and package served on the loopback

const char kPackageFile[] = "steamcmd_win32.zip.e2e0a1b2";
const wchar_t kProgressClass[] = L"KorvaneSteamCmdProgress";

// Valve's package: the stand-in SteamCMD zipped, behind a short header.
std::string Package() {
  return testing::BuildZip({{"package\\readme.txt", "stand-in", false},
                            {"steamcmd.exe", ReadFile(FixturePath("Steamcmd.exe")), true}},
                           std::string("VZ\x01\x00\x10\x20", 6));
}

std::string Manifest(const std::string& package, const std::string& digest = "") {
  return "\"win32\"\r\n{\r\n\t\"version\"\t\t\"1700000000\"\r\n\t\"steamcmd_win32\"\r\n\t{\r\n"
         "\t\t\"file\"\t\t\"" + std::string(kPackageFile) + "\"\r\n"
         "\t\t\"size\"\t\t\"" + std::to_string(package.size()) + "\"\r\n"
         "\t\t\"sha2\"\t\t\"" + (digest.empty() ? Sha256Hex(package) : digest) + "\"\r\n"
         "\t}\r\n}\r\n";
}

void ServeSteamCmd(HttpServer& server, const std::string& manifest, const CannedResponse& package) {
  CannedResponse m;
  m.body = manifest;
  server.Serve(kManifestPath, m);
  server.Serve(std::string("/client/") + kPackageFile, package);
}

CannedResponse Body(const std::string& bytes) {
  CannedResponse r;
  r.body = bytes;
  r.contentType = "application/octet-stream";
  return r;
}

TEST(Update, FirstStartWithOnlyTheProgramObtainsSteamCmdInstallsAndStartsTheServer) {
  HttpServer server;
  ASSERT_TRUE(server.listening());
  const std::string package = Package();
  CannedResponse slow = Body(package);
  slow.delayMs = 3000;  // long enough to look at the window while it downloads
  ServeSteamCmd(server, Manifest(package), slow);
  RunDir run;
  ProcessesGuard guard;  // ends before the run directory goes
  SetManifestAddress(run, server.Url(kManifestPath));
  Panel panel(run);
  ASSERT_TRUE(panel.Checked(ids::kAutoUpdateCheckbox));
  panel.Click(ids::kStartStopButton);
  ASSERT_NO_FATAL_FAILURE(AcceptInstall(panel));

  // While it downloads a progress window is up, the main window is disabled
  // (no second action can start) and still answers messages.
  HWND progress = WaitForWindow(panel.pid(), " SteamCMD", kProgressClass);
  ASSERT_TRUE(progress);
  EXPECT_FALSE(IsWindowEnabled(panel.main()));
  DWORD_PTR ignored = 0;
  EXPECT_NE(SendMessageTimeoutW(panel.main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored), 0);
  SaveScreenshot("update-steamcmd-download", progress);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 60000));
  EXPECT_FALSE(IsWindow(progress));
  EXPECT_TRUE(IsWindowEnabled(panel.main()));

  // SteamCMD came from the package, checked, under its own name.
  EXPECT_EQ(ReadFile(run.dataDir() / "Steamcmd.exe"), ReadFile(FixturePath("Steamcmd.exe")));
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe.korvane-tmp"));
  EXPECT_EQ(server.RequestCount(kManifestPath), 1u);
  EXPECT_EQ(server.RequestCount(std::string("/client/") + kPackageFile), 1u);
  // The script was written byte for byte and run as one quoted command line
  // without a directory of its own, through cmd, to its end before the start.
  EXPECT_EQ(run.Read("PaLWorld_Data\\Updata_Server_Auto.bat"), AutoUpdateScript());
  const std::string dataDir = DataDirText(run);
  ASSERT_EQ(ShellRuns(run).size(), 1u);
  EXPECT_EQ(ShellRuns(run)[0], "run||\"" + dataDir + "Updata_Server_Auto.bat\"");
  // The build check asks Steam's build first (no answer here: the update runs).
  EXPECT_EQ(run.Read("PaLWorld_Data\\steamcmd-calls.txt"),
            dataDir.substr(0, dataDir.size() - 1) + "|" + kAppInfoArgs + "\r\n" +
                dataDir.substr(0, dataDir.size() - 1) + "|" + kCommandArgs + "\r\n");
  EXPECT_TRUE(run.Exists("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.exe"));
  // The server was started from what SteamCMD installed.
  EXPECT_TRUE(WaitUntil([&] {
    return run.Exists("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.starts.log");
  }));
  EXPECT_TRUE(panel.Close());
}

TEST(Update, WhenSteamCmdCannotBeObtainedNothingIsWrittenAndOneBoxSaysWhy) {
  const std::string package = Package();
  const std::string truncatedZip = package.substr(0, package.size() - 40);
  std::string otherDigest = Sha256Hex(package);
  otherDigest[10] = otherDigest[10] == 'a' ? 'b' : 'a';
  CannedResponse cutTransfer = Body(package);
  cutTransfer.contentLength = static_cast<long long>(package.size()) + 1000;
  cutTransfer.body = package.substr(0, package.size() / 2);
  CannedResponse notFound;
  notFound.status = 404;
  notFound.body = "not here";

  struct Case {
    const char* what;
    bool serve;  // false: the manifest address is refused
    std::string manifest;
    CannedResponse packageAnswer;
    const char* reason;
  } cases[] = {
      {"wrong digest", true, Manifest(package, otherDigest), Body(package), "SHA-256"},
      {"manifest 404", true, "", notFound, "HTTP 404"},
      {"package 404", true, Manifest(package), notFound, "HTTP 404"},
      {"refused connection", false, "", notFound, "清单"},
      {"truncated zip", true, Manifest(truncatedZip), Body(truncatedZip), "无法解压"},
      {"transfer cut short", true, Manifest(package), cutTransfer, "安装包"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpServer server;
    if (c.serve && !c.manifest.empty()) ServeSteamCmd(server, c.manifest, c.packageAnswer);
    if (c.serve && c.manifest.empty()) server.Serve(kManifestPath, c.packageAnswer);
    RunDir run;
    ProcessesGuard guard;
    SetManifestAddress(run, c.serve ? server.Url(kManifestPath)
                                    : std::string("http://127.0.0.1:1") + kManifestPath);
    Panel panel(run);
    panel.Click(ids::kStartStopButton);
    ASSERT_NO_FATAL_FAILURE(AcceptInstall(panel));
    auto box = WaitForMessageBox(panel.pid(), 30000, " Error");
    ASSERT_TRUE(box);
    EXPECT_NE(box->text.find(c.reason), std::string::npos) << box->text;
    EXPECT_NE(box->text.find("Steamcmd.exe"), std::string::npos) << box->text;
    EXPECT_NE(box->text.find(DataDirText(run)), std::string::npos) << box->text;
    Answer(*box, IDOK);
    // No server came: that one box says it all, no start error follows.
    EXPECT_FALSE(WaitUntil([&] { return !TopWindows(panel.pid(), L"#32770").empty(); }, 2000));
    EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
    EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe"));
    EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe.korvane-tmp"));
    EXPECT_FALSE(run.Exists("PaLWorld_Data\\steamcmd-calls.txt"));
    EXPECT_TRUE(ShellRuns(run).empty());
    EXPECT_TRUE(panel.Close());
  }
}
TEST(Update, CancellingTheDownloadWritesNothingAndStartsNothing) {
  HttpServer server;
  const std::string package = Package();
  CannedResponse slow = Body(package);
  slow.delayMs = 4000;
  ServeSteamCmd(server, Manifest(package), slow);
  RunDir run;
  ProcessesGuard guard;  // ends before the run directory goes
  SetManifestAddress(run, server.Url(kManifestPath));
  Panel panel(run);
  panel.Click(ids::kStartStopButton);
  ASSERT_NO_FATAL_FAILURE(AcceptInstall(panel));
  HWND progress = WaitForWindow(panel.pid(), " SteamCMD", kProgressClass);
  ASSERT_TRUE(progress);
  e2e::Click(progress, IDCANCEL);
  auto box = WaitForMessageBox(panel.pid(), 30000, " Error");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("取消"), std::string::npos) << box->text;
  Answer(*box, IDOK);
  EXPECT_FALSE(WaitUntil([&] { return !TopWindows(panel.pid(), L"#32770").empty(); }, 2000));
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe"));
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe.korvane-tmp"));
  EXPECT_TRUE(ShellRuns(run).empty());
  EXPECT_TRUE(panel.Close());
}

// A console left waiting on "pause" keeps its script open. The run
// directory it holds must be given up within a bound, not hang the run.
TEST(Update, ARunDirectoryHeldByAWaitingScriptConsoleIsGivenUpInTime) {
  auto run = std::make_unique<RunDir>();
  ProcessesGuard guard;  // ends the console once the check is done
  run->Write("PaLWorld_Data\\hold.bat", "@echo off\r\necho.>started.txt\r\npause\r\n");
  const std::wstring script = (run->dataDir() / "hold.bat").wstring();
  const std::wstring dir = run->dataDir().wstring();
  ASSERT_GT(reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", script.c_str(), nullptr,
                                                    dir.c_str(), SW_SHOWNORMAL)),
            32);
  ASSERT_TRUE(WaitUntil([&] { return run->Exists("PaLWorld_Data\\started.txt"); }, 20000));

  const std::filesystem::path root = run->path().parent_path();
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> removed = done->get_future();
  std::thread([held = run.release(), done] {
    delete held;
    done->set_value();
  }).detach();
  EXPECT_EQ(removed.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // With the console gone nothing holds the directory any more.
  EndScriptConsoles();
  EXPECT_TRUE(WaitUntil([&] {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return !std::filesystem::exists(root, ec);
  }));
}

}  // namespace
}  // namespace korvane::e2e

namespace korvane::e2e {
namespace {

// A SteamCMD that stalls in its download (the network lost) holds neither
// the panel nor the server: the window answers throughout, and at the bound
// (Update_Timeout_Minutes, 0.05 = 3 s here) the script and SteamCMD are
// ended, the failure is logged for the host and the server starts anyway.
TEST(Update, AStalledUpdateIsEndedAtItsBoundAndTheServerStartsAnyway) {
  RunDir run;
  ProcessesGuard guard;  // ends before the run directory goes
  run.Write("PaLWorld_Data\\PaLWorld_Tools.ini",
            Utf8ToGbk("[计划任务]\r\nUpdate_Timeout_Minutes=0.05\r\n"));
  InstallStandIns(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});  // the build it has
  PlaceSteamCmd(run);
  run.Write("PaLWorld_Data\\steamcmd-control.txt", "app_update_hang=1\r\n");
  Panel panel(run);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitUntil([&] {
    return run.Read("PaLWorld_Data\\steamcmd-calls.txt").find(kCommandArgs) != std::string::npos;
  }, 30000));
  // SteamCMD hangs now; the window still handles what it is sent.
  for (int i = 0; i < 3; ++i) {
    DWORD_PTR result = 0;
    EXPECT_TRUE(SendMessageTimeoutW(panel.main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result))
        << i;
    Sleep(300);
  }
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 60000)) << ActivityLogText(run);
  EXPECT_NE(ActivityLogText(run).find("[update-failed] 自动更新超过 0.05 分钟"), std::string::npos)
      << ActivityLogText(run);
  EXPECT_TRUE(WaitUntil([] { return CountProcessesNamed(L"Steamcmd.exe") == 0; }, 10000));
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e

namespace korvane::e2e {
namespace {

// A server directory with a stuck app manifest of build 19999 and the
// stand-ins in it, SteamCMD in place and Steam's side as `control` says.
void InstallStuckServer(const RunDir& run, const std::string& control) {
  InstallStandIns(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});
  PlaceSteamCmd(run);
  run.Write("PaLWorld_Data\\steamapps\\appmanifest_2394010.acf",
            "\"AppState\"\n{\n\t\"appid\"\t\t\"2394010\"\n\t\"StateFlags\"\t\t\"6\"\n"
            "\t\"buildid\"\t\t\"19999\"\n}\n");
  run.Write("PaLWorld_Data\\steamcmd-control.txt", control);
}

// SteamCMD failing with state 0x6 (as after 1.0 with a manifest left half
// way): the failure removes the manifest and runs the update once more,
// which installs Steam's build; the log tells each step and the server
// starts on the new build.
TEST(Update, AnUpdateThatFailsIsRepairedByRemovingTheManifestAndRunningItOnceMore) {
  RunDir run;
  ProcessesGuard guard;  // ends before the run directory goes
  InstallStuckServer(run, "public_buildid=20000\r\napp_update_fail_runs=1\r\n");
  Panel panel(run);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 90000)) << ActivityLogText(run);
  EXPECT_EQ(run.Read("PaLWorld_Data\\steamcmd-manifest.txt"),
            "appmanifest present\r\nappmanifest absent\r\n");
  EXPECT_EQ(run.Read("PaLWorld_Data\\steamcmd-update-runs.txt"), "2");
  const std::string log = ActivityLogText(run);
  EXPECT_NE(log.find("[update-run] SteamCMD 更新失败 (Error! App '2394010' state is 0x6 after "
                     "update job.): 已删除 steamapps\\appmanifest_2394010.acf, 第 1/1 次重试"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("[update-run] SteamCMD 更新成功 (重试 1 次后)"), std::string::npos) << log;
  EXPECT_NE(log.find("已安装的服务端 build 20000 与 Steam 上的相同"), std::string::npos) << log;
  EXPECT_EQ(log.find("[update-failed]"), std::string::npos) << log;
  EXPECT_NE(run.Read("PaLWorld_Data\\steamapps\\appmanifest_2394010.acf").find("\"20000\""),
            std::string::npos);
  EXPECT_EQ(panel.Text(ids::kServerStatusLabel).find("更新"), std::string::npos)
      << panel.Text(ids::kServerStatusLabel);
  EXPECT_TRUE(panel.Close());
}

// SteamCMD says it succeeded but the build stays behind Steam's: the log
// and the status line of the running server say so plainly.
TEST(Update, AnUpdateThatLeavesTheOldBuildIsSaidInTheLogAndTheStatusLine) {
  RunDir run;
  ProcessesGuard guard;
  InstallStuckServer(run, "public_buildid=20000\r\ninstalls_buildid=19999\r\n");
  Panel panel(run);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行", 90000)) << ActivityLogText(run);
  const std::string said = "更新后已安装的服务端仍为 build 19999, Steam 上为 build 20000";
  EXPECT_NE(ActivityLogText(run).find("[update-failed] " + said), std::string::npos)
      << ActivityLogText(run);
  EXPECT_EQ(run.Read("PaLWorld_Data\\steamcmd-update-runs.txt"), "1");  // no retry after a success
  const std::string status = panel.Text(ids::kServerStatusLabel);
  EXPECT_EQ(status.rfind("运行中", 0), 0u) << status;
  EXPECT_NE(status.find(said), std::string::npos) << status;
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
