/*
 * Checks how the program finds the addresses that players join by and how it shows and copies
 * them. A lookup asks two HTTP services in turn and takes the first usable IP address, or ends in
 * a placeholder text. That result, the host's own box, the LAN address and the port then become
 * the two join texts. FakeHttp and FakeClipboard stand in for network and clipboard, so what was
 * asked and what was written can be compared exactly. The last test runs a slow lookup against a
 * wait callback, as a window would.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "address/join_address.h"
#include "common/control_ids.h"
#include "fake_main_view.h"

namespace korvane {
namespace {

// Answers by URL; an unknown URL fails as an unreachable host does.
class FakeHttp : public HttpClient {
 public:
  // The request is recorded before the answer is looked up, so a service that fails still shows up
  // in Urls() as asked.
  HttpResponse Get(const HttpRequest& request) override {
    requests.push_back(request);
    auto it = answers.find(request.url);
    if (it != answers.end()) return it->second;
    return Failed<HttpResponse>(ErrorCode::kUnreachable, "unreachable");
  }
  // A second call for the same URL replaces the first answer. The URL must match to the letter,
  // port included, or Get() reports the host as unreachable.
  void Answer(const std::string& url, const std::string& body, int status = 200) {
    answers[url] = HttpResponse::Answer(status, body);
  }
  std::vector<std::string> Urls() const {
    std::vector<std::string> urls;
    for (const HttpRequest& r : requests) urls.push_back(r.url);
    return urls;
  }

  std::map<std::string, HttpResponse> answers;
  std::vector<HttpRequest> requests;
};

class FakeClipboard : public Clipboard {
 public:
  // A failing write is counted but leaves the text as it was, which lets a test tell a refused
  // copy from one that emptied the clipboard.
  bool PutText(const std::string& utf8) override {
    ++puts;
    if (!works) return false;
    text = utf8;
    return true;
  }
  bool works = true;
  int puts = 0;
  std::string text = "earlier content";
};

// These settings name no port. The 240 and 80 in the URLs below are the defaults the lookup adds
// for the first and the second service.
const AddressServices kServices{"maker.example", "public.example"};
const char kMakerUrl[] = "http://maker.example:240/getmeip";
const char kPublicUrl[] = "http://public.example:80/ip";

TEST(JoinAddress, LooksUpTheAddressInOrderAndTakesOnlyRealAddresses) {
  struct Case {
    const char* name;
    const char* makerBody;   // nullptr: the maker's service does not answer
    const char* publicBody;  // nullptr: the public one does not answer
    std::string expected;
    bool publicAsked;
  } cases[] = {
      {"markers amid text", "<p>your ip [ip/]203.0.113.7[/ip] [ip/]1.1.1.1[/ip]</p>", "9.9.9.9",
       "203.0.113.7", false},
      {"blanks and line break inside the markers", "[ip/] 203.0.113.7\r\n[/ip]", "9.9.9.9",
       "203.0.113.7", false},
      // An IPv4 answer from either service wins over an IPv6 one.
      {"maker IPv6, public IPv4", "[ip/]2001:db8::7[/ip]", "9.9.9.9", "9.9.9.9", true},
      {"maker IPv6, public IPv6", "[ip/]2001:db8::7[/ip]", "2001:db8::8", "2001:db8::7", true},
      {"maker IPv6, public fails", "[ip/]2001:db8::7[/ip]", nullptr, "2001:db8::7", true},
      {"maker IPv6, public garbage", "[ip/]2001:db8::7[/ip]", "<html>", "2001:db8::7", true},
      {"end marker before start marker", "[/ip]203.0.113.7[ip/]", "198.51.100.4",
       "198.51.100.4", true},
      {"markers in the wrong letter case", "[IP/]203.0.113.7[/IP]", "198.51.100.4",
       "198.51.100.4", true},
      {"empty between the markers", "[ip/][/ip]", "198.51.100.4", "198.51.100.4", true},
      {"garbage between the markers", "[ip/]<html>error</html>[/ip]", "198.51.100.4",
       "198.51.100.4", true},
      {"maker's body without markers", "203.0.113.7", "198.51.100.4", "198.51.100.4", true},
      {"maker unreachable, public with line break", nullptr, "198.51.100.4\n", "198.51.100.4",
       true},
      {"public IPv6 with CRLF", nullptr, "2001:db8:85a3::8a2e:370:7334\r\n",
       "2001:db8:85a3::8a2e:370:7334", true},
      {"public answers an error page", nullptr, "<html><body>502 Bad Gateway</body></html>",
       kAddressPlaceholder, true},
      {"public answers empty", "", "", kAddressPlaceholder, true},
      {"public answers blanks only", nullptr, " \r\n", kAddressPlaceholder, true},
      {"both unreachable", nullptr, nullptr, kAddressPlaceholder, true},
  };
  for (const Case& c : cases) {
    FakeHttp http;
    // A null body leaves the URL unknown, so the request fails. An empty string is still an
    // answer, with status 200 and nothing in it; both must move the lookup on.
    if (c.makerBody) http.Answer(kMakerUrl, c.makerBody);
    if (c.publicBody) http.Answer(kPublicUrl, c.publicBody);
    EXPECT_EQ(LookUpPublicAddress(http, kServices), c.expected) << c.name;
    // The whole list is compared, so a wrong order, a repeated request or a needless call to the
    // second service fails the case even when the address is right.
    std::vector<std::string> asked{kMakerUrl};
    if (c.publicAsked) asked.push_back(kPublicUrl);
    EXPECT_EQ(http.Urls(), asked) << c.name;
  }
}

TEST(JoinAddress, TheBodyOfAnErrorStatusStillCounts) {
  FakeHttp http;
  http.Answer(kMakerUrl, "[ip/]203.0.113.7[/ip]", 500);
  EXPECT_EQ(LookUpPublicAddress(http, kServices), "203.0.113.7");
}

TEST(JoinAddress, EachRequestIsHttp10AcceptingAnythingUncachedAndBounded) {
  FakeHttp http;
  // With no answers set up both services fail, which makes the lookup send both of its requests.
  LookUpPublicAddress(http, kServices);
  // Stops here on a wrong count; otherwise the loop would pass without checking anything when the
  // list is empty.
  ASSERT_EQ(http.requests.size(), 2u);
  for (const HttpRequest& r : http.requests) {
    EXPECT_TRUE(r.http10);
    EXPECT_EQ(r.accept, "*/*");
    EXPECT_TRUE(r.noCache);
    EXPECT_GT(r.connectTimeoutMs, 0);
    EXPECT_LE(r.connectTimeoutMs, 5000);
    EXPECT_GT(r.readTimeoutMs, 0);
    EXPECT_LE(r.readTimeoutMs, 5000);
    EXPECT_GT(r.totalTimeoutMs, 0);
    EXPECT_LE(r.totalTimeoutMs, 5000);
    EXPECT_LE(r.maxBodyBytes, 8u * 1024);
    EXPECT_GE(r.maxBodyBytes, 256u);
  }
}

