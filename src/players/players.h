// What the panel makes of the running server's players and figures: the
// rows of the players window, joins and leaves between two lists, the pace
// of broadcasts and the texts of the figures line, the tooltip and the hint
// shown when the API cannot be used. Portable, so all of it is unit-tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/helpers.h"
#include <vector>

#include "server/server_api.h"

namespace korvane {

// Shown for a player whose playerId is still all zeros.
constexpr char kLoadingText[] = "载入中";

// A player that has connected but not yet loaded into the world (the game
// reports an all-zero or negative playerId until then; a missing one counts
// the same).
bool IsLoading(const PlayerInfo& player);

// "Steam", "PS5", "Xbox" ... from the userId's prefix ("steam_...",
// "ps5_...", "gdk_...", "xbox_..."); an unknown prefix is shown as it is,
// no prefix at all as "未知".
std::string PlatformOfUser(const std::string& userId);

// One row of the players window, every cell as text.
struct PlayerRow {
  std::string name;
  std::string account;
  std::string level;     // kLoadingText while loading
  std::string ping;      // "35 ms"
  std::string location;  // "-1234, 5678"
  std::string platform;
  std::string userId;
  std::string guild;  // from the game-data endpoint; empty when it is not used
  bool loading = false;
};

// The rows sorted by name (then by userId, so equal names keep one order),
// with each player's guild from `guilds` (matched by userId, else by
// playerId).
std::vector<PlayerRow> PlayerRows(const std::vector<PlayerInfo>& players,
                                  const std::vector<PlayerGuild>& guilds = {});

// Who came and who went between two lists; loading players are neither
// (they count once they have loaded). Players are told apart by userId.
struct PlayerChanges {
  std::vector<PlayerInfo> joined;
  std::vector<PlayerInfo> left;
};
PlayerChanges DiffPlayers(const std::vector<PlayerInfo>& before,
                          const std::vector<PlayerInfo>& now);

// Keeps the last list seen while the server runs. The first list after a
// Reset() (the panel started, the server stopped) is the starting point and
// reports nothing: those players were there before the panel looked.
class JoinLeaveWatch {
 public:
  PlayerChanges Seen(const std::vector<PlayerInfo>& players);
  void Reset() { last_.reset(); }
  // The panel itself started the server: whoever is there at the first
  // look joined after the start, and is reported as joined.
  void StartedHere() { last_.emplace(); }

 private:
  std::optional<std::vector<PlayerInfo>> last_;
};

// "张三 (steam_7656...)" for the log.
std::string DescribePlayer(const PlayerInfo& player);

// At most one broadcast a second: how long the next one has to wait.
class BroadcastPacer {
 public:
  static constexpr int64_t kGapMs = 1000;
  // Milliseconds to wait before a message may go out at `nowMs` (0: now).
  int64_t WaitBefore(int64_t nowMs) const;
  void Sent(int64_t nowMs) { lastMs_ = nowMs; }

 private:
  std::optional<int64_t> lastMs_;
};

// "1天02小时03分" / "2小时03分" / "5分".
std::string UptimeText(int64_t seconds);

// The figures line of the players window:
// "在线 3/32  |  FPS 59.8 (16.7 ms)  |  已运行 2小时03分  |  游戏第 5 天  |  版本 v0.3.1".
std::string FiguresText(const ServerMetrics& metrics, const std::string& version);

// The status line's tooltip while the API answers: "在线玩家 3/32  FPS 59.8".
std::string StatusTipText(const ServerMetrics& metrics);

// Seconds from `from` to `to`, two local times (0 when `to` is earlier).
int64_t SecondsBetween(const LocalTime& from, const LocalTime& to);

// The main window's line under the status, read without hovering:
// "在线玩家 3/32  ···  服务端 FPS 59.8  ···  已运行 2小时03分". Without
// figures from the API a dash stands in, with how to get them when the API
// is off (`apiEnabled` false). Empty while no server runs (`uptimeSeconds`
// nothing).
std::string GlanceText(const std::optional<ServerMetrics>& metrics,
                       std::optional<int64_t> uptimeSeconds, bool apiEnabled);

// The tray icon's tip: "Korvane  ···  <state>", then players and uptime
// while a server runs (well within the tip's 127 characters).
std::string TrayTipText(const std::string& state, const std::optional<ServerMetrics>& metrics,
                        std::optional<int64_t> uptimeSeconds);

// Why the API cannot be used, and how to turn it on; empty when `result`
// succeeded. `enabled` is RESTAPIEnabled of the settings file.
std::string ApiProblemText(bool enabled, const ApiResult& result);

}  // namespace korvane
