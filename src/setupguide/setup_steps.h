// 开服向导: the first-run guide from an empty folder to friends joining. Each
// step says whether it is done or what is missing, from facts the panel
// gathers (the window is only their view); a step the host skips says so.
#pragma once

#include <array>
#include <string>

namespace korvane {

enum SetupStepId {
  kStepInstall,
  kStepNamePasswords,
  kStepPortsFirewall,
  kStepRouter,
  kStepJoinAddress,
  kStepCount
};

enum class StepState { kDone, kMissing, kSkipped };

// "已完成", "未完成", "已跳过"
const char* StepStateText(StepState state);

// One connection check as the guide reads it: not run yet, passed, or not
// passed with its reason.
struct CheckOutcome {
  bool known = false;
  bool passed = false;
  std::string reason;
};

// What the steps are judged from.
struct SetupFacts {
  bool serverInstalled = false;
  std::string serverName, adminPassword, joinPassword;
  std::string gamePort;      // as typed in the main window
  std::string lanAddress;    // this PC's LAN IPv4, empty when not known
  CheckOutcome ports;        // both UDP ports free (or ours) and different
  CheckOutcome firewall;     // the firewall lets the ports in
  CheckOutcome publicAddress;  // the address kind: public, not CGNAT or private
  bool joinAddressCopied = false;  // 复制游戏联机地址 was used from the guide
};

struct SetupStep {
  std::string title;   // "1. 安装服务端"
  StepState state = StepState::kMissing;
  std::string text;    // what is done, or what is missing and how to mend it
  std::string action;  // the caption of the button that runs the feature
};

using SetupSkips = std::array<bool, kStepCount>;

// The five steps, in order; a skipped step that is not done reads skipped.
std::array<SetupStep, kStepCount> SetupSteps(const SetupFacts& facts, const SetupSkips& skipped);

// Whether the guide opens by itself at this start: never shown before, and
// no server installed yet (a folder a host starts from).
bool SetupGuideDueAtStart(bool shownBefore, bool serverInstalled);

}  // namespace korvane
