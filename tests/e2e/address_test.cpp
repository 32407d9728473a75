// Copying the join address, with loopback servers standing in for both
// address-echo services.
#include <windows.h>

#include <gtest/gtest.h>

#include "address/join_address.h"
#include "common/tool_settings.h"
#include "common/control_ids.h"
#include "common/ini.h"
#include "common/text.h"
#include "driver.h"
#include "http_server.h"

namespace korvane::e2e {
namespace {

const char kSettings[] = "PaLWorld_Data\\PaLWorld_Tools.ini";

// The clipboard's text in one format, as UTF-8; CF_TEXT is read as GBK.
std::string ClipboardText(UINT format) {
  std::string text;
  bool opened = WaitUntil([] { return OpenClipboard(nullptr) != 0; }, 3000);
  if (!opened) return "<clipboard busy>";
  if (HANDLE data = GetClipboardData(format)) {
    if (const void* p = GlobalLock(data)) {
      if (format == CF_UNICODETEXT) {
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

void PutOnClipboard(const std::string& utf8) {
  ASSERT_TRUE(WaitUntil([] { return OpenClipboard(nullptr) != 0; }, 3000));
  EmptyClipboard();
  std::wstring wide = Wide(utf8);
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
  IniDocument ini = IniDocument::FromBytes(run.Read(kSettings));
  ini.Set(kSectionProgram, kKeyMakerAddressService, makerHost);
  ini.Set(kSectionProgram, kKeyPublicAddressService, publicHost);
  ASSERT_TRUE(ini.Save(Utf8(run.At(kSettings).wstring())));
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
  const std::string placeholder = kAddressPlaceholder;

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
       Answering("<html>404 Not Found</html>", 404), "8211", placeholder + ":8211", true},
      {"both hang up", makerHost, hangUp, hangUp, "27015", placeholder + ":27015", true},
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
    auto box = WaitForMessageBox(panel.pid(), 20000, " Info");
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, " 已复制到剪辑版 【" + c.expected + "】 ");
    EXPECT_EQ(ClipboardText(CF_UNICODETEXT), c.expected);
    EXPECT_EQ(ClipboardText(CF_TEXT), c.expected);
    if (&c == &cases[0]) SaveScreenshot("join-address", box->window);
    Answer(*box, IDOK);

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
  auto box = WaitForMessageBox(panel.pid(), 30000, " Info");
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, " 已复制到剪辑版 【198.51.100.4:8211】 ");
  Answer(*box, IDOK);
  ASSERT_TRUE(panel.Close());
}

TEST(JoinAddressE2E, AFirstClickWritesTheServiceDefaultsIntoTheSettingsFile) {
  RunDir run;
  Panel panel(run);
  ASSERT_TRUE(panel.main());
  panel.PressLabel(ids::kJoinAddressLabel);
  // Whatever the real services say (here outside hosts fail at once, giving
  // the placeholder), the box and the clipboard agree.
  auto box = WaitForMessageBox(panel.pid(), 20000, " Info");
  ASSERT_TRUE(box.has_value());
  const std::string copied = ClipboardText(CF_UNICODETEXT);
  EXPECT_EQ(box->text, " 已复制到剪辑版 【" + copied + "】 ");
  EXPECT_EQ(copied.substr(copied.size() < 5 ? 0 : copied.size() - 5), ":8211");
  Answer(*box, IDOK);
  const IniDocument ini = IniDocument::FromBytes(run.Read(kSettings));
  EXPECT_EQ(ini.Get(kSectionProgram, kKeyMakerAddressService, "<none>"), "");
  EXPECT_EQ(ini.Get(kSectionProgram, kKeyPublicAddressService, ""), kDefaultPublicAddressService);
  ASSERT_TRUE(panel.Close());
}

}  // namespace
}  // namespace korvane::e2e
