// 窗口_在线玩家: the players of the running server, their kick, ban and
// unban, a broadcast box and the server's figures. A humble view: every
// action goes to PlayersActions, and the feature fills the window with what
// the API answered (on a worker thread, so the window never waits for it).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/players_roster_pane_win.h"
#include "common/control_ids.h"
#include "players/players.h"
#include "ui/window_win.h"

namespace korvane {

struct PlayersActions {
  std::function<void()> refresh;  // every 5 s while open, and at opening
  std::function<void(const PlayerRow& player, const std::string& message)> kick;
  std::function<void(const PlayerRow& player, const std::string& message)> ban;
  std::function<void(const std::string& userId)> unban;
  std::function<void(const std::string& message)> broadcast;
  RosterActions roster;  // the lower part, 全部玩家 and the whitelist
};

class PlayersWindow : public ui::Window {
 public:
  static constexpr int kRefreshMs = 5000;

  explicit PlayersWindow(PlayersActions actions)
      : actions_(std::move(actions)), roster_(actions_.roster) {}

  // Creates and shows the window, owned by `owner`.
  bool Create(HINSTANCE instance, HWND owner);

  // The problem line: empty hides it and shows the list as usual.
  void ShowProblem(const std::string& text);
  void ShowFigures(const std::string& text);
  void ShowPlayers(std::vector<PlayerRow> rows);
  void ShowActionResult(const std::string& text);
  // 全部玩家: the rows for the pane's filter, and the whitelist's state.
  RosterFilter RosterFilterNow() const { return roster_.Filter(); }
  void ShowRoster(std::vector<RosterRow> rows, const std::string& totals) {
    roster_.Show(std::move(rows), totals);
  }
  void ShowWhitelist(bool on, size_t count) { roster_.ShowWhitelist(on, count); }

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  void OnNotify(const NMHDR& header) override { roster_.OnNotify(header); }
  void OnTimer(UINT_PTR timerId) override;
  void OnDestroy() override;
  // The selected row, or nullptr (with a word on the action line).
  const PlayerRow* Selected();
  void KickSelected();
  void BanSelected();
  void Unban();
  void Broadcast();
  std::string BoxText(int id) const;

  PlayersActions actions_;
  std::vector<PlayerRow> rows_;
  RosterPane roster_;
};

}  // namespace korvane