TEST(JoinAddress, ServiceUrlsComeFromHostSettings) {
  struct Case {
    const char* setting;
    int defaultPort;
    const char* path;
    const char* expected;
  } cases[] = {
      {"ifconfig.me", 80, "/ip", "http://ifconfig.me:80/ip"},
      {"www.vennport.com", 240, "/getmeip", "http://www.vennport.com:240/getmeip"},
      {"127.0.0.1:54321", 240, "/getmeip", "http://127.0.0.1:54321/getmeip"},
      {"  http://echo.example/ \r\n", 80, "/ip", "http://echo.example:80/ip"},
      {"[::1]:8080", 80, "/ip", "http://[::1]:8080/ip"},
      {"[::1]", 240, "/getmeip", "http://[::1]:240/getmeip"},
      {"2001:db8::1", 80, "/ip", "http://[2001:db8::1]:80/ip"},
      {"", 80, "/ip", ""},
      {"   ", 80, "/ip", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServiceUrl(c.setting, c.defaultPort, c.path), c.expected) << c.setting;
  }
}

TEST(JoinAddress, AnEmptyHostSettingSkipsThatService) {
  FakeHttp http;
  http.Answer("http://public.example:80/ip", "198.51.100.4");
  EXPECT_EQ(LookUpPublicAddress(http, {"", "public.example"}), "198.51.100.4");
  EXPECT_EQ(http.Urls(), std::vector<std::string>{"http://public.example:80/ip"});
  // A fresh fake, because the first one already holds a request and the check is that nothing is
  // sent at all.
  FakeHttp none;
  EXPECT_EQ(LookUpPublicAddress(none, {"", ""}), kAddressPlaceholder);
  EXPECT_TRUE(none.requests.empty());
}

TEST(JoinAddress, RecognisesIpAddresses) {
  const char* valid[] = {"203.0.113.7", "0.0.0.0", "100.0.10.0", "255.255.255.255", "10.0.0.1",
                         "2001:db8::7", "::1", "::", "fe80::1:2", "1:2:3:4:5:6:7:8",
                         "2001:DB8:0:0:8:800:200C:417A", "::ffff:192.0.2.128",
                         "1:2:3:4:5:6:192.0.2.1", "1::"};
  const char* invalid[] = {"", " 203.0.113.7", "203.0.113.7\n", "203.0.113", "203.0.113.7.1",
                           "256.1.1.1", "1.2.3.4.", ".1.2.3", "1..2.3", "1234.1.1.1", "a.b.c.d",
                           "203.0.113.7:8211", "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9",
                           "1::2::3", ":1:2:3:4:5:6:7", "1:2:3:4:5:6:7:", "12345::1",
                           "g::1", "::1.2.3", "1.2.3.4::", "<html>", "localhost",
                           "地址", ":::",
                           // leading zeros, which inet_pton refuses too
                           "096.0.1.128", "10.00.0.1", "1.2.3.04", "::ffff:192.0.02.128"};
  for (const char* text : valid) EXPECT_TRUE(IsIpAddress(text)) << text;
  for (const char* text : invalid) EXPECT_FALSE(IsIpAddress(text)) << text;
}

