// The connection checks window (帮助 → 联机诊断) and the port check before a
// start, against a program that really holds a UDP port, loopback servers
// standing in for the address-echo services, and the elevated copy's
// command line.
#include <windows.h>

#include <gtest/gtest.h>

#include "common/control_ids.h"
#include "common/ini.h"
#include "common/settings.h"
#include "driver.h"
#include "http_server.h"
#include "netcheck/check_rows.h"
#include "platform/udp_table.h"
#include "server/launch_command.h"
#include "standins.h"

namespace korvane::e2e {
namespace {

const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";

// The processes holding a UDP port, as the system's table tells them.
std::vector<uint32_t> UdpOwners(int port) {
  std::vector<UdpBinding> bindings;
  std::vector<uint32_t> owners;
  if (!ListUdpBindings(&bindings)) return owners;
  for (const UdpBinding& b : bindings) {
    if (b.port == port) owners.push_back(b.pid);
  }
  return owners;
}

// UdpHolder.exe holding UDP ports until the test ends.
class UdpHolder {
 public:
  explicit UdpHolder(const std::wstring& ports) {
    std::wstring line = L"\"" + FixturePath("UdpHolder.exe").wstring() + L"\" " + ports;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &si, &info_)) {
      CloseHandle(info_.hThread);
    }
  }
  ~UdpHolder() {
    if (!info_.hProcess) return;
    TerminateProcess(info_.hProcess, 0);
    WaitForSingleObject(info_.hProcess, 5000);
    CloseHandle(info_.hProcess);
  }
  UdpHolder(const UdpHolder&) = delete;
  UdpHolder& operator=(const UdpHolder&) = delete;
  DWORD pid() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
};

// The echo services at loopback servers; everything else as on a first run.
void PointServicesAt(const RunDir& run, const std::string& maker, const std::string& echo) {
  std::filesystem::create_directories(run.dataDir());
  IniDocument ini = IniDocument::FromBytes(run.Read(kSettings));
  ini.Set(kSectionProgram, kKeyMakerAddressService, maker);
  ini.Set(kSectionProgram, kKeyPublicAddressService, echo);
  ASSERT_TRUE(ini.Save(Utf8(run.At(kSettings).wstring())));
}

void Key(WORD vk, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

// 帮助 (Alt+H) → 联机诊断 (N), typed as a person does (menus cannot be read
// from another process under Wine); by its command when `byKeys` is false.
HWND OpenChecks(Panel& panel, bool byKeys = false) {
  HWND main = panel.main();
  if (!byKeys) {
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(ids::kMenuConnectionChecks, 0), 0);
  } else {
    SetForegroundWindow(main);
    WaitUntil([&] { return GetForegroundWindow() == main; });
    const bool opened = WaitUntil([&] {
      Key(VK_MENU, false);
      Key('H', false);
      Key('H', true);
      Key(VK_MENU, true);
      return WaitUntil([&] {
        for (HWND popup : TopWindows(panel.pid(), L"#32768")) {
          if (IsWindowVisible(popup)) return true;
        }
        return false;
      }, 1000);
    }, 5000);
    if (!opened) return nullptr;
    Key('N', false);
    Key('N', true);
  }
  return WaitForWindow(panel.pid(), "联机诊断", L"KorvaneConnectionChecks");
}

std::string Verdict(HWND window, int row) {
  return WindowText(Child(window, ids::kConnVerdictLabels + row));
}
std::string Reason(HWND window, int row) {
  return WindowText(Child(window, ids::kConnReasonLabels + row));
}

