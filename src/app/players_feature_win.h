// Who is playing: the players window, the look at the players every 30 s
// while the server runs (joins and leaves go to the activity log, also with
// the window closed) and the status line's tooltip with players and FPS.
// Every API call runs on the ApiWorker; the results come back here on the
// window's thread, which alone writes the log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/api_worker_win.h"
#include "app/context_win.h"
#include "app/players_window_win.h"
#include "players/players.h"
#include "players/roster_keeper.h"

namespace korvane {

class PlayersFeature {
 public:
  // `running`: whether the server runs (the server control's word);
  // `stoppedForFiles`: whether the game's ban list file may be written.
  PlayersFeature(const AppContext& context, const AppServices& services,
                 std::function<bool()> running, std::function<bool()> stoppedForFiles);
  ~PlayersFeature();

  // The status line's hover tip; start-up adds it once the window has painted.
  void AddStatusTip();

  // Opens the players window, or brings the open one forward.
  void OpenWindow();

  // The panel starts the server: whoever is there at the first look joined
  // then. A start or stop ended: when the server is stopped now (a stop, a
  // start that failed), open sessions end.
  void ServerStarting() { startedHere_ = true; }
  void ServerStopped();
  // The server's figures from the last look that had them; nothing when
  // the last look failed or no server runs. Whether RESTAPIEnabled was on.
  const std::optional<ServerMetrics>& LastMetrics() const { return lastMetrics_; }
  bool ApiEnabled() const { return apiEnabled_; }

 private:
  // What one look at the server found.
  struct Snapshot {
    bool enabled = false;
    ApiResult result;  // of the players request (the first that failed)
    std::vector<PlayerInfo> players;
    ServerMetrics metrics;
    bool metricsOk = false;
    std::string version;
    std::vector<PlayerGuild> guilds;  // when the game-data endpoint answers
  };
  class PollTimer;

  void Look();  // the window's refresh and the 30 s poll
  void OnSnapshot(const Snapshot& snapshot);
  void NotRunning();
  struct Removal;  // a kick or a ban
  void Remove(const Removal& removal, const PlayerRow& player, const std::string& message);
  void Unban(const std::string& userId);
  void Broadcast(const std::string& message);
  // Queues a request; `done` runs on the window's thread with its result.
  void Request(const char* what, std::function<ApiResult(ServerApi&)> request,
               std::function<void(const ApiResult&)> done);
  void SetStatusTip(const std::string& text);
  void Say(const std::string& text);  // the window's action line, when open
  PlayersActions Actions();

  // 全部玩家, the roster (players_roster_feature_win.cpp).
  RosterActions RosterPaneActions();
  void ShowRoster();
  void BanFromRoster(const RosterRow& row, const std::string& message);
  void UnbanId(const std::string& userId);  // through the API, or the file when stopped
  void AddToWhitelist(const RosterRow& row);
  void SetNote(const RosterRow& row, const std::string& note);
  void ExportCsv(const std::string& path);
  void SwitchWhitelist(bool on);
  bool WhitelistOn() const;
  void KickForWhitelist(const PlayerInfo& player);

  const AppContext& context_;
  ActivityLog& log_;
  ServerApiAccess& api_;
  std::function<bool()> running_;
  std::function<bool()> stoppedForFiles_;
  JoinLeaveWatch watch_;
  bool startedHere_ = false;  // until the first look after a start by the panel
  RosterKeeper roster_;
  BroadcastPacer pacer_;  // used on the worker only
  bool lookPending_ = false;
  // The missing password has been logged (once until a password is set).
  bool toldNoPassword_ = false;
  std::string statusTip_;
  std::optional<ServerMetrics> lastMetrics_;
  bool apiEnabled_ = false;
  HWND tooltip_ = nullptr;
  std::unique_ptr<PollTimer> pollTimer_;
  std::unique_ptr<PlayersWindow> window_;
  // Last: destroyed first, so no job outlives what it reports to.
  std::unique_ptr<ApiWorker> worker_;
};

}  // namespace korvane