// The public address: the 公网IP box's when filled, else the looked-up one;
// never an error text where an address belongs, and the LAN address beside it.
TEST(JoinAddress, TheWindowShowsThePublicAndTheLanAddressOrSaysWhyNot) {
  struct Case {
    const char* name;
    std::string box;
    std::string lookedUp;
    std::string lan;
    std::string port;
    std::string publicJoin;
    std::string lanJoin;
  } cases[] = {
      {"looked up", "", "203.0.113.7", "192.168.1.20", "8211", "203.0.113.7:8211",
       "192.168.1.20:8211"},
      {"the host's box wins", " 198.51.100.9 ", "203.0.113.7", "192.168.1.20", "8211",
       "198.51.100.9:8211", "192.168.1.20:8211"},
      {"nothing found", "", kAddressPlaceholder, "10.0.0.5", "27000", "", "10.0.0.5:27000"},
      {"nothing at all", "", "", "", "8211", "", ""},
      {"IPv6 in brackets", "", "2001:db8::5", "192.168.1.20", "8211", "[2001:db8::5]:8211",
       "192.168.1.20:8211"},
      {"empty port box", "", "203.0.113.7", "", "", "203.0.113.7:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JoinAddressView view = MakeJoinAddressView(c.box, c.lookedUp, c.lan, c.port);
    EXPECT_EQ(view.publicJoin, c.publicJoin);
    EXPECT_EQ(view.lanJoin, c.lanJoin);
    for (const std::string& text : {view.publicJoin, view.lanJoin}) {
      EXPECT_EQ(text.find("错误"), std::string::npos) << text;
    }
    // The note is checked only where no public address is left, by the placeholder or by an empty
    // lookup. It must then say so and name the box to fill in.
    if (c.publicJoin.empty()) {
      EXPECT_NE(view.publicNote.find("没有找到本机的公网地址"), std::string::npos);
      EXPECT_NE(view.publicNote.find("公网IP"), std::string::npos);  // how to find it
    }
  }
}

TEST(JoinAddress, CopyingSaysClipboardAndLeavesItAloneWhenBusy) {
  FakeClipboard clipboard;
  EXPECT_EQ(CopyToClipboard(clipboard, "203.0.113.7:8211"), "已复制到剪贴板: 203.0.113.7:8211");
  EXPECT_EQ(clipboard.text, "203.0.113.7:8211");
  // The clipboard still holds the address copied above, so the last check shows that a failed copy
  // of another one did not touch it.
  clipboard.works = false;
  EXPECT_NE(CopyToClipboard(clipboard, "10.0.0.5:8211").find("无法写入剪贴板"), std::string::npos);
  EXPECT_EQ(clipboard.text, "203.0.113.7:8211");
}

TEST(JoinAddress, TheLanAddressIsAPrivateOneOfAnAdapterThatIsUp) {
  struct Case {
    const char* name;
    std::vector<LocalAddress> addresses;
    std::string picked;
  } cases[] = {
      {"none", {}, ""},
      {"loopback and link-local only", {{"127.0.0.1", true, false}, {"169.254.3.4", true, true}},
       ""},
      {"the one with a router first",
       {{"192.168.56.1", true, false}, {"192.168.1.20", true, true}}, "192.168.1.20"},
      {"a private one before a public one",
       {{"203.0.113.7", true, true}, {"172.20.0.3", true, false}}, "172.20.0.3"},
      {"172.32 is not private", {{"172.32.0.3", true, true}, {"10.1.2.3", true, false}},
       "10.1.2.3"},
      {"an adapter that is down is skipped", {{"10.0.0.5", false, true}, {"10.0.0.6", true, false}},
       "10.0.0.6"},
      {"a public one when nothing else", {{"203.0.113.7", true, true}}, "203.0.113.7"},
  };
  for (const Case& c : cases) EXPECT_EQ(PickLanAddress(c.addresses), c.picked) << c.name;
}

// The lookup runs beside the window: the wait (the window's events) keeps
// being called until a slow service has answered; a close during the wait
// gives no answer to copy.
TEST(JoinAddress, TheWindowIsServedWhileTheServicesAreAsked) {
  // Atomic because the wait callback raises it while the lookup, running at the same time, reads
  // it.
  std::atomic<int> waits{0};
  // The lookup holds its answer back until five waits have happened. Were the waits to start only
  // after the lookup had ended, this call would not return.
  const std::optional<std::string> answer = LookUpWhileWaiting(
      [&] {
        while (waits.load() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return std::string("203.0.113.7");
      },
      [&] {
        ++waits;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
      });
  EXPECT_EQ(answer, std::optional<std::string>("203.0.113.7"));
  EXPECT_GE(waits.load(), 5);

  int calls = 0;
  const std::optional<std::string> closed = LookUpWhileWaiting(
      [] {
        // Long enough that the wait callback gets its turn before an answer is there.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::string("203.0.113.7");
      },
      [&] {
        ++calls;
        return false;  // the program is closing
      });
  EXPECT_FALSE(closed);
  // One false ends the waiting: the callback is not called again, and the address the lookup still
  // returns is not handed on.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace korvane
