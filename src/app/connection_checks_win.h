// 窗口_联机诊断 (帮助 → 联机诊断): one row per cause that keeps friends from
// joining, with 通过 / 注意 / 未通过, a one-line reason and the firewall fix;
// and the port check that every start runs first. The rules live in
// src/netcheck/; this gathers the facts, shows the rows and runs the fix.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api_worker_win.h"
#include "app/context_win.h"
#include "netcheck/connection_checks.h"
#include "platform/clipboard_win.h"
#include "server/server_control.h"
#include "ui/window_win.h"

namespace korvane {

class ConnectionChecksFeature;

class ConnectionChecksWindow : public ui::Window {
 public:
  explicit ConnectionChecksWindow(ConnectionChecksFeature& feature) : feature_(feature) {}
  bool Create(HINSTANCE instance, HWND owner);
  // Shows the rows (and whether our rules can be removed).
  void Show(const std::vector<CheckRow>& rows, bool ourRulesPresent);
  void SetStatus(const std::string& text);
  // Whether the host ticked the public network type for the fix's rules.
  bool PublicProfileTicked() const;

 private:
  void OnCreate() override;
  void OnCommand(int id, int code) override;
  void OnTimer(UINT_PTR timerId) override;

  ConnectionChecksFeature& feature_;
};

class ConnectionChecksFeature {
 public:
  ConnectionChecksFeature(const AppContext& context, const AppServices& services,
                          std::function<bool()> running, std::function<uint32_t()> serverRoot);
  ~ConnectionChecksFeature();

  void OpenWindow();
  // The rows of the last check (empty before the first one), for the
  // first-run guide.
  std::vector<CheckRow> LastRows() const {
    return gathered_ ? BuildCheckRows(facts_) : std::vector<CheckRow>();
  }
  // Before a start: false (after telling the user, or the log when nobody
  // waits) when another program holds the game or the query port.
  bool PortsFreeForStart(StartOrigin origin);

  // The window's buttons and its timer.
  void Recheck();
  void AddFirewallRules();
  void RemoveFirewallRules();
  void CopyReport();
  void OnAnswerTick();

 private:
  // The facts that need no waiting; the address and the API come later.
  void GatherFacts();
  void ShowRows();
  std::function<bool(uint32_t)> OursPredicate(const std::vector<ProcessEntry>& processes);
  // Runs the elevated copy with `arguments`; the failure for the status
  // line, empty when it worked.
  std::string RunElevated(const std::vector<std::string>& arguments);

  const AppContext& context_;
  ActivityLog& log_;
  ServerApiAccess& api_;
  std::function<bool()> running_;
  std::function<uint32_t()> serverRoot_;
  WinClipboard clipboard_;
  std::unique_ptr<ApiWorker> worker_;
  std::unique_ptr<ConnectionChecksWindow> window_;
  CheckFacts facts_;
  bool gathered_ = false;
  std::string fileAdminPassword_;
  std::future<std::string> addressLookup_;
  int apiRound_ = 0;  // which check the API answer belongs to
};

}  // namespace korvane
