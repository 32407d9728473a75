// The portable half of the game server's REST API client: building each
// request, choosing the password, and reading the JSON answers into the
// structs of server_api.h. The bytes travel through a LoopbackHttp (WinHTTP
// in the program, a fake in the unit tests).
#pragma once

#include <string>
#include <vector>

#include "platform/loopback_http.h"
#include "server/server_api.h"

namespace korvane {

constexpr int kDefaultApiPort = 8212;
constexpr char kApiUser[] = "admin";
constexpr char kApiBasePath[] = "/v1/api/";

// What the API needs from the world settings file.
struct ApiEndpoint {
  bool enabled = false;
  int port = kDefaultApiPort;
  std::string adminPassword;  // empty when the file sets none
};

// Reads RESTAPIEnabled, RESTAPIPort and AdminPassword from the text of
// PalWorldSettings.ini (keys without regard to case or surrounding blanks,
// as the game reads them). A missing or unusable port gives 8212.
ApiEndpoint ApiEndpointFromWorldSettings(const std::string& settingsText);

// The two passwords the server may expect: the file's AdminPassword, and the
// main window's admin password that the launch line passed.
struct ApiCredentials {
  std::string filePassword;
  std::string windowPassword;
};

// Standard Base64 (with padding), and the Basic header value for user admin.
std::string Base64(const std::string& bytes);
std::string BasicAuthorization(const std::string& password);

// Answer readers: false when the body is not JSON of the expected shape.
// Missing fields keep their defaults; fields of the wrong type are skipped.
bool ParseServerInfo(const std::string& body, ServerInfo* out);
bool ParsePlayers(const std::string& body, std::vector<PlayerInfo>* out);
bool ParseMetrics(const std::string& body, ServerMetrics* out);
bool ParseRunningSettings(const std::string& body, std::vector<RunningSetting>* out);
// The players' guilds in a game-data answer: every object anywhere in it
// that names a player (userId / playerId, in the spellings seen) together
// with a guild name (guildName, guild_name, or guild.name).
bool ParseGameDataGuilds(const std::string& body, std::vector<PlayerGuild>* out);

// True for the all-zero or negative playerId of a player who is still loading.
bool IsLoadingPlayerId(const std::string& playerId);

class ServerApiClient : public ServerApi {
 public:
  // Talks to 127.0.0.1:`port` (RESTAPIPort).
  ServerApiClient(LoopbackHttp& http, int port, ApiCredentials credentials);

  void SetPort(int port) { port_ = port; }

  // The first password tried: the file's when it is set, else the window's.
  // After a 401 the other one is tried once; the one that was accepted is
  // tried first from then on.
  void SetCredentials(ApiCredentials credentials);

  ApiResult Info(ServerInfo& out) override;
  ApiResult Players(std::vector<PlayerInfo>& out) override;
  ApiResult Metrics(ServerMetrics& out) override;
  ApiResult Settings(std::vector<RunningSetting>& out) override;
  ApiResult Announce(const std::string& message) override;
  ApiResult Save() override;
  ApiResult Shutdown(int waitSeconds, const std::string& message) override;
  ApiResult Stop() override;
  ApiResult Kick(const std::string& userId, const std::string& message) override;
  ApiResult Ban(const std::string& userId, const std::string& message) override;
  ApiResult Unban(const std::string& userId) override;
  ApiResult GameData(std::vector<PlayerGuild>& out) override;

 private:
  // Sends `method` to kApiBasePath + `route` with the password choice above;
  // the body of a 2xx answer goes to `*answer`.
  ApiResult Call(const char* method, const char* route, const std::string& body,
                 std::string* answer);
  template <typename T>
  ApiResult Get(const char* route, bool (*parse)(const std::string&, T*), T* out);

  LoopbackHttp& http_;
  int port_;
  ApiCredentials credentials_;
  enum class Accepted { kNone, kFile, kWindow };
  Accepted accepted_ = Accepted::kNone;  // the password the server took last
};

}  // namespace korvane
