// Starting, stopping and watching the game server through the real program,
// with the launcher and server stand-ins of tests/fixtures/palserver.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <regex>

#include "common/control_ids.h"
#include "common/ini.h"
#include "common/text.h"
#include "driver.h"
#include "server/server_control.h"

namespace korvane::e2e {
namespace {

const wchar_t kLauncher[] = L"PalServer.exe";
const wchar_t kShipping[] = L"PalServer-Win64-Shipping-Cmd.exe";
const wchar_t kTestCmd[] = L"PalServer-Win64-Test-Cmd.exe";
const char kRunningPattern[] =
    "运行中  ···  内核版本 \\(Run:%s\\)  ···  启动于 \\d{4}年\\d{1,2}月\\d{1,2}日 - \\d\\d时:\\d\\d分:\\d\\d秒";

// The parent is the id of the process that created this one. Windows keeps that number after the
// creator has ended, which is how a server can still be traced to its launcher.
struct Proc {
  DWORD pid;
  DWORD parent;
};

// Compares the whole file name without regard to case, wherever the program was started from. A
// snapshot that cannot be taken gives the same empty list as no match.
std::vector<Proc> ProcessesNamed(const std::wstring& name) {
  std::vector<Proc> found;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W e{};
  // Process32FirstW refuses the structure unless its size has been filled in beforehand.
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) {
    if (lstrcmpiW(e.szExeFile, name.c_str()) == 0) found.push_back({e.th32ProcessID, e.th32ParentProcessID});
  }
  CloseHandle(snap);
  return found;
}

// Ends every stand-in when a test ends, so the run directory can go.
struct StandInsGuard {
  // Locals are destroyed in reverse order. Declared after RunDir and before Panel, the guard
  // therefore acts once the panel object is gone and while the run directory still exists; Windows
  // will not delete the file of a running program. Going by name, it also reaches the stray server
  // of the console test.
  ~StandInsGuard() {
    for (const wchar_t* name : {kLauncher, kShipping, kTestCmd}) KillProcessesNamed(name);
  }
};

std::string Pattern(const std::string& version) {
  char buf[512];
  snprintf(buf, sizeof buf, kRunningPattern, version.c_str());
  return buf;
}

// Binary mode keeps line ends and GBK bytes as they are on disk. A file that does not exist reads
// as an empty string, so Starts gives an empty list before the first launch.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the stand-ins into the server directory: the launcher (from
// `launcher`, installed as PalServer.exe) and the server process `child`
// (none when empty).
void InstallServer(const RunDir& run, const std::wstring& child = kShipping,
                   const std::string& launcher = "PalServer.exe") {
  std::filesystem::create_directories(run.serverDir());
  std::filesystem::copy_file(FixturePath(launcher), run.serverDir() / kLauncher,
                             std::filesystem::copy_options::overwrite_existing);
  if (!child.empty()) {
    std::filesystem::copy_file(FixturePath(Utf8(child)), run.serverDir() / child,
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// The pids in PalServer.starts.log, in order.
std::vector<DWORD> Starts(const RunDir& run) {
  std::vector<DWORD> pids;
  std::istringstream in(ReadText(run.serverDir() / "PalServer.starts.log"));
  // Reading stops at the end or at the first word that is not a number. The tests take the size of
  // the list as the number of launches, restarts included, and its entries as launcher pids.
  for (unsigned long pid; in >> pid;) pids.push_back(static_cast<DWORD>(pid));
  return pids;
}

bool Alive(DWORD pid) {
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!p) return false;
  // Opening a process proves too little, because an ended one can still be opened while somebody
  // holds a handle to it. The handle becomes signalled at the end of the process, so a wait of
  // zero that times out means it is running.
  bool alive = WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
  CloseHandle(p);
  return alive;
}

// The server stand-in whose parent is `launcher`, once it is up.
DWORD ChildOf(DWORD launcher, const std::wstring& name = kShipping) {
  // Zero stands for "not found" and is what the caller gets when the wait runs out, so tests check
  // for it before using the pid. The search has to be made while the child is alive, since only
  // then is it in the snapshot.
  DWORD child = 0;
  WaitUntil([&] {
    for (const Proc& p : ProcessesNamed(name)) {
      if (p.parent == launcher) child = p.pid;
    }
    return child != 0;
  });
  return child;
}

// The stand-in server's own window, once it is up.
HWND ServerWindow(DWORD pid) {
  // Stays null when no window turns up in time; callers check the handle before asking whether it
  // is visible.
  HWND window = nullptr;
  WaitUntil([&] {
    auto windows = TopWindows(pid, L"PalServerStandIn");
    window = windows.empty() ? nullptr : windows.front();
    return window != nullptr;
  });
  return window;
}

// The panel with the pre-start update off (it would run SteamCMD).
void PreparePanel(Panel& panel) {
  // A click flips the box, so it is made only when the box is ticked. Waiting for the new state
  // keeps the following steps from running ahead of the program.
  if (panel.Checked(ids::kAutoUpdateCheckbox)) {
    panel.Click(ids::kAutoUpdateCheckbox);
    ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::kAutoUpdateCheckbox); }));
  }
}

