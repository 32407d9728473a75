// The game server API client against a fake transport: the requests it
// builds, the password it chooses, and how it reads the answers.
#include "server/server_api_client.h"

#include "server/server_api_access.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace korvane {
namespace {

using Json = nlohmann::json;

// Answers like a server that accepts one password (all when `accepted` is
// unset); `next` overrides the answer of the coming requests in order.
class FakeTransport : public LoopbackHttp {
 public:
  // The defaults stand for an empty 200 answer. Status and body are passed on only when outcome is
  // kOk.
  struct Answer {
    ErrorCode outcome = ErrorCode::kOk;  // kOk: an answer arrived
    int status = 200;
    std::string body;
  };

  // An answer in next comes first and skips the password check. Without one a wrong password gets
  // a 401, and only then is the path looked up in routes.
  LoopbackResponse Send(const LoopbackRequest& request) override {
    // Recorded before anything is decided, so refused and failed requests count in the tests as
    // well.
    requests.push_back(request);
    Answer a;
    if (!next.empty()) {
      a = next.front();
      next.pop_front();
    } else if (!acceptAll && accepted.count(request.authorization) == 0) {
      // The outcome stays kOk because a 401 is still an answer that arrived; turning it into
      // kUnauthorized is the client's work.
      a = {ErrorCode::kOk, 401, "Unauthorized"};
    } else {
      // An unlisted path answers with an empty JSON object. The count check keeps operator[] from
      // adding an empty body for it.
      a.body = routes.count(request.path) ? routes[request.path] : "{}";
    }
    LoopbackResponse r;
    r.code = a.outcome;
    if (a.outcome == ErrorCode::kOk) {
      r.status = a.status;
      r.body = a.body;
    } else {
      // Status and body keep their defaults here, as they would when nothing was received.
      r.detail = "no connection";
    }
    return r;
  }

  // The passwords tried, decoded from the headers sent.
  std::vector<std::string> Tried() const {
    std::vector<std::string> tried;
    for (const LoopbackRequest& r : requests) {
      // Nothing is really decoded: each candidate is encoded and compared with the header. A
      // password missing from candidates is left out, and one listed twice would be reported twice
      // for each request.
      for (const std::string& candidate : candidates) {
        if (r.authorization == BasicAuthorization(candidate)) tried.push_back(candidate);
      }
    }
    return tried;
  }

