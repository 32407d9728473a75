// The program's WinINet client against the loopback server of the tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http_server.h"
#include "platform/http_win.h"

namespace korvane::e2e {
namespace {

// One client object makes three requests in turn, and the server's log is compared afterwards, so
// both the returned answers and the bytes sent are checked.
TEST(HttpClient, SendsTheAskedRequestAndReturnsTheBodyOfAnyStatus) {
  HttpServer server;
  ASSERT_TRUE(server.listening());
  server.Serve("/ip", {200, "203.0.113.7\n"});
  server.Serve("/missing", {404, "<html>gone</html>"});
  WinInetHttpClient client;

  HttpRequest request;
  request.url = server.Url("/ip");
  request.http10 = true;
  HttpResponse response = client.Get(request);
  EXPECT_TRUE(response.ok()) << response.detail;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "203.0.113.7\n");

  // The server drops the query before it looks up an answer, so this finds "/missing", while the
  // logged request line keeps "?x=1". A 404 still counts as ok(), because ok() tells whether an
  // answer arrived and status tells which.
  request.url = server.Url("/missing?x=1");
  request.http10 = false;
  response = client.Get(request);
  EXPECT_TRUE(response.ok()) << response.detail;
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.body, "<html>gone</html>");

  // The same address twice: the second answer must not come from a cache.
  server.Serve("/ip", {200, "198.51.100.2"});
  request.url = server.Url("/ip");
  request.http10 = true;
  response = client.Get(request);
  EXPECT_EQ(response.body, "198.51.100.2");

  const std::vector<ReceivedRequest> seen = server.Requests();
  // Exactly three entries rule out a cached answer as well as a silent retry. ASSERT stops the
  // test here, since the lines below index into the list.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].requestLine, "GET /ip HTTP/1.0");
  EXPECT_EQ(seen[0].Header("Accept"), "*/*");
  EXPECT_EQ(seen[0].Header("User-Agent"), "Korvane/1.0");
  EXPECT_EQ(seen[1].requestLine, "GET /missing?x=1 HTTP/1.1");
  EXPECT_EQ(seen[2].requestLine, "GET /ip HTTP/1.0");
}

// The body is 5,243,003 bytes, so the bound at the end works out at 320 and allows at most 319
// progress calls, where 4 KiB pieces would need 1,281.
TEST(HttpClient, ReadsALargeBodyInBigPiecesAndReportsProgress) {
  HttpServer server;
  ASSERT_TRUE(server.listening());
  std::string big(5 * 1024 * 1024 + 123, '\0');
  // Neighbouring bytes differ (0, 16, 32, 49 and so on), so a body shifted by a few bytes does not
  // compare equal.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 131) >> 3);
  server.Serve("/steamcmd.zip", {200, big, "application/zip"});

  HttpRequest request;
  request.url = server.Url("/steamcmd.zip");
  request.maxBodyBytes = 16 * 1024 * 1024;
  std::vector<std::pair<uint64_t, uint64_t>> calls;
  request.progress = [&](uint64_t received, uint64_t total) {
    calls.emplace_back(received, total);
    return true;
  };
  HttpResponse response = WinInetHttpClient().Get(request);
  ASSERT_TRUE(response.ok()) << response.detail;
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 5 MB each.
  EXPECT_TRUE(response.body == big);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().first, big.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].second, big.size());
    if (i > 0) {
      // Strictly greater: a call that brings no new bytes fails the test too.
      EXPECT_GT(calls[i].first, calls[i - 1].first);
    }
  }
  // Big reads: far fewer calls than 4 KiB pieces would take.
  EXPECT_LT(calls.size(), big.size() / (16 * 1024)) << calls.size();
}