void SetCheck(Panel& panel, int id, bool ticked) {
  if (panel.Checked(id) == ticked) return;
  panel.Click(id);
  // A failed ASSERT leaves this helper only, not the test that called it, and needs a function
  // returning void. The id in the message tells which box did not follow.
  ASSERT_TRUE(WaitUntil([&] { return panel.Checked(id) == ticked; })) << id;
}

// The button caption is how the tests read the panel's state: 停止运行 while a server runs, 启动服务端
// while none does. Callers waiting for a status tick pass a longer time than the default.
bool WaitForCaption(Panel& panel, const std::string& caption, int timeoutMs = 10000) {
  return WaitUntil([&] { return panel.Text(ids::kStartStopButton) == caption; }, timeoutMs);
}

TEST(ServerControl, StartPassesTheExactLineAndAConfirmedStopEndsTheWholeTree) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run);
  Panel panel(run);
  PreparePanel(panel);
  panel.SetText(ids::kServerNameBox, "X");
  panel.SetText(ids::kAdminPasswordBox, "");
  panel.SetText(ids::kJoinPasswordBox, "");
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));

  EXPECT_EQ(ReadText(run.serverDir() / "PalServer.cmdline.txt"),
            "\"PalServer.exe\" -port=8211 -queryport=27015 -publicport=8211 -EpicApp=PalServer "
            "-publiclobby -players=32 -servername=\"X\" -serverpassword=\"\" -adminpassword=");
  std::wstring cwd = Wide(ReadText(run.serverDir() / "PalServer.cwd.txt"));
  if (!cwd.empty() && cwd.back() == L'\\') cwd.pop_back();
  EXPECT_EQ(lstrcmpiW(cwd.c_str(), run.serverDir().wstring().c_str()), 0) << Utf8(cwd);
  EXPECT_TRUE(std::regex_match(panel.Text(ids::kServerStatusLabel), std::regex(Pattern("0\\.1\\.5\\.0"))))
      << panel.Text(ids::kServerStatusLabel);

  const std::vector<DWORD> starts = Starts(run);
  ASSERT_EQ(starts.size(), 1u);
  const DWORD launcher = starts[0];
  const DWORD child = ChildOf(launcher);
  ASSERT_NE(child, 0u);

  // No keeps it running, but the settings were saved first.
  panel.SetText(ids::kMaxPlayersBox, "77");
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Kill");
  // RESTAPIEnabled is off (no settings file yet): the question carries the
  // hint that turning it on lets the panel save before stopping.
  EXPECT_EQ(box->text, std::string(" 是否结束游戏服务端运行? \n\n ") + kApiOffHint + " ");
  Answer(*box, IDNO);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "停止运行");
  EXPECT_TRUE(Alive(launcher));
  EXPECT_TRUE(Alive(child));
  EXPECT_EQ(IniDocument::FromBytes(run.Read("PaLWorld_Data\\PaLWorld_Tools.ini"))
                .Get("服务器启动参数", "Max_Player", ""),
            "77");

  panel.Click(ids::kStartStopButton);
  box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitForCaption(panel, "启动服务端"));
  EXPECT_EQ(panel.Text(ids::kServerStatusLabel), "游戏服务端版本 (等待服务端启动)");
  // The launcher and the server it started are gone once the caption is back.
  EXPECT_FALSE(Alive(launcher));
  EXPECT_FALSE(Alive(child));
  EXPECT_TRUE(ProcessesNamed(kShipping).empty());
  EXPECT_EQ(Starts(run).size(), 1u);
  EXPECT_TRUE(panel.Close());
}