std::string ClipboardUnicode() {
  std::string text;
  if (!WaitUntil([] { return OpenClipboard(nullptr) != 0; }, 3000)) return "<clipboard busy>";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const void* p = GlobalLock(data)) {
      text = Utf8(static_cast<const wchar_t*>(p));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

TEST(ConnectionChecksE2E, AProgramHoldingTheGamePortIsNamedAndTheStartRefused) {
  ASSERT_TRUE(UdpOwners(8211).empty()) << "UDP 8211 is taken on this machine already";
  UdpHolder holder(L"8211");
  ASSERT_NE(holder.pid(), 0u);
  // The system's table lists the port. Windows names its owner; Wine keeps
  // every socket in its own server process and gives id 0, which the panel
  // shows as an unknown program (the port is taken all the same).
  std::vector<uint32_t> owners;
  ASSERT_TRUE(WaitUntil([&] {
    owners = UdpOwners(8211);
    return owners.size() == 1 && (owners[0] == holder.pid() || owners[0] == 0);
  }));
  const std::string named = owners[0] == 0
                                ? std::string("未知程序 (系统未给出进程号)")
                                : "UdpHolder.exe (进程 " + std::to_string(holder.pid()) + ")";

  HttpServer maker;
  ASSERT_TRUE(maker.listening());
  CannedResponse carrierNat;
  carrierNat.body = "<html>[ip/]100.72.1.2[/ip]</html>";
  maker.Serve("/getmeip", carrierNat);
  RunDir run;
  InstallStandIns(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});
  StandInsGuard guard;
  PointServicesAt(run, "127.0.0.1:" + std::to_string(maker.port()), "");
  Panel panel(run);
  panel.SetText(ids::kAdminPasswordBox, "E2eAdminSecret");
  panel.SetText(ids::kJoinPasswordBox, "E2eJoinSecret");

  HWND checks = OpenChecks(panel, /*byKeys=*/true);
  ASSERT_TRUE(checks) << "Alt+H, N opened no window";
  EXPECT_TRUE(WaitUntil([&] { return Reason(checks, kCheckGamePort).find(named) != std::string::npos; }))
      << Reason(checks, kCheckGamePort);
  EXPECT_EQ(Verdict(checks, kCheckGamePort), "未通过");
  EXPECT_EQ(Verdict(checks, kCheckQueryPort), "通过") << Reason(checks, kCheckQueryPort);
  EXPECT_EQ(Verdict(checks, kCheckPortsDiffer), "通过");
  // The address answer comes in later, from the maker's service.
  EXPECT_TRUE(WaitUntil([&] { return Verdict(checks, kCheckPublicAddress) == "未通过"; }, 15000))
      << Reason(checks, kCheckPublicAddress);
  EXPECT_NE(Reason(checks, kCheckPublicAddress).find("运营商级 NAT"), std::string::npos);
  EXPECT_EQ(maker.RequestCount("/getmeip"), 1u);
  // Every row has its verdict and reason.
  for (int row = 0; row < kCheckCount; ++row) {
    EXPECT_EQ(WindowText(Child(checks, ids::kConnNameLabels + row)), kCheckNames[row]);
    EXPECT_FALSE(Reason(checks, row).empty()) << kCheckNames[row];
    EXPECT_NE(Verdict(checks, row), "检查中") << kCheckNames[row];
  }
  SaveScreenshot("connection-checks", checks);

  // The report: every row, no password, no full address.
  OpenClipboard(nullptr);
  EmptyClipboard();
  CloseClipboard();
  Click(checks, ids::kConnCopyReportButton);
  std::string report;
  ASSERT_TRUE(WaitUntil([&] {
    report = ClipboardUnicode();
    return report.find("联机诊断报告") != std::string::npos;
  }));
  for (int row = 0; row < kCheckCount; ++row) {
    EXPECT_NE(report.find("] " + std::string(kCheckNames[row]) + ": "), std::string::npos)
        << kCheckNames[row] << "\n" << report;
  }
  EXPECT_NE(report.find("[未通过] 开服游戏端口: "), std::string::npos) << report;
  EXPECT_NE(report.find(named), std::string::npos) << report;
  for (const char* secret : {"E2eAdminSecret", "E2eJoinSecret", "100.72.1.2"}) {
    EXPECT_EQ(report.find(secret), std::string::npos) << secret << "\n" << report;
  }
  EXPECT_TRUE(WaitUntil([&] {
    return WindowText(Child(checks, ids::kConnStatusLine)) == "诊断报告已复制到剪贴板";
  }));
  PostMessageW(checks, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(checks); }));

  // A start is refused, naming the holder; no server starts.
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid(), 15000, " Error");
  ASSERT_TRUE(box);
  EXPECT_NE(box->text.find("开服游戏端口 UDP 8211"), std::string::npos) << box->text;
  EXPECT_NE(box->text.find(named), std::string::npos) << box->text;
  Answer(*box, IDOK);
  EXPECT_EQ(panel.Text(ids::kStartStopButton), "启动服务端");
  EXPECT_EQ(CountProcessesNamed(kLauncherExe), 0);
  EXPECT_NE(ActivityLogText(run).find(named), std::string::npos);
  panel.Close();
}

