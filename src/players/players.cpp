/*
 * Turns the server's player list and metrics into what the panel shows: sorted table rows, joined
 * and left players, and finished Chinese text lines. The functions work on their arguments alone,
 * without file or network access, and times come from the caller. State between calls lives in two
 * small classes: JoinLeaveWatch holds the previous list and passes it with the new one to
 * DiffPlayers, and BroadcastPacer holds the time of the last message. The duration texts share
 * UptimeText, and IsLoading decides throughout which players count as present.
 */
#include "players/players.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "server/server_api_access.h"
#include "server/server_api_client.h"

namespace korvane {
namespace {

std::string Fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

// The key a player is told apart by: the userId, which the game keeps for an
// account across sessions; the name only when a (broken) answer has none.
std::string KeyOf(const PlayerInfo& player) {
  return player.userId.empty() ? "name:" + player.name : player.userId;
}

// The loaded players of `from` whose key is not in `other`, in the order of `from`. Loading
// entries are skipped on both sides, so a player who was loading in the older list and has loaded
// in the newer one still counts as new.
std::vector<PlayerInfo> MissingFrom(const std::vector<PlayerInfo>& from,
                                    const std::vector<PlayerInfo>& other) {
  std::set<std::string> keys;
  for (const PlayerInfo& p : other) {
    if (!IsLoading(p)) keys.insert(KeyOf(p));
  }
  std::vector<PlayerInfo> missing;
  for (const PlayerInfo& p : from) {
    // The insert fails both for a key found in `other` and for one already reported, so two
    // entries with the same userId yield one result.
    if (!IsLoading(p) && keys.insert(KeyOf(p)).second) missing.push_back(p);
  }
  return missing;
}

}  // namespace

bool IsLoading(const PlayerInfo& player) {
  return player.playerId.empty() || IsLoadingPlayerId(player.playerId);
}

std::string PlatformOfUser(const std::string& userId) {
  static const struct {
    const char* prefix;
    const char* platform;
  } kPlatforms[] = {
      {"steam", "Steam"}, {"ps5", "PS5"}, {"ps4", "PS4"}, {"gdk", "Xbox"},
      {"xbox", "Xbox"},   {"mac", "Mac"}, {"epic", "Epic"},
  };
  const size_t cut = userId.find('_');
  // "abc" and "_123" both end here: without text before the underscore there is no prefix to show.
  if (cut == std::string::npos || cut == 0) return "未知";
  std::string prefix = userId.substr(0, cut);
  // The lowered copy serves the comparison only. "STEAM_1" gives "Steam", while an unlisted
  // "Foo_1" gives "Foo" with its own capitals.
  std::string lower = prefix;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const auto& known : kPlatforms) {
    if (lower == known.prefix) return known.platform;
  }
  return prefix;
}

std::vector<PlayerRow> PlayerRows(const std::vector<PlayerInfo>& players,
                                  const std::vector<PlayerGuild>& guilds) {
  std::vector<PlayerRow> rows;
  rows.reserve(players.size());
  for (const PlayerInfo& p : players) {
    PlayerRow row;
    row.loading = IsLoading(p);
    row.name = p.name;
    row.account = p.accountName;
    row.userId = p.userId;
    row.platform = PlatformOfUser(p.userId);
    for (const PlayerGuild& g : guilds) {
      // The userId decides when the guild entry has one. The playerId is used only for guild
      // entries without a userId, and not for loading players, whose all-zero ids would match one
      // another. The first match in `guilds` wins.
      const bool same = (!p.userId.empty() && g.userId == p.userId) ||
                        (g.userId.empty() && !row.loading && g.playerId == p.playerId);
      if (same) {
        row.guild = g.guild;
        break;
      }
    }
    if (row.loading) {
      row.level = kLoadingText;
      row.ping = "-";
      row.location = "-";
    } else {
      row.level = std::to_string(p.level);
      row.ping = Fixed(p.ping, 0) + " ms";
      row.location = Fixed(p.locationX, 0) + ", " + Fixed(p.locationY, 0);
    }
    rows.push_back(std::move(row));
  }
  // Names compare byte by byte, not by a language's collation. Rows equal in both name and userId
  // keep the order of the server's answer.
  std::stable_sort(rows.begin(), rows.end(), [](const PlayerRow& a, const PlayerRow& b) {
    return a.name != b.name ? a.name < b.name : a.userId < b.userId;
  });
  return rows;
}

PlayerChanges DiffPlayers(const std::vector<PlayerInfo>& before,
                          const std::vector<PlayerInfo>& now) {
  // The same function with the arguments swapped: joined is what `now` has and `before` lacks,
  // left is the reverse.
  return {MissingFrom(now, before), MissingFrom(before, now)};
}

PlayerChanges JoinLeaveWatch::Seen(const std::vector<PlayerInfo>& players) {
  PlayerChanges changes;
  // An unset last_ and an empty one differ: unset reports nothing, while the empty list from
  // StartedHere() makes every loaded player a join. The comparison must come before last_ is
  // overwritten.
  if (last_) changes = DiffPlayers(*last_, players);
  last_ = players;
  return changes;
}