TEST(ServerControl, BlanksAreQuotedAndADoubleQuoteIsRefused) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run);
  Panel panel(run);
  PreparePanel(panel);
  SetCheck(panel, ids::kCommunityCheckbox, false);
  SetCheck(panel, ids::kOptimiseCheckbox, true);
  panel.SetText(ids::kServerNameBox, "好友 服\\");
  panel.SetText(ids::kJoinPasswordBox, "a b -adminpassword=x");
  panel.SetText(ids::kAdminPasswordBox, "adm");
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  EXPECT_EQ(ReadText(run.serverDir() / "PalServer.cmdline.txt"),
            "\"PalServer.exe\" -port=8211 -queryport=27015 -publicport=8211 -players=32 "
            "-servername=\"好友 服\\\\\" -serverpassword=\"a b -adminpassword=x\" "
            "-adminpassword=adm -useperfthreads -NoAsyncLoadingThread -UseMultithreadForDS");
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitForCaption(panel, "启动服务端"));

  panel.SetText(ids::kServerNameBox, "X\" -adminpassword=\"mine");
  panel.Click(ids::kStartStopButton);
  box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Error");
  EXPECT_NE(box->text.find("双引号"), std::string::npos) << box->text;
  Answer(*box, IDOK);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  EXPECT_EQ(Starts(run).size(), 1u);
  EXPECT_TRUE(panel.Close());
}

TEST(ServerControl, EqualPortsStartNothingAndTheGameDataSwitchIsKeptAcrossRuns) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run);
  {
    Panel panel(run);
    PreparePanel(panel);
    EXPECT_FALSE(panel.Checked(ids::kGameDataApiCheckbox));
    EXPECT_EQ(panel.Text(ids::kPublicIpBox), "");
    panel.SetText(ids::kQueryPortBox, "8211");
    panel.Click(ids::kStartStopButton);
    auto box = WaitForMessageBox(panel.pid());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, " Error");
    EXPECT_NE(box->text.find("开服游戏端口"), std::string::npos) << box->text;
    EXPECT_NE(box->text.find("列表查询端口"), std::string::npos) << box->text;
    Answer(*box, IDOK);
    EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
    EXPECT_TRUE(Starts(run).empty());

    panel.SetText(ids::kQueryPortBox, "27016");
    panel.SetText(ids::kPublicIpBox, "203.0.113.7");
    SetCheck(panel, ids::kGameDataApiCheckbox, true);
    EXPECT_TRUE(panel.Close());
  }
  const IniDocument saved = IniDocument::FromBytes(run.Read("PaLWorld_Data\\PaLWorld_Tools.ini"));
  EXPECT_EQ(saved.Get("服务器启动参数", "Enable_GameData_Api", ""), "1");
  EXPECT_EQ(saved.Get("服务器启动参数", "Public_IP", ""), "203.0.113.7");

  Panel panel(run);
  PreparePanel(panel);
  EXPECT_TRUE(panel.Checked(ids::kGameDataApiCheckbox));
  EXPECT_EQ(panel.Text(ids::kPublicIpBox), "203.0.113.7");
  panel.SetText(ids::kServerNameBox, "X");
  panel.SetText(ids::kAdminPasswordBox, "");
  panel.SetText(ids::kJoinPasswordBox, "");
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  EXPECT_EQ(ReadText(run.serverDir() / "PalServer.cmdline.txt"),
            "\"PalServer.exe\" -port=8211 -publicip=203.0.113.7 -queryport=27016 -publicport=8211 "
            "-EpicApp=PalServer -publiclobby -players=32 -servername=\"X\" -serverpassword=\"\" "
            "-adminpassword= -enable-gamedata-api");
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitForCaption(panel, "启动服务端"));
  EXPECT_TRUE(panel.Close());
}

