// The lower part of the players window: "全部玩家", every player the roster
// holds (a virtual list, so twenty thousand rows cost what twenty do), its
// filter, ban, unban, note, whitelist and CSV export, and the whitelist's
// switch. A humble view: the feature builds the rows and acts.
#pragma once

#include <windows.h>
// (kept apart so that include sorting leaves the order alone)
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "players/roster_view.h"

namespace korvane {

struct RosterActions {
  std::function<void()> changed;  // the filter text or the 已封禁 box changed
  std::function<void(const RosterRow& row, const std::string& message)> ban;
  std::function<void(const RosterRow& row)> unban;
  std::function<void(const RosterRow& row)> whitelist;
  std::function<void(const RosterRow& row, const std::string& note)> note;
  std::function<void(const std::string& path)> exportCsv;
  std::function<void(bool on)> whitelistSwitch;
  std::function<void(const std::string& text)> say;  // the window's action line
};

class RosterPane {
 public:
  // The design point where the pane's table starts in the window.
  static constexpr int kTop = 486;
  static constexpr int kHeight = 318;

  explicit RosterPane(RosterActions actions) : actions_(std::move(actions)) {}

  void Create(HWND parent);
  // Each returns whether the command or notification was the pane's.
  bool OnCommand(int id, int code);
  bool OnNotify(const NMHDR& header);

  RosterFilter Filter() const;
  // `message`: the text of the window's kick/ban message box.
  void SetMessageSource(std::function<std::string()> message) { message_ = std::move(message); }
  void Show(std::vector<RosterRow> rows, const std::string& totals);
  void ShowWhitelist(bool on, size_t count);

 private:
  const RosterRow* Selected();
  void FillCell(LVITEMW& item);
  void CopySelectedId();
  void Ban();
  void ExportCsv();

  RosterActions actions_;
  std::function<std::string()> message_;
  HWND parent_ = nullptr;
  std::vector<RosterRow> rows_;
  std::wstring cell_;         // the text handed to the list view last
  std::string shownNoteFor_;  // the id whose note the note box shows
};

}  // namespace korvane
