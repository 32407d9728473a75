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
#include "driver.h"

namespace korvane::e2e {
namespace {

const wchar_t kLauncher[] = L"PalServer.exe";
const wchar_t kShipping[] = L"PalServer-Win64-Shipping-Cmd.exe";
const wchar_t kTestCmd[] = L"PalServer-Win64-Test-Cmd.exe";
const char kRunningPattern[] =
    "运行中  ···  内核版本 \\(Run:%s\\)  ···  \\d{4}年\\d{1,2}月\\d{1,2}日 - \\d\\d时:\\d\\d分:\\d\\d秒";

struct Proc {
  DWORD pid;
  DWORD parent;
};

std::vector<Proc> ProcessesNamed(const std::wstring& name) {
  std::vector<Proc> found;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) {
    if (lstrcmpiW(e.szExeFile, name.c_str()) == 0) found.push_back({e.th32ProcessID, e.th32ParentProcessID});
  }
  CloseHandle(snap);
  return found;
}

// Ends every stand-in when a test ends, so the run directory can go.
struct StandInsGuard {
  ~StandInsGuard() {
    for (const wchar_t* name : {kLauncher, kShipping, kTestCmd}) KillProcessesNamed(name);
  }
};

std::string Pattern(const std::string& version) {
  char buf[512];
  snprintf(buf, sizeof buf, kRunningPattern, version.c_str());
  return buf;
}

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
  for (unsigned long pid; in >> pid;) pids.push_back(static_cast<DWORD>(pid));
  return pids;
}

bool Alive(DWORD pid) {
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!p) return false;
  bool alive = WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
  CloseHandle(p);
  return alive;
}

// The server stand-in whose parent is `launcher`, once it is up.
DWORD ChildOf(DWORD launcher, const std::wstring& name = kShipping) {
  DWORD child = 0;
  WaitUntil([&] {
    for (const Proc& p : ProcessesNamed(name)) {
      if (p.parent == launcher) child = p.pid;
    }
    return child != 0;
  });
  return child;
}

HWND ServerWindow(DWORD pid) {
  auto windows = TopWindows(pid, L"PalServerStandIn");
  return windows.empty() ? nullptr : windows.front();
}

// The panel with the pre-start update off (it would run SteamCMD).
void PreparePanel(Panel& panel) {
  if (panel.Checked(ids::选择_自动更新服务端)) {
    panel.Click(ids::选择_自动更新服务端);
    ASSERT_TRUE(WaitUntil([&] { return !panel.Checked(ids::选择_自动更新服务端); }));
  }
}

void SetCheck(Panel& panel, int id, bool ticked) {
  if (panel.Checked(id) == ticked) return;
  panel.Click(id);
  ASSERT_TRUE(WaitUntil([&] { return panel.Checked(id) == ticked; })) << id;
}

bool WaitForCaption(Panel& panel, const std::string& caption, int timeoutMs = 10000) {
  return WaitUntil([&] { return panel.Text(ids::按钮_启动服务端) == caption; }, timeoutMs);
}

TEST(ServerControl, StartPassesTheExactLineAndAConfirmedStopEndsTheWholeTree) {
  RunDir run;
  StandInsGuard guard;
  InstallServer(run);
  Panel panel(run);
  PreparePanel(panel);
  panel.SetText(ids::编辑框_服务器列表名字, "X");
  panel.SetText(ids::编辑框_管理员密码, "");
  panel.SetText(ids::编辑框_服务器进入密码, "");
  panel.Click(ids::按钮_启动服务端);
  ASSERT_TRUE(WaitForCaption(panel, "停止运行"));

  EXPECT_EQ(ReadText(run.serverDir() / "PalServer.cmdline.txt"),
            "\"PalServer.exe\" -port=8211 -publicip=0.0.0.0 -publicport=27015 -EpicApp=PalServer "
            "-publiclobby -players=88 -servername=\"X\" -serverpassword=\"\" -adminpassword=");
  std::wstring cwd = Wide(ReadText(run.serverDir() / "PalServer.cwd.txt"));
  if (!cwd.empty() && cwd.back() == L'\\') cwd.pop_back();
  EXPECT_EQ(lstrcmpiW(cwd.c_str(), run.serverDir().wstring().c_str()), 0) << Utf8(cwd);
  EXPECT_TRUE(std::regex_match(panel.Text(ids::标签_服务端版本), std::regex(Pattern("0\\.1\\.5\\.0"))))
      << panel.Text(ids::标签_服务端版本);

  const std::vector<DWORD> starts = Starts(run);
  ASSERT_EQ(starts.size(), 1u);
  const DWORD launcher = starts[0];
  const DWORD child = ChildOf(launcher);
  ASSERT_NE(child, 0u);

  // No keeps it running, but the settings were saved first.
  panel.SetText(ids::编辑框_最大游戏人数, "77");
  panel.Click(ids::按钮_启动服务端);
  auto box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, " Kill");
  EXPECT_EQ(box->text, " 是否结束游戏服务端运行? ");
  Answer(*box, IDNO);
  EXPECT_EQ(panel.Text(ids::按钮_启动服务端), "停止运行");
  EXPECT_TRUE(Alive(launcher));
  EXPECT_TRUE(Alive(child));
  EXPECT_EQ(IniDocument::FromBytes(run.Read("PaLWorld_Data\\PaLWorld_Tools.ini"))
                .Get("服务器启动参数", "Max_Player", ""),
            "77");

  panel.Click(ids::按钮_启动服务端);
  box = WaitForMessageBox(panel.pid());
  ASSERT_TRUE(box);
  Answer(*box, IDYES);
  ASSERT_TRUE(WaitForCaption(panel, "启动服务端"));
  EXPECT_EQ(panel.Text(ids::标签_服务端版本), "游戏服务端版本 (等待服务端启动)");
  // The launcher and the server it started are gone once the caption is back.
  EXPECT_FALSE(Alive(launcher));
  EXPECT_FALSE(Alive(child));
  EXPECT_TRUE(ProcessesNamed(kShipping).empty());
  EXPECT_EQ(Starts(run).size(), 1u);
  EXPECT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