// A folder with only the program: the status line says the server is not
// installed, and a start offers the install instead of failing; answered
// 否, nothing is run and no second box follows.
TEST(ServerControl, AFolderWithoutAServerSaysSoAndAStartOffersTheInstall) {
  RunDir run;
  Panel panel(run);
  PreparePanel(panel);
  ASSERT_TRUE(WaitUntil([&] {
    return panel.Text(ids::kServerStatusLabel) ==
           "服务端未安装 - 点 “启动服务端” 即可通过 SteamCMD 下载安装";
  }));
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Quiz");
  EXPECT_NE(box->text.find("游戏服务端尚未安装"), std::string::npos) << box->text;
  Answer(*box, IDNO);
  EXPECT_FALSE(WaitUntil([&] { return !TopWindows(panel.pid(), L"#32770").empty(); }, 3000));
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Steamcmd.exe"));
  EXPECT_FALSE(run.Exists("PaLWorld_Data\\Updata_Server_Auto.bat"));
  EXPECT_TRUE(panel.Close());
}

// A launcher that is there but cannot be started (damaged files).
TEST(ServerControl, ALauncherThatCannotStartShowsTheStartErrorAndChangesNothing) {
  RunDir run;
  run.Write("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.exe", "not a program");
  Panel panel(run);
  PreparePanel(panel);
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Error");
  EXPECT_EQ(box->text, " 启动服务端错误 - 请检查是否已经更新游戏服务端 ");
  Answer(*box, IDOK);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  EXPECT_EQ(panel.Text(ids::kServerStatusLabel), "等待服务端启动");
  // No status tick follows: nothing changes over a few seconds.
  EXPECT_FALSE(WaitUntil([&] {
    return panel.Text(ids::kStartStopButton) != "启动服务端" ||
           !TopWindows(panel.pid(), L"#32770").empty();
  }, 3000));
  EXPECT_TRUE(panel.Close());
}

TEST(ServerControl, ACrashRestartsTheServerOnlyWhenAsked) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run);
  Panel panel(run);
  PreparePanel(panel);
  SetCheck(panel, ids::kCrashRestartCheckbox, true);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  const DWORD first = Starts(run).at(0);
  const DWORD firstChild = ChildOf(first);
  ASSERT_NE(firstChild, 0u);

  run.Write("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.crash", "0");
  // Noticed at the next tick (at most 9 s), restarted 2 s later.
  ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == 2; }, 20000));
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  const DWORD second = Starts(run).at(1);
  EXPECT_NE(second, first);
  EXPECT_FALSE(Alive(firstChild));
  EXPECT_NE(ChildOf(second), 0u);
  EXPECT_TRUE(TopWindows(panel.pid(), L"#32770").empty());

  // Unticked: the stopped look, and a status line that says the server
  // ended by itself (not the running text beside the start button).
  SetCheck(panel, ids::kCrashRestartCheckbox, false);
  run.Write("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.crash", "0");
  ASSERT_TRUE(WaitForCaption(panel, "启动服务端", 15000));
  EXPECT_EQ(panel.Text(ids::kServerStatusLabel).rfind("服务端意外退出, 未自动重启  ···  ", 0), 0u)
      << panel.Text(ids::kServerStatusLabel);
  EXPECT_FALSE(WaitUntil([&] { return Starts(run).size() > 2; }, 4000));
  EXPECT_TRUE(panel.Close());
}

TEST(ServerControl, ALauncherEndedAloneDoesNotLeaveItsServerRunning) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run);
  Panel panel(run);
  PreparePanel(panel);
  SetCheck(panel, ids::kCrashRestartCheckbox, false);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  const DWORD launcher = Starts(run).at(0);
  const DWORD child = ChildOf(launcher);
  ASSERT_NE(child, 0u);

  // Only the launcher goes (ended by hand, say); its server lives on.
  HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, launcher);
  ASSERT_TRUE(p);
  // TerminateProcess only asks for the end, so the handle is waited on before it is closed.
  // Windows does not end the children of a process along with it.
  TerminateProcess(p, 1);
  WaitForSingleObject(p, 5000);
  CloseHandle(p);
  // Makes sure that the server outlived its launcher. Had it ended as well, the checks below would
  // pass without the panel doing anything.
  ASSERT_TRUE(Alive(child));

  // The next tick shows the stopped look, and the server goes with it.
  ASSERT_TRUE(WaitForCaption(panel, "启动服务端", 15000));
  // Needs a wait of its own, because the caption may change a little before the server is gone.
  EXPECT_TRUE(WaitUntil([&] { return !Alive(child); }, 5000));
  EXPECT_TRUE(ProcessesNamed(kShipping).empty());
  EXPECT_TRUE(panel.Close());
}

