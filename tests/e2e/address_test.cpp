// Copying the join address, with loopback servers standing in for both
// address-echo services.
#include <windows.h>

#include <gtest/gtest.h>

#include "address/join_address.h"
#include "address/join_address_window_win.h"
#include "common/tool_settings.h"
#include "common/control_ids.h"
#include "common/ini.h"
#include "common/text.h"
#include "driver.h"
#include "http_server.h"

namespace korvane::e2e {
namespace {

// Runs the real panel against local HTTP servers and checks what one press of the join-address
// label leads to. A test writes the service hosts into the settings file, sets canned answers,
// presses the label, then reads the message box, the clipboard and the requests the servers
// recorded. The hosts and answers have to be in place before the press. The clipboard is shared by
// the whole desktop, so its helpers wait for their turn to open it.
const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";

// The clipboard's text in one format, as UTF-8; CF_TEXT is read as GBK.
std::string ClipboardText(UINT format) {
  std::string text;
  // Another process may have the clipboard open for a moment, so opening is retried for up to 3
  // seconds; the marker returned on failure cannot be mistaken for an empty clipboard.
  bool opened = WaitUntil([] { return OpenClipboard(nullptr) != 0; }, 3000);
  if (!opened) return "<clipboard busy>";
  if (HANDLE data = GetClipboardData(format)) {
    if (const void* p = GlobalLock(data)) {
      if (format == CF_UNICODETEXT) {
        // The text is copied out while the block is locked; the handle belongs to the clipboard,
        // so it is unlocked but not freed.
        text = Utf8(static_cast<const wchar_t*>(p));
      } else {
        text = GbkToUtf8(static_cast<const char*>(p));
      }
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Returns void because ASSERT_TRUE needs that; a failed assertion leaves this helper and marks the
// test as failed.
void PutOnClipboard(const std::string& utf8) {
  ASSERT_TRUE(WaitUntil([] { return OpenClipboard(nullptr) != 0; }, 3000));
  EmptyClipboard();
  std::wstring wide = Wide(utf8);
  // SetClipboardData wants a movable block, and the extra character holds the terminating zero.
  // Once the call succeeds the system owns the block, so it is not freed here.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(block), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

// Points both services at loopback hosts through the settings file, which
// the program reads at each click.
void PointServicesAt(const RunDir& run, const std::string& makerHost,
                     const std::string& publicHost) {
  // Starts from the file's current bytes, so the two keys are set among the settings already
  // there.
  IniDocument ini = IniDocument::FromBytes(run.Read(kSettings));
  ini.Set(kSectionProgram, kKeyMakerAddressService, makerHost);
  ini.Set(kSectionProgram, kKeyPublicAddressService, publicHost);
  ASSERT_TRUE(ini.Save(Utf8(run.At(kSettings).wstring())));
}

// The join-address window a click opens, its two addresses and its line
// about the clipboard; closed again so that the next click opens a new one.
struct JoinWindowSeen {
  bool shown = false;
  std::string publicJoin, publicNote, lanJoin, status;
};
JoinWindowSeen ReadAndCloseJoinWindow(Panel& panel, int timeoutMs = 20000) {
  JoinWindowSeen seen;
  HWND window = WaitForWindow(panel.pid(), kJoinWindowTitle, L"KorvaneJoinAddress", timeoutMs);
  if (!window) return seen;
  seen.shown = true;
  seen.publicJoin = WindowText(Child(window, ids::kJoinPublicBox));
  seen.publicNote = WindowText(Child(window, ids::kJoinPublicNote));
  seen.lanJoin = WindowText(Child(window, ids::kJoinLanBox));
  seen.status = WindowText(Child(window, ids::kJoinStatusLine));
  Click(window, ids::kJoinCloseButton);
  WaitUntil([&] { return !IsWindow(window); });
  return seen;
}

CannedResponse Answering(const std::string& body, int status = 200) {
  CannedResponse r;
  r.status = status;
  r.body = body;
  return r;
}

TEST(JoinAddressE2E, CopiesTheFirstUsefulAnswerWithThePortAndSaysSo) {
  HttpServer maker;
  HttpServer echo;
  ASSERT_TRUE(maker.listening() && echo.listening());
  std::string deadHost;  // a port nobody listens on any more
  {
    HttpServer gone;
    deadHost = "127.0.0.1:" + std::to_string(gone.port());
  }
  const std::string makerHost = "127.0.0.1:" + std::to_string(maker.port());
  const std::string echoHost = "127.0.0.1:" + std::to_string(echo.port());

  CannedResponse hangUp;
  hangUp.closeWithoutAnswer = true;
  CannedResponse slow = Answering("[ip/]192.0.2.99[/ip]");
  slow.delayMs = 60000;  // far beyond what a click may wait

  struct Case {
    const char* name;
    std::string makerHost;
    CannedResponse makerAnswer;
    CannedResponse echoAnswer;
    std::string port;
    std::string expected;
    bool echoAsked;
  } cases[] = {
      {"the maker's service answers", makerHost,
       Answering("<html><p>[ip/]203.0.113.7[/ip]</p>[ip/]1.1.1.1[/ip]</html>\n"),
       Answering("198.51.100.4"), "8211", "203.0.113.7:8211", false},
      {"the maker's hangs up, the public one answers with a line break", makerHost, hangUp,
       Answering("198.51.100.4\n"), "8211", "198.51.100.4:8211", true},
      {"the maker's answers garbage, the public one IPv6", makerHost,
       Answering("[ip/]<b>busy</b>[/ip]", 503), Answering("2001:db8::7\r\n"), "8211",
       "[2001:db8::7]:8211", true},
      {"the maker's is too slow, the public one answers", makerHost, slow,
       Answering("198.51.100.4"), "8211", "198.51.100.4:8211", true},
      {"nobody at the maker's, the public one sends an error page", deadHost, hangUp,
       Answering("<html>404 Not Found</html>", 404), "8211", "", true},
      {"both hang up", makerHost, hangUp, hangUp, "27015", "", true},
      {"empty port box", makerHost, Answering("[ip/]203.0.113.7[/ip]"),
       Answering("198.51.100.4"), "", "203.0.113.7:", false},
  };

  RunDir run;
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointServicesAt(run, c.makerHost, echoHost);
    maker.Serve(kMakerServicePath, c.makerAnswer);
    echo.Serve(kPublicServicePath, c.echoAnswer);
    const size_t makerBefore = maker.Requests().size();
    const size_t echoBefore = echo.Requests().size();
    panel.SetText(ids::kGamePortBox, c.port);
    PutOnClipboard("before the click");

    panel.PressLabel(ids::kJoinAddressLabel);
    if (&c == &cases[0]) {
      SaveScreenshot("join-address",
                     WaitForWindow(panel.pid(), kJoinWindowTitle, L"KorvaneJoinAddress", 20000));
    }
    const JoinWindowSeen seen = ReadAndCloseJoinWindow(panel);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.publicJoin, c.expected);
    if (c.expected.empty()) {
      // No address: the window says so, and the clipboard keeps what it had;
      // no error text reaches it.
      EXPECT_NE(seen.publicNote.find("没有找到本机的公网地址"), std::string::npos);
      EXPECT_EQ(ClipboardText(CF_UNICODETEXT), "before the click");
      EXPECT_EQ(seen.status.find("已复制"), std::string::npos) << seen.status;
      EXPECT_NE(seen.status.find("剪贴板"), std::string::npos) << seen.status;
    } else {
      EXPECT_EQ(seen.status, "已复制到剪贴板: " + c.expected);
      EXPECT_EQ(ClipboardText(CF_UNICODETEXT), c.expected);
      EXPECT_EQ(ClipboardText(CF_TEXT), c.expected);
    }

    const std::vector<ReceivedRequest> makerSeen = maker.Requests();
    const std::vector<ReceivedRequest> echoSeen = echo.Requests();
    if (c.makerHost == makerHost) {
      ASSERT_EQ(makerSeen.size(), makerBefore + 1);
      EXPECT_EQ(makerSeen.back().requestLine, "GET /getmeip HTTP/1.0");
      EXPECT_EQ(makerSeen.back().Header("Accept"), "*/*");
    } else {
      EXPECT_EQ(makerSeen.size(), makerBefore);
    }
    ASSERT_EQ(echoSeen.size(), echoBefore + (c.echoAsked ? 1 : 0));
    if (c.echoAsked) {
      EXPECT_EQ(echoSeen.back().requestLine, "GET /ip HTTP/1.0");
      EXPECT_EQ(echoSeen.back().Header("Accept"), "*/*");
    }
  }
  ASSERT_TRUE(panel.Close());
  // The service settings stay in the file beside the window's settings.
  const IniDocument ini = IniDocument::FromBytes(run.Read(kSettings));
  EXPECT_EQ(ini.Get(kSectionProgram, kKeyMakerAddressService, ""), makerHost);
  EXPECT_EQ(ini.Get(kSectionProgram, kKeyPublicAddressService, ""), echoHost);
}

// The services are asked beside the window: while a slow one is waited
// for, the panel answers at once.
TEST(JoinAddressE2E, ThePanelAnswersWhileASlowServiceIsWaitedFor) {
  HttpServer maker;
  HttpServer echo;
  ASSERT_TRUE(maker.listening() && echo.listening());
  CannedResponse slow = Answering("[ip/]192.0.2.99[/ip]");
  slow.delayMs = 60000;  // beyond the request's bound: the public one is asked next
  maker.Serve(kMakerServicePath, slow);
  echo.Serve(kPublicServicePath, Answering("198.51.100.4"));
  RunDir run;
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  PointServicesAt(run, "127.0.0.1:" + std::to_string(maker.port()),
                  "127.0.0.1:" + std::to_string(echo.port()));
  panel.SetText(ids::kGamePortBox, "8211");
  panel.PressLabel(ids::kJoinAddressLabel);
  ASSERT_TRUE(WaitUntil([&] { return !maker.Requests().empty(); }));
  // Mid-wait: the main window handles a message within a moment.
  int answered = 0;
  for (int i = 0; i < 5; ++i) {
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(panel.main(), WM_NULL, 0, 0, SMTO_BLOCK, 500, &result)) ++answered;
    Sleep(100);
  }
  EXPECT_EQ(answered, 5);
  const JoinWindowSeen seen = ReadAndCloseJoinWindow(panel, 30000);
  EXPECT_EQ(seen.publicJoin, "198.51.100.4:8211");
  ASSERT_TRUE(panel.Close());
}

// The address the host typed into 公网IP is the join address: no service
// is asked.
TEST(JoinAddressE2E, ThePublicIpBoxGivesTheJoinAddress) {
  HttpServer echo;
  ASSERT_TRUE(echo.listening());
  echo.Serve(kPublicServicePath, Answering("198.51.100.4"));
  RunDir run;
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  PointServicesAt(run, "", "127.0.0.1:" + std::to_string(echo.port()));
  panel.SetText(ids::kPublicIpBox, "203.0.113.50");
  panel.SetText(ids::kGamePortBox, "8300");
  panel.PressLabel(ids::kJoinAddressLabel);
  const JoinWindowSeen seen = ReadAndCloseJoinWindow(panel);
  EXPECT_EQ(seen.publicJoin, "203.0.113.50:8300");
  EXPECT_NE(seen.publicNote.find("公网IP"), std::string::npos);
  EXPECT_EQ(ClipboardText(CF_UNICODETEXT), "203.0.113.50:8300");
  EXPECT_TRUE(echo.Requests().empty());
  ASSERT_TRUE(panel.Close());
}

TEST(JoinAddressE2E, AFirstClickWritesTheServiceDefaultsIntoTheSettingsFile) {
  RunDir run;
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  PutOnClipboard("before the click");
  panel.PressLabel(ids::kJoinAddressLabel);
  // Here outside hosts fail at once: no public address, and the clipboard
  // keeps what it had.
  const JoinWindowSeen seen = ReadAndCloseJoinWindow(panel);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.publicJoin, "");
  EXPECT_EQ(ClipboardText(CF_UNICODETEXT), "before the click");
  const IniDocument ini = IniDocument::FromBytes(run.Read(kSettings));
  EXPECT_EQ(ini.Get(kSectionProgram, kKeyMakerAddressService, "<none>"), "");
  EXPECT_EQ(ini.Get(kSectionProgram, kKeyPublicAddressService, ""), kDefaultPublicAddressService);
  ASSERT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