  // A separate flag is needed because an empty accepted set has a meaning of its own: every
  // password is refused.
  bool acceptAll = true;
  std::set<std::string> accepted;  // header values
  std::vector<std::string> candidates;
  std::map<std::string, std::string> routes;
  std::deque<Answer> next;
  std::vector<LoopbackRequest> requests;
};

TEST(ServerApiClient, EachCallSendsItsMethodPathAndJsonBody) {
  struct Case {
    const char* name;
    std::function<ApiResult(ServerApiClient&)> call;
    const char* method;
    const char* path;
    const char* body;  // JSON, or "" for no body
  };
  // The lambdas below write into these by reference, so they must outlive the loop over the cases.
  std::vector<PlayerInfo> players;
  ServerInfo info;
  ServerMetrics metrics;
  std::vector<RunningSetting> settings;
  // Two rows hold edge cases: a wait of -3 goes out as 0, and a quote inside a user id must arrive
  // escaped in the JSON.
  const Case cases[] = {
      {"info", [&](ServerApiClient& c) { return c.Info(info); }, "GET", "/v1/api/info", ""},
      {"players", [&](ServerApiClient& c) { return c.Players(players); }, "GET", "/v1/api/players",
       ""},
      {"metrics", [&](ServerApiClient& c) { return c.Metrics(metrics); }, "GET", "/v1/api/metrics",
       ""},
      {"settings", [&](ServerApiClient& c) { return c.Settings(settings); }, "GET",
       "/v1/api/settings", ""},
      {"announce", [](ServerApiClient& c) { return c.Announce("服务器将在 5 分钟后重启"); }, "POST",
       "/v1/api/announce", R"({"message":"服务器将在 5 分钟后重启"})"},
      {"save", [](ServerApiClient& c) { return c.Save(); }, "POST", "/v1/api/save", ""},
      {"shutdown", [](ServerApiClient& c) { return c.Shutdown(10, "关服维护"); }, "POST",
       "/v1/api/shutdown", R"({"waittime":10,"message":"关服维护"})"},
      {"negative wait", [](ServerApiClient& c) { return c.Shutdown(-3, ""); }, "POST",
       "/v1/api/shutdown", R"({"waittime":0,"message":""})"},
      {"stop", [](ServerApiClient& c) { return c.Stop(); }, "POST", "/v1/api/stop", ""},
      {"kick", [](ServerApiClient& c) { return c.Kick("steam_76561198000000001", "刷屏"); }, "POST",
       "/v1/api/kick", R"({"userid":"steam_76561198000000001","message":"刷屏"})"},
      {"ban", [](ServerApiClient& c) { return c.Ban("ps5_12\"34", "作弊"); }, "POST", "/v1/api/ban",
       R"({"userid":"ps5_12\"34","message":"作弊"})"},
      {"unban", [](ServerApiClient& c) { return c.Unban("gdk_99"); }, "POST", "/v1/api/unban",
       R"({"userid":"gdk_99"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new transport and client for each row, so the request count starts at zero.
    FakeTransport transport;
    // Players needs a list under "players", while the other calls are content with the default {}.
    transport.routes = {{"/v1/api/players", R"({"players":[]})"}};
    ServerApiClient client(transport, 8313, {"pw", ""});
    EXPECT_TRUE(c.call(client).ok());
    // One call must make exactly one request, and the index below depends on it.
    ASSERT_EQ(transport.requests.size(), 1u);
    const LoopbackRequest& r = transport.requests[0];
    EXPECT_EQ(r.port, 8313);
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.authorization, "Basic YWRtaW46cHc=");  // admin:pw
    // An empty expected body means that nothing at all is sent. It cannot take the other branch,
    // because an empty text is not valid JSON and the parse would throw.
    if (*c.body == '\0') {
      EXPECT_EQ(r.body, "");
    } else {
      // Both sides are parsed, so key order and spacing do not matter.
      EXPECT_EQ(Json::parse(r.body), Json::parse(c.body)) << r.body;
    }
  }
}

// The headers each request carries beyond the host: a POST without a body
// (save, stop) says its length is 0, which servers otherwise wait for or
// refuse; a GET says nothing of a length.
TEST(ServerApiClient, HeadersGiveTheBodysTypeOrAZeroLengthForAnEmptyPost) {
  struct Case {
    const char* method;
    const char* body;
    const char* headers;
  } cases[] = {
      {"POST", "", "Authorization: Basic x\r\nContent-Length: 0\r\n"},
      {"POST", "{\"message\":\"hi\"}",
       "Authorization: Basic x\r\nContent-Type: application/json; charset=utf-8\r\n"},
      {"GET", "", "Authorization: Basic x\r\n"},
  };
  for (const Case& c : cases) {
    LoopbackRequest request{8212, c.method, "/v1/api/save", c.body, "Basic x"};
    EXPECT_EQ(LoopbackRequestHeaders(request), c.headers) << c.method << " " << c.body;
  }
}