TEST(ServerControl, APeriodicRestartComesAfterTheMinutesHavePassed) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run);
  Panel panel(run);
  PreparePanel(panel);
  SetCheck(panel, ids::kTimedRestartCheckbox, true);
  panel.SetText(ids::kTimedRestartMinutesBox, "1");
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  const DWORD first = Starts(run).at(0);
  const DWORD firstChild = ChildOf(first);
  // The clock starts after the launch and the search for the child, so the measured time is
  // slightly short of the real one. That is why the lower limit below is 58 s and not a full
  // minute.
  const DWORD started = GetTickCount();
  // Waits longer than the 90 s allowed below, so a restart that is only somewhat late still gets
  // measured and fails with its figure.
  ASSERT_TRUE(WaitUntil([&] { return Starts(run).size() == 2; }, 100000));
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives 32
  // ms.
  const DWORD elapsed = GetTickCount() - started;
  // One minute of ticks of 2 to 9 s, then the 2-second wait.
  EXPECT_GE(elapsed, 58000u);
  // 60 s, one tick of up to 9 s and the 2-second wait make 71 s; the rest is room for a slow
  // machine.
  EXPECT_LE(elapsed, 90000u);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  EXPECT_FALSE(Alive(first));
  EXPECT_FALSE(Alive(firstChild));
  EXPECT_NE(ChildOf(Starts(run).at(1)), 0u);
  EXPECT_TRUE(panel.Close());
}

TEST(ServerControl, TheConsoleWindowFollowsTheCheckboxAndAStrayIsLeftAlone) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run);
  // A server process of the same name that no launcher of ours started.
  std::filesystem::create_directories(run.At("stray"));
  // Has the same file name as the real server and differs only in its directory and its parent,
  // which is this test.
  std::filesystem::copy_file(FixturePath(Utf8(kShipping)), run.At("stray") / kShipping);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write to the command line, so it gets a string of its own and not a
  // literal. The quotes hold a path with blanks together.
  std::wstring strayCmd = L"\"" + (run.At("stray") / kShipping).wstring() + L"\"";
  ASSERT_TRUE(CreateProcessW(nullptr, strayCmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  HWND stray = nullptr;
  // The stray's window must exist before the panel starts, or leaving it visible would prove
  // nothing.
  ASSERT_TRUE(WaitUntil([&] { return (stray = ServerWindow(pi.dwProcessId)) != nullptr; }));

  // The server as it is on Windows: the launcher is input-idle at once and
  // the console appears seconds later (the stand-in's default delay), so
  // only the status ticks that keep looking can find and hide it.
  Panel panel(run);
  PreparePanel(panel);
  SetCheck(panel, ids::kHideConsoleCheckbox, true);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  const DWORD child = ChildOf(Starts(run).at(0));
  // The same handle is used for all later checks, as hiding a window does not destroy it.
  HWND console = ServerWindow(child);
  ASSERT_TRUE(console);
  // Ticks come every 2 to 9 s after the start.
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(console); }, 20000));
  EXPECT_TRUE(IsWindowVisible(stray));

  // Unticking has to bring the window back and ticking has to hide it again, each time without
  // touching the stray.
  panel.Click(ids::kHideConsoleCheckbox);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(console); }));
  panel.Click(ids::kHideConsoleCheckbox);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(console); }));
  EXPECT_TRUE(IsWindowVisible(stray));

  // Stopping ends only the launcher's tree.
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitForCaption(panel, "启动服务端"));
  EXPECT_FALSE(Alive(child));
  // Ending processes by file name would have taken this one too. It is left for the guard to end.
  EXPECT_TRUE(Alive(pi.dwProcessId));
  EXPECT_TRUE(panel.Close());
}