std::string DescribePlayer(const PlayerInfo& player) {
  std::string name = player.name.empty() ? player.accountName : player.name;
  return name + " (" + player.userId + ")";
}

// Only computes the wait; the caller has to report the message through Sent(). With one sent at
// 5000, a call at 5300 finds it due at 6000 and returns 700.
int64_t BroadcastPacer::WaitBefore(int64_t nowMs) const {
  if (!lastMs_) return 0;
  const int64_t due = *lastMs_ + kGapMs;
  return nowMs >= due ? 0 : due - nowMs;
}

// The largest unit is unpadded and the ones below it have two digits. 93780 s is 86400 + 2 * 3600
// + 3 * 60, hence "1天02小时03分"; anything under a minute reads "0分".
std::string UptimeText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t days = seconds / 86400;
  const int hours = static_cast<int>(seconds % 86400 / 3600);
  const int minutes = static_cast<int>(seconds % 3600 / 60);
  char buf[64];
  if (days > 0) {
    std::snprintf(buf, sizeof buf, "%lld天%02d小时%02d分", static_cast<long long>(days), hours,
                  minutes);
  } else if (hours > 0) {
    std::snprintf(buf, sizeof buf, "%d小时%02d分", hours, minutes);
  } else {
    std::snprintf(buf, sizeof buf, "%d分", minutes);
  }
  return buf;
}

std::string FiguresText(const ServerMetrics& m, const std::string& version) {
  return "在线 " + std::to_string(m.currentPlayers) + "/" + std::to_string(m.maxPlayers) +
         "  |  FPS " + Fixed(m.serverFps, 1) + " (" + Fixed(m.serverFrameTimeMs, 1) + " ms)" +
         "  |  已运行 " + UptimeText(m.uptimeSeconds) + "  |  游戏第 " + std::to_string(m.days) +
         " 天  |  版本 " + (version.empty() ? "?" : version);
}

std::string StatusTipText(const ServerMetrics& m) {
  return "在线玩家 " + std::to_string(m.currentPlayers) + "/" + std::to_string(m.maxPlayers) +
         "  FPS " + Fixed(m.serverFps, 1);
}

int64_t SecondsBetween(const LocalTime& from, const LocalTime& to) {
  // Day numbers make the difference hold across midnight and month ends: 23:59:50 to 00:00:10 on
  // the next day is 20.
  auto seconds = [](const LocalTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
           t.second;
  };
  const int64_t between = seconds(to) - seconds(from);
  return between > 0 ? between : 0;
}

std::string GlanceText(const std::optional<ServerMetrics>& metrics,
                       std::optional<int64_t> uptimeSeconds, bool apiEnabled) {
  // The uptime tells whether a server runs; missing metrics only mean that the API gave no
  // figures, and the uptime is still shown.
  if (!uptimeSeconds) return {};
  const std::string uptime = "已运行 " + UptimeText(*uptimeSeconds);
  if (!metrics) {
    return "在线玩家 —  ···  服务端 FPS —  ···  " + uptime +
           (apiEnabled ? "" : "  (开启 REST API 后显示玩家和 FPS)");
  }
  return "在线玩家 " + std::to_string(metrics->currentPlayers) + "/" +
         std::to_string(metrics->maxPlayers) + "  ···  服务端 FPS " + Fixed(metrics->serverFps, 1) +
         "  ···  " + uptime;
}

std::string TrayTipText(const std::string& state, const std::optional<ServerMetrics>& metrics,
                        std::optional<int64_t> uptimeSeconds) {
  std::string tip = "Korvane  ···  " + state;
  if (uptimeSeconds) {
    tip += "  ···  在线玩家 " + (metrics ? std::to_string(metrics->currentPlayers) + "/" +
                                            std::to_string(metrics->maxPlayers)
                                      : std::string("—")) +
           "  ···  已运行 " + UptimeText(*uptimeSeconds);
  }
  return tip;
}

std::string ApiProblemText(bool enabled, const ApiResult& result) {
  const std::string howTo =
      "在「配置开服设置」中把 RESTAPIEnabled 设为 True（并设置 AdminPassword），重启服务端后生效。";
  // Tested before the result, so a disabled API gives this hint whatever `result` holds, even kOk.
  if (!enabled) return "服务端的 REST API 未开启，无法查看玩家：" + howTo;
  switch (result.code) {
    case ErrorCode::kOk: return "";
    case ErrorCode::kUnauthorized:
      return "服务端拒绝了管理员密码：请让「配置开服设置」中的 AdminPassword "
             "与主窗口的管理员密码一致，重启服务端后生效。";
    case ErrorCode::kUnreachable:
      return "REST API 没有应答（服务端未运行或仍在启动）。若一直如此：" + howTo;
    case ErrorCode::kTimeout: return "REST API 应答超时（服务端繁忙），稍后自动重试。";
    default: break;
  }
  return "REST API 出错：" + DescribeApiFailure(result) + "，稍后自动重试。";
}

}  // namespace korvane