TEST(ServerApiClient, TextTravelsAsRawUtf8AndBadBytesNeverThrow) {
  FakeTransport transport;
  ServerApiClient client(transport, 8313, {"pw", ""});
  ASSERT_TRUE(client.Announce("你好，帕鲁").ok());
  // Not \u escapes: the game reads the bytes as they are.
  EXPECT_EQ(transport.requests.at(0).body, "{\"message\":\"你好，帕鲁\"}");
  // A broken byte is replaced, the request still goes out.
  EXPECT_TRUE(client
                  .Announce(std::string("a\xff"
                                        "b"))
                  .ok());
  // The byte FF is never valid in UTF-8 and is replaced by U+FFFD, which is EF BF BD. The literal
  // is split because b is a hex digit and would otherwise become part of the \xBD escape.
  EXPECT_EQ(transport.requests.at(1).body,
            "{\"message\":\"a\xEF\xBF\xBD"
            "b\"}");
}

// The file password goes first and the window password second, but an empty file password is kept
// for last. Only a 401 leads to the second try.
TEST(ServerApiClient, PasswordChoiceTriesTheOtherOnceAfterA401AndKeepsTheOneThatWorked) {
  // firstCallTries and secondCallTries list the passwords in the order sent by two calls on the
  // same client, which shows what it remembers in between.
  struct Case {
    const char* name;
    std::string file, window;
    std::set<std::string> accepted;  // passwords
    std::vector<std::string> firstCallTries;
    ErrorCode firstCode;
    std::vector<std::string> secondCallTries;
  };
  // For example, with only win accepted the first call sends file, gets a 401 and sends win; the
  // second call sends win at once. When both are refused nothing is remembered, so the second call
  // tries both again.
  const Case cases[] = {
      {"file password accepted", "file", "win", {"file"}, {"file"}, ErrorCode::kOk, {"file"}},
      {"window password accepted",
       "file",
       "win",
       {"win"},
       {"file", "win"},
       ErrorCode::kOk,
       {"win"}},
      {"no file password", "", "win", {"win"}, {"win"}, ErrorCode::kOk, {"win"}},
      {"neither accepted",
       "file",
       "win",
       {},
       {"file", "win"},
       ErrorCode::kUnauthorized,
       {"file", "win"}},
      {"both the same, refused",
       "same",
       "same",
       {},
       {"same"},
       ErrorCode::kUnauthorized,
       {"same"}},
      {"only the empty file password", "", "win", {""}, {"win", ""}, ErrorCode::kOk, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport transport;
    // Without this the accepted set would be ignored and no call would ever see a 401.
    transport.acceptAll = false;
    transport.candidates = {c.file, c.window};
    // Listing the same password twice would make Tried() count one request as two.
    if (c.file == c.window) transport.candidates = {c.file};
    for (const std::string& p : c.accepted) transport.accepted.insert(BasicAuthorization(p));
    ServerApiClient client(transport, 8313, {c.file, c.window});
    const ApiResult first = client.Save();
    EXPECT_EQ(first.code, c.firstCode);
    EXPECT_EQ(transport.Tried(), c.firstCallTries);
    // The refused rows all have a file password that is not empty. An empty one would be found at
    // position 0 of any text and fail the search below.
    if (first.code == ErrorCode::kUnauthorized) {
      EXPECT_EQ(first.status, 401);
      // The password never shows in what is logged.
      EXPECT_EQ(first.detail.find(c.file), std::string::npos);
    }
    // Only the requests of the second call should be left for the next check.
    transport.requests.clear();
    client.Save();
    EXPECT_EQ(transport.Tried(), c.secondCallTries);
  }
}

TEST(ServerApiClient, NewCredentialsStartOverWithTheFilePassword) {
  FakeTransport transport;
  transport.acceptAll = false;
  transport.candidates = {"file", "win", "file2"};
  transport.accepted = {BasicAuthorization("win")};
  ServerApiClient client(transport, 8313, {"file", "win"});
  // This call ends on the window password, which the client now remembers.
  ASSERT_TRUE(client.Save().ok());
  transport.requests.clear();
  // From here on the window password is refused as well, so only the new file password can
  // succeed.
  transport.accepted = {BasicAuthorization("file2")};
  client.SetCredentials({"file2", "win"});
  ASSERT_TRUE(client.Save().ok());
  // Had SetCredentials kept the earlier choice, win would have been tried before file2.
  EXPECT_EQ(transport.Tried(), (std::vector<std::string>{"file2"}));
}

TEST(ServerApiClient, FailuresAreReportedWithoutARetryOfTheOtherPassword) {
  struct Case {
    FakeTransport::Answer answer;
    ErrorCode code;
    int status;
  };
  // A failed connection keeps its own code and has status 0. An answer with an error status
  // arrives as kOk from the transport and becomes kHttpStatus, with the status passed on.
  const Case cases[] = {
      {{ErrorCode::kUnreachable, 0, ""}, ErrorCode::kUnreachable, 0},
      {{ErrorCode::kTimeout, 0, ""}, ErrorCode::kTimeout, 0},
      {{ErrorCode::kOk, 404, R"({"errorCode":404})"},
       ErrorCode::kHttpStatus,
       404},
      {{ErrorCode::kOk, 500, ""}, ErrorCode::kHttpStatus, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    FakeTransport transport;
    // Only one answer is queued. A mistaken second request would get the default 200 and turn the
    // failure into a success.
    transport.next = {c.answer};
    ServerApiClient client(transport, 8313, {"file", "win"});
    const ApiResult r = client.Save();
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.status, c.status);
    // The detail has to say something about the failure, but not the password.
    EXPECT_FALSE(r.detail.empty());
    EXPECT_EQ(r.detail.find("file"), std::string::npos);
    // Another password cannot help against a timeout or a 404, so the client must stop after one
    // request.
    EXPECT_EQ(transport.requests.size(), 1u);
  }
}

TEST(ServerApiAnswers, PlayersAreReadWithChineseNamesAndLoadingPlayers) {
  FakeTransport transport;
  transport.routes["/v1/api/players"] = R"({"players":[
    {"name":"帕鲁大师","accountName":"pal_master","playerId":"A1B2C3D4","userId":"steam_76561198000000001",
     "ip":"203.0.113.7","ping":35.25,"location_x":-1234.5,"location_y":987.0,"level":42,"building_count":17},
    {"name":"新人","accountName":"newbie","playerId":"00000000000000000000000000000000","userId":"ps5_555",
     "ip":"","ping":0,"location_x":0,"location_y":0,"level":1.0,"building_count":0},
    {"name":7,"level":"high"},
    "not a player"
  ]})";
  ServerApiClient client(transport, 8313, {"pw", ""});
  std::vector<PlayerInfo> players;
  ASSERT_TRUE(client.Players(players).ok());
  // The bare string is dropped because it is not an object, while the object with wrong field
  // types still counts as a player.
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[0].name, "帕鲁大师");
  EXPECT_EQ(players[0].accountName, "pal_master");
  EXPECT_EQ(players[0].userId, "steam_76561198000000001");
  EXPECT_EQ(players[0].ip, "203.0.113.7");
  EXPECT_DOUBLE_EQ(players[0].ping, 35.25);
  EXPECT_DOUBLE_EQ(players[0].locationX, -1234.5);
  EXPECT_DOUBLE_EQ(players[0].locationY, 987.0);
  EXPECT_EQ(players[0].level, 42);
  EXPECT_EQ(players[0].buildingCount, 17);
  EXPECT_FALSE(IsLoadingPlayerId(players[0].playerId));
  EXPECT_EQ(players[1].name, "新人");
  // The answer says 1.0; a whole number written as a decimal is still read into the integer field.
  EXPECT_EQ(players[1].level, 1);
  EXPECT_TRUE(IsLoadingPlayerId(players[1].playerId));
  // Fields of the wrong type keep their defaults.
  EXPECT_EQ(players[2].name, "");
  EXPECT_EQ(players[2].level, 0);
  // An empty id does not count as loading in this function. PlayerRows treats a player without an
  // id as loading all the same, so it has to check for that itself.
  EXPECT_FALSE(IsLoadingPlayerId(""));
}