TEST(ConnectionChecksE2E, EqualPortsFailTheRowAndTheStart) {
  HttpServer dead;
  RunDir run;
  InstallStandIns(run, {{"console_delay_ms", 0}, {"save_interval_ms", 0}});
  StandInsGuard guard;
  PointServicesAt(run, "127.0.0.1:" + std::to_string(dead.port()), "");
  Panel panel(run);
  panel.SetText(ids::kGamePortBox, "8217");
  panel.SetText(ids::kQueryPortBox, "8217");
  HWND checks = OpenChecks(panel);
  ASSERT_TRUE(checks);
  EXPECT_TRUE(WaitUntil([&] { return Verdict(checks, kCheckPortsDiffer) == "未通过"; }))
      << Reason(checks, kCheckPortsDiffer);
  // Neither service gave an address: said, not guessed.
  EXPECT_TRUE(WaitUntil([&] { return Verdict(checks, kCheckPublicAddress) == "注意"; }, 15000))
      << Reason(checks, kCheckPublicAddress);
  PostMessageW(checks, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(checks); }));
  panel.Click(ids::kStartStopButton);
  auto box = WaitForMessageBox(panel.pid(), 15000, " Error");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, kLaunchPortsEqualRefused);
  Answer(*box, IDOK);
  EXPECT_EQ(CountProcessesNamed(kLauncherExe), 0);
  panel.Close();
}

TEST(ConnectionChecksE2E, TheFirewallCopyTakesOnlyPortsAndOpensNoWindow) {
  struct Case {
    const wchar_t* arguments;
    bool refused;  // ended with the refusal code, having done nothing
  } cases[] = {
      {L"--firewall-add=0,27015", true},
      {L"--firewall-add=8211,65536", true},
      {L"--firewall-add=8211;calc.exe", true},
      {L"\"--firewall-add=8211\" C:\\Windows\\evil.exe", true},
      {L"--autostart --firewall-remove", true},
      {L"--firewall-public", true},
      {L"--firewall-add=8211 --firewall-public --firewall-public", true},
      {L"--firewall-add=8211 \"C:\\Other\\PalServer-Win64-Shipping-Cmd.exe\"", true},
      {L"--firewall-remove", false},
      {L"--firewall-add=8211,27015 --firewall-public", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.arguments));
    RunDir run;
    Panel copy(run, /*waitForMainWindow=*/false, {}, c.arguments);
    ASSERT_EQ(WaitForSingleObject(copy.process(), 20000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(copy.process(), &code);
    if (c.refused) {
      EXPECT_EQ(code, 2u);
    } else {
      // No firewall under Wine: done or failed, never refused.
      EXPECT_TRUE(code == 0u || code == 3u) << code;
    }
    EXPECT_TRUE(TopWindows(copy.pid()).empty());
    // The copy is no panel: it made no data folder of its own.
    EXPECT_FALSE(std::filesystem::exists(run.dataDir()));
  }
}

}  // namespace
}  // namespace korvane::e2e
