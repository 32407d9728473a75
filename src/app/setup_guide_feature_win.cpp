#include "app/setup_guide_feature_win.h"

#include <cstdlib>

#include "address/join_address.h"
#include "common/control_ids.h"
#include "common/settings.h"
#include "common/tool_settings.h"
#include "platform/local_addresses.h"
#include "update/server_update.h"

namespace korvane {
namespace {

// The connection checks' rows `first`..`last` as one outcome: known once
// none waits for an answer, passed when none failed (`strict`: all passed).
CheckOutcome OutcomeOf(const std::vector<CheckRow>& rows, int first, int last, bool strict) {
  CheckOutcome outcome;
  if (rows.size() <= static_cast<size_t>(last)) return outcome;
  outcome.known = true;
  outcome.passed = true;
  for (int i = first; i <= last; ++i) {
    const CheckRow& row = rows[static_cast<size_t>(i)];
    if (row.verdict == Verdict::kPending) return CheckOutcome{};
    const bool ok = row.verdict == Verdict::kPass || (!strict && row.verdict == Verdict::kNotice);
    if (ok) continue;
    outcome.passed = false;
    if (!outcome.reason.empty()) outcome.reason += "；";
    outcome.reason += row.name + ": " + row.reason;
  }
  return outcome;
}

}  // namespace

SetupFacts SetupGuideFeature::GatherFacts() const {
  const MainView& view = context_.view;
  SetupFacts facts;
  facts.serverInstalled = ServerInstalled(context_.paths.serverDir);
  facts.serverName = view.Text(ids::kServerNameBox);
  facts.adminPassword = view.Text(ids::kAdminPasswordBox);
  facts.joinPassword = view.Text(ids::kJoinPasswordBox);
  facts.gamePort = view.Text(ids::kGamePortBox);
  facts.lanAddress = PickLanAddress(ListLocalAddresses());
  const std::vector<CheckRow> rows = checks_ ? checks_() : std::vector<CheckRow>();
  facts.ports = OutcomeOf(rows, kCheckGamePort, kCheckPortsDiffer, false);
  facts.firewall = OutcomeOf(rows, kCheckFirewall, kCheckFirewall, false);
  facts.publicAddress = OutcomeOf(rows, kCheckPublicAddress, kCheckPublicAddress, true);
  facts.joinAddressCopied = addressCopied_;
  return facts;
}

void SetupGuideFeature::Refresh() {
  if (window_ && window_->IsOpen()) window_->Show(SetupSteps(GatherFacts(), skips_));
}

void SetupGuideFeature::OpenWindow() {
  if (window_ && window_->IsOpen()) {
    window_->BringToFront();
    return Refresh();
  }
  SetupGuideWindow::Events events;
  events.action = [this](int step) { OnAction(step); };
  events.skip = [this](int step, bool skip) {
    skips_[static_cast<size_t>(step)] = skip;
    Refresh();
  };
  events.recheck = [this] { Refresh(); };
  window_ = std::make_unique<SetupGuideWindow>(std::move(events));
  if (!window_->Create(context_.instance, context_.mainWindow)) return;
  Refresh();
}

void SetupGuideFeature::OpenAtFirstStart() {
  // The end-to-end tests start the panel in empty folders all the time:
  // KORVANE_FIRST_START_GUIDE=0 keeps the guide from opening by itself.
  const char* hook = std::getenv("KORVANE_FIRST_START_GUIDE");
  if (hook && std::string(hook) == "0") return;
  const IniDocument ini = IniDocument::Load(ToolSettingsPath(context_.paths));
  const bool shownBefore = !ReadText(ini, settings::kSetupGuideShown, "").empty();
  if (!SetupGuideDueAtStart(shownBefore, ServerInstalled(context_.paths.serverDir))) return;
  // Written now (a missing key is written with the given value): the guide
  // opens by itself once, and from 帮助 afterwards.
  (void)ReadToolSetting(context_.paths, settings::kSetupGuideShown, "1");
  OpenWindow();
}

void SetupGuideFeature::OnAction(int step) {
  switch (step) {
    case kStepInstall: run_(Command::kUpdateServer); break;
    case kStepNamePasswords: {
      // The boxes are the main window's: it comes forward with the name box
      // focused and its text selected.
      HWND box = GetDlgItem(context_.mainWindow, ids::kServerNameBox);
      SetForegroundWindow(context_.mainWindow);
      SetFocus(box);
      SendMessageW(box, EM_SETSEL, 0, -1);
      break;
    }
    case kStepPortsFirewall:
    case kStepRouter: run_(Command::kOpenConnectionChecks); break;
    case kStepJoinAddress:
      run_(Command::kCopyJoinAddress);
      addressCopied_ = true;
      break;
  }
  Refresh();
}

}  // namespace korvane