TEST(ServerApiAnswers, InfoMetricsAndSettingsAreRead) {
  FakeTransport transport;
  transport.routes["/v1/api/info"] =
      R"({"version":"v0.3.11.61808","servername":"好友服","description":"周末开荒","worldguid":"4E2D5B1A"})";
  transport.routes["/v1/api/metrics"] =
      R"({"serverfps":59,"currentplayernum":2,"serverframetime":16.94,"maxplayernum":32,"uptime":3600,"days":12})";
  transport.routes["/v1/api/settings"] =
      R"({"Difficulty":"None","ExpRate":1.5,"bIsPvP":false,"ServerPlayerMaxNum":32,"CrossplayPlatforms":["Steam","PS5"]})";
  ServerApiClient client(transport, 8313, {"pw", ""});
  ServerInfo info;
  ASSERT_TRUE(client.Info(info).ok());
  EXPECT_EQ(info.version, "v0.3.11.61808");
  EXPECT_EQ(info.serverName, "好友服");
  EXPECT_EQ(info.description, "周末开荒");
  EXPECT_EQ(info.worldGuid, "4E2D5B1A");
  ServerMetrics m;
  ASSERT_TRUE(client.Metrics(m).ok());
  // The answer has the integer 59, which must be accepted for a field of type double.
  EXPECT_DOUBLE_EQ(m.serverFps, 59);
  EXPECT_EQ(m.currentPlayers, 2);
  EXPECT_DOUBLE_EQ(m.serverFrameTimeMs, 16.94);
  EXPECT_EQ(m.maxPlayers, 32);
  EXPECT_EQ(m.uptimeSeconds, 3600);
  EXPECT_EQ(m.days, 12);
  std::vector<RunningSetting> settings;
  ASSERT_TRUE(client.Settings(settings).ok());
  std::map<std::string, std::string> byKey;
  // Collected by key, so the order in which the client lists the settings does not matter.
  for (const RunningSetting& s : settings) byKey[s.key] = s.value;
  // Every value arrives as text: strings without quotes, booleans with a capital as in the
  // settings file, numbers in short form and lists as compact JSON. The whole map is compared, so
  // an unexpected key fails too.
  EXPECT_EQ(byKey,
            (std::map<std::string, std::string>{{"Difficulty", "None"},
                                                {"ExpRate", "1.5"},
                                                {"bIsPvP", "False"},
                                                {"ServerPlayerMaxNum", "32"},
                                                {"CrossplayPlatforms", R"(["Steam","PS5"])"}}));
}