TEST(HttpClient, FailsWithAReasonInsteadOfReturningAWrongOrPartialBody) {
  HttpServer server;
  ASSERT_TRUE(server.listening());
  CannedResponse tooLong{200, std::string(9000, 'x')};
  CannedResponse tooLongUnannounced = tooLong;
  // Any negative value but -1 makes the server leave out Content-Length, so the client can notice
  // the excess only while it reads.
  tooLongUnannounced.contentLength = -2;
  CannedResponse truncated{200, "12345"};
  // Five bytes are sent where 50 are announced, then the connection ends; the announced length is
  // the only sign that something is missing.
  truncated.contentLength = 50;
  CannedResponse hangUp;
  hangUp.closeWithoutAnswer = true;
  CannedResponse slow{200, "203.0.113.7"};
  slow.delayMs = 8000;
  CannedResponse late{200, "203.0.113.7"};
  late.delayMs = 2500;
  server.Serve("/long", tooLong);
  server.Serve("/long-unannounced", tooLongUnannounced);
  server.Serve("/truncated", truncated);
  server.Serve("/hang-up", hangUp);
  server.Serve("/slow", slow);
  server.Serve("/late", late);

  std::string deadUrl;  // a port nobody listens on any more
  {
    // The URL has to be taken while this server lives; its destructor at the end of the block
    // closes the port.
    HttpServer gone;
    deadUrl = gone.Url("/ip");
  }

  // kOk in codeUnderWine means that there is no second accepted code, which is what rows that omit
  // the field get.
  struct Case {
    const char* name;
    std::string url;
    int readTimeoutMs;
    int totalTimeoutMs;
    ErrorCode code;
    // Where Wine's WinINet answers otherwise: it reports its own receive
    // timeout as 12030 (connection aborted), Windows as 12002 (timeout).
    ErrorCode codeUnderWine = ErrorCode::kOk;
  } cases[] = {
      {"body over the limit", server.Url("/long"), 5000, 0, ErrorCode::kBadAnswer},
      {"body over the limit without length", server.Url("/long-unannounced"), 5000, 0,
       ErrorCode::kBadAnswer},
      {"shorter than announced", server.Url("/truncated"), 5000, 0, ErrorCode::kBadAnswer},
      {"no answer at all", server.Url("/hang-up"), 5000, 0, ErrorCode::kBadAnswer},
      {"answer after the read limit", server.Url("/slow"), 500, 0, ErrorCode::kTimeout,
       ErrorCode::kBadAnswer},
      // Within every per-step limit, but later than the whole request may take.
      {"answer after the total limit", server.Url("/late"), 20000, 700, ErrorCode::kTimeout},
      {"nobody listening", deadUrl, 5000, 0, ErrorCode::kUnreachable},
      {"not an http address", "ftp://127.0.0.1/ip", 5000, 0, ErrorCode::kUnreachable},
  };
  WinInetHttpClient client;
  for (const Case& c : cases) {
    HttpRequest request;
    request.url = c.url;
    request.http10 = true;
    // 8,192 bytes for every row: the 9,000 byte bodies exceed it and the others stay far below, so
    // only the two "over the limit" rows can fail for their size.
    request.maxBodyBytes = 8 * 1024;
    request.connectTimeoutMs = 2000;
    request.readTimeoutMs = c.readTimeoutMs;
    request.totalTimeoutMs = c.totalTimeoutMs;
    HttpResponse response = client.Get(request);
    // The kOk check matters: without it, a request that wrongly succeeded would match the default
    // codeUnderWine and pass.
    EXPECT_TRUE(response.code == c.code || (c.codeUnderWine != ErrorCode::kOk &&
                                            response.code == c.codeUnderWine))
        << c.name << ": " << static_cast<int>(response.code) << " " << response.detail;
    EXPECT_FALSE(response.detail.empty()) << c.name;
  }
}

TEST(HttpClient, AnHttpsAddressIsAskedOverASecureConnection) {
  // The loopback server speaks plain HTTP only: a request made in the clear
  // would reach it as a readable GET, a secure one only as a TLS greeting.
  HttpServer server;
  ASSERT_TRUE(server.listening());
  server.Serve("/ip", {200, "203.0.113.7"});
  HttpRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/ip";
  request.http10 = true;
  request.connectTimeoutMs = 2000;
  request.readTimeoutMs = 1500;
  request.totalTimeoutMs = 2500;
  HttpResponse response = WinInetHttpClient().Get(request);
  EXPECT_FALSE(response.ok()) << response.body;
  // The server logs a request only after a complete head, which a TLS greeting does not give it,
  // so a count of zero shows that no readable GET arrived.
  EXPECT_EQ(server.RequestCount("/ip"), 0u);
}

TEST(HttpClient, ProgressCanCancel) {
  HttpServer server;
  ASSERT_TRUE(server.listening());
  server.Serve("/file", {200, std::string(300 * 1024, 'z')});
  HttpRequest request;
  request.url = server.Url("/file");
  request.maxBodyBytes = 1024 * 1024;
  int calls = 0;
  // The first call returns true (1 < 2) and the second false (2 < 2), so a final count of 2 shows
  // that the transfer went on once and that nothing was reported after the cancel.
  request.progress = [&](uint64_t, uint64_t) { return ++calls < 2; };
  HttpResponse response = WinInetHttpClient().Get(request);
  EXPECT_EQ(response.code, ErrorCode::kCancelled) << response.detail;
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace korvane::e2e