TEST(ServerControl, AnOlderServerWithoutVersionIsShownWithItsConsoleLeftVisible) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run, kTestCmd, "PalServer-NoVersion.exe");
  Panel panel(run);
  PreparePanel(panel);
  SetCheck(panel, ids::kHideConsoleCheckbox, false);
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  EXPECT_TRUE(std::regex_match(panel.Text(ids::kServerStatusLabel), std::regex(Pattern("Unknown"))))
      << panel.Text(ids::kServerStatusLabel);
  // The name has to be given here, since the default is that of the newer server, which this test
  // does not install.
  const DWORD child = ChildOf(Starts(run).at(0), kTestCmd);
  ASSERT_NE(child, 0u);
  HWND console = ServerWindow(child);
  ASSERT_TRUE(console);
  EXPECT_TRUE(IsWindowVisible(console));
  // The older name is found too.
  panel.Click(ids::kHideConsoleCheckbox);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(console); }));
  EXPECT_TRUE(panel.Close());
}

TEST(ServerControl, ClosingThePanelDuringTheRestartWaitStartsNothingAndKeepsTheSettings) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run);
  Panel panel(run);
  PreparePanel(panel);
  SetCheck(panel, ids::kCrashRestartCheckbox, true);
  panel.SetText(ids::kGamePortBox, "9100");
  panel.Click(ids::kStartStopButton);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));
  run.Write("PaLWorld_Data\\steamapps\\common\\PalServer\\PalServer.crash", "0");
  // The tick that notices the crash shows the start caption, then waits 2 s.
  ASSERT_TRUE(WaitForCaption(panel, "启动服务端", 15000));
  ASSERT_TRUE(panel.Close());
  EXPECT_EQ(Starts(run).size(), 1u);
  const IniDocument ini = IniDocument::FromBytes(run.Read("PaLWorld_Data\\PaLWorld_Tools.ini"));
  EXPECT_EQ(ini.Get("服务器启动参数", "Port_Game", ""), "9100");
  EXPECT_EQ(ini.Get("服务器启动参数", "Max_Player", ""), "32");
  EXPECT_NE(ini.Get("服务器启动参数", "Server_Name", ""), "");
}

// Another program (a sync client, a virus scanner) holds the settings file
// past the save's retries: the file is left alone, and the user is told when
// pressing the button; the save at shut-down goes to the activity log.
TEST(ServerControl, ASettingsFileHeldByAnotherProgramIsReportedNotLostSilently) {
  RunDir run;
  run.Write("PaLWorld_Data\\PaLWorld_Tools.ini", Utf8ToGbk("[服务器启动参数]\r\nMax_Player=30\r\n"));
  Panel panel(run);
  PreparePanel(panel);
  const std::filesystem::path ini = run.dataDir() / "PaLWorld_Tools.ini";
  const std::string before = ReadText(ini);
  HANDLE held = CreateFileW(ini.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  panel.SetText(ids::kMaxPlayersBox, "25");
  panel.Click(ids::kStartStopButton);  // no server installed: the install is offered after the save
  auto box = WaitForMessageBox(panel.pid(), 10000);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Error");
  EXPECT_NE(box->text.find("设置未能保存"), std::string::npos) << box->text;
  EXPECT_NE(box->text.find("PaLWorld_Tools.ini"), std::string::npos) << box->text;
  Answer(*box, IDOK);
  box = WaitForMessageBox(panel.pid(), 10000);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Quiz");
  Answer(*box, IDNO);
  ASSERT_TRUE(panel.Close());
  CloseHandle(held);
  EXPECT_EQ(ReadText(ini), before);
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(run.dataDir() / "Logs")) {
    log += ReadText(e.path());
  }
  // Once for the button, once at shut-down.
  size_t count = 0;
  for (size_t at = log.find("[settings-save-failed]"); at != std::string::npos;
       at = log.find("[settings-save-failed]", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u) << log;
}

}  // namespace
}  // namespace korvane::e2e
