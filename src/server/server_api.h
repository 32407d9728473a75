// The running game server's REST API (http://127.0.0.1:<port>/v1/api/, HTTP
// Basic auth as "admin" with the admin password). Korvane only ever talks to
// the loopback address: the API must not be reachable from outside the
// machine, and nothing here takes a host name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/result.h"

namespace korvane {

// What became of one request: kOk for a 2xx answer, kUnauthorized for a 401
// (the password was refused), kHttpStatus for any other status,
// kUnreachable, kTimeout, or kBadAnswer for a body that could not be read.
// `status` is the HTTP status when an answer arrived (0 otherwise); `detail`
// says why it failed, for the log.
struct ApiResult : Status {
  int status = 0;
};

struct ServerInfo {
  std::string version;
  std::string serverName;
  std::string description;
  std::string worldGuid;
};

struct PlayerInfo {
  std::string name;
  std::string accountName;
  std::string playerId;  // all zeros while the player is still loading
  std::string userId;    // "steam_...", "ps5_...", "gdk_..."
  std::string ip;
  double ping = 0;
  double locationX = 0;
  double locationY = 0;
  int level = 0;
  int buildingCount = 0;
};

struct ServerMetrics {
  double serverFps = 0;
  int currentPlayers = 0;
  double serverFrameTimeMs = 0;
  int maxPlayers = 0;
  int64_t uptimeSeconds = 0;
  int days = 0;
};

// One setting as the running server reports it: the key and its value as
// text (numbers as the server wrote them, booleans "True"/"False").
struct RunningSetting {
  std::string key;
  std::string value;
};

// A player's guild as the game-data endpoint reports it (the endpoint
// answers only when the server was started with -enable-gamedata-api).
struct PlayerGuild {
  std::string userId;
  std::string playerId;
  std::string guild;
};

class ServerApi {
 public:
  virtual ~ServerApi() = default;

  virtual ApiResult Info(ServerInfo& out) = 0;
  virtual ApiResult Players(std::vector<PlayerInfo>& out) = 0;
  virtual ApiResult Metrics(ServerMetrics& out) = 0;
  virtual ApiResult Settings(std::vector<RunningSetting>& out) = 0;

  // Text is UTF-8 and arrives intact (the API speaks JSON).
  virtual ApiResult Announce(const std::string& message) = 0;
  virtual ApiResult Save() = 0;
  virtual ApiResult Shutdown(int waitSeconds, const std::string& message) = 0;
  // Ends the server at once, without saving.
  virtual ApiResult Stop() = 0;
  virtual ApiResult Kick(const std::string& userId, const std::string& message) = 0;
  virtual ApiResult Ban(const std::string& userId, const std::string& message) = 0;
  virtual ApiResult Unban(const std::string& userId) = 0;
  // GET game-data: each player's guild. A server without the endpoint
  // answers 404, which is also what an API without it reports.
  virtual ApiResult GameData(std::vector<PlayerGuild>& out) {
    out.clear();
    ApiResult absent;
    absent.code = ErrorCode::kHttpStatus;
    absent.status = 404;
    absent.detail = "game-data not offered";
    return absent;
  }
};

}  // namespace korvane