TEST(ServerApiAnswers, AnUnreadableAnswerIsABadAnswerAndLeavesTheOutputAlone) {
  // In turn: nothing, plain text, JSON that is not an object, a "players" that is not a list, and
  // JSON cut off in the middle.
  const char* bodies[] = {"", "Unauthorized", "[1,2]", "{\"players\":{}}", "{\"players\":"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    FakeTransport transport;
    transport.routes["/v1/api/players"] = body;
    ServerApiClient client(transport, 8313, {"pw", ""});
    // One entry is put in beforehand, so that clearing or partly filling the list on failure would
    // show.
    std::vector<PlayerInfo> players(1);
    players[0].name = "kept";
    const ApiResult r = client.Players(players);
    EXPECT_EQ(r.code, ErrorCode::kBadAnswer);
    // The HTTP exchange itself went well, so the status stays 200 and only the code tells that the
    // body was of no use.
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].name, "kept");
  }
}

TEST(ServerApiEndpoint, ReadsTheThreeKeysAsTheGameDoes) {
  struct Case {
    const char* text;
    bool enabled;
    int port;
    const char* password;
  };
  // Key names and True match in any case, spaces around them are skipped, and a comma inside
  // quotes does not end the password. A port that is out of range (99999 is above 65535), not
  // wholly digits (80x) or missing becomes 8212. When a key is repeated the last one wins.
  const Case cases[] = {
      {"[/Script/"
       "Pal.PalGameWorldSettings]\r\nOptionSettings=(Difficulty=None,AdminPassword=\"s3cret\","
       "RESTAPIEnabled=True,RESTAPIPort=8313)",
       true, 8313, "s3cret"},
      {"OptionSettings=(RESTAPIEnabled=False,RESTAPIPort=8212,AdminPassword=\"\")", false, 8212,
       ""},
      {"OptionSettings=( RESTAPIEnabled = true , restapiport=9000, AdminPassword=\"a,b 密码\")",
       true, 9000, "a,b 密码"},
      {"OptionSettings=(RESTAPIEnabled=True,RESTAPIPort=99999)", true, 8212, ""},
      {"OptionSettings=(RESTAPIEnabled=True,RESTAPIPort=80x)", true, 8212, ""},
      {"OptionSettings=(RESTAPIEnabled=True)", true, 8212, ""},
      {"no list here", false, 8212, ""},
      {"OptionSettings=(RESTAPIEnabled=True,RESTAPIEnabled=False)", false, 8212, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // There is no error result: a text without the list gives a disabled endpoint with the default
    // port and an empty password.
    const ApiEndpoint e = ApiEndpointFromWorldSettings(c.text);
    EXPECT_EQ(e.enabled, c.enabled);
    EXPECT_EQ(e.port, c.port);
    EXPECT_EQ(e.adminPassword, c.password);
  }
}

TEST(ServerApiEndpoint, Base64MatchesTheStandardVectors) {
  // The first rows go through the padding: one byte left over gives two equals signs, two give
  // one, three give none. The row starting with FF also checks that bytes above 127 are not taken
  // as negative numbers.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
      {"admin:密", "YWRtaW465a+G"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64(in), out) << in;
  // The user name is always admin. With an empty password the colon stays, so the encoded text is
  // "admin:", six bytes that need no padding.
  EXPECT_EQ(BasicAuthorization(""), "Basic YWRtaW46");
}

// The program's one client factory with the session over it, as every
// feature (the stops, the hang watch, the players) talks to the server:
// the session's two passwords, each tried once, and never an empty one.
TEST(ServerApiFactory, ASessionTriesItsTwoPasswordsAndNeverAnEmptyOne) {
  struct Case {
    const char* name;
    std::string file, window;
    std::set<std::string> accepted;
    std::vector<std::string> tried;
    ErrorCode code;
  } cases[] = {
      {"file's taken", "file", "win", {"file"}, {"file"}, ErrorCode::kOk},
      {"window's taken after a 401", "file", "win", {"win"}, {"file", "win"}, ErrorCode::kOk},
      {"only the window's", "", "win", {"win"}, {"win"}, ErrorCode::kOk},
      {"a server without a password is not tried with none", "file", "win", {""},
       {"file", "win"}, ErrorCode::kUnauthorized},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTransport transport;
    transport.acceptAll = false;
    transport.candidates = {c.file, c.window};
    if (c.file.empty()) transport.candidates = {c.window};
    for (const std::string& p : c.accepted) transport.accepted.insert(BasicAuthorization(p));
    ServerApiSettings settings;
    settings.enabled = true;
    settings.port = 8313;
    settings.adminPassword = c.file;
    ApiSession session(MakeServerApiFactory(transport), ServerApiTarget{settings, c.window},
                       nullptr);
    const ApiResult r = session.Call("save", [](ServerApi& api) { return api.Save(); });
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(transport.Tried(), c.tried);
    for (const LoopbackRequest& request : transport.requests) {
      EXPECT_NE(request.authorization, BasicAuthorization("")) << "an empty password was sent";
      EXPECT_EQ(request.port, 8313);
    }
  }
}

}  // namespace
}  // namespace korvane
