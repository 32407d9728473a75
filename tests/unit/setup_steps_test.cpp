// 开服向导: each step's done or missing from the facts, skips, and when the
// guide opens by itself.
#include <gtest/gtest.h>

#include <string>

#include "setupguide/setup_steps.h"

namespace korvane {
namespace {

// Facts under which SetupSteps calls each step done with nothing skipped. The tests start here and
// spoil one fact, so a new fact that a step needs must be filled in here too.
SetupFacts Ready() {
  SetupFacts f;
  f.serverInstalled = true;
  f.serverName = "好友服";
  f.adminPassword = "adm";
  f.joinPassword = "join";
  f.gamePort = "8211";
  f.lanAddress = "192.168.1.23";
  // The first flag says the check ran, the second that it went well, and the text holds the
  // trouble. So {} reads as not checked yet, while {true, false, "防火墙阻止"} is a failed check whose
  // text the step repeats.
  f.ports = {true, true, ""};
  f.firewall = {true, true, ""};
  f.publicAddress = {true, true, ""};
  f.joinAddressCopied = true;
  return f;
}

TEST(SetupSteps, EachStepSaysWhatIsMissing) {
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas below can convert to it because they capture nothing.
    void (*change)(SetupFacts&);
    SetupStepId step;
    const char* textHolds;
  };
  const Case cases[] = {
      {"not installed", [](SetupFacts& f) { f.serverInstalled = false; }, kStepInstall, "尚未安装"},
      {"blank name", [](SetupFacts& f) { f.serverName = "  "; }, kStepNamePasswords, "服务器名字为空"},
      {"no admin password", [](SetupFacts& f) { f.adminPassword.clear(); }, kStepNamePasswords,
       "管理员密码为空"},
      {"ports not checked", [](SetupFacts& f) { f.ports = {}; }, kStepPortsFirewall, "尚未检查"},
      {"firewall not checked", [](SetupFacts& f) { f.firewall = {}; }, kStepPortsFirewall, "尚未检查"},
      {"port held", [](SetupFacts& f) { f.ports = {true, false, "UDP 8211 被 x.exe 占用"}; },
       kStepPortsFirewall, "被 x.exe 占用"},
      {"firewall blocks", [](SetupFacts& f) { f.firewall = {true, false, "防火墙阻止"}; },
       kStepPortsFirewall, "防火墙阻止"},
      {"address kind not checked", [](SetupFacts& f) { f.publicAddress = {}; }, kStepRouter,
       "尚未检查"},
      {"CGNAT", [](SetupFacts& f) { f.publicAddress = {true, false, "运营商级 NAT"}; }, kStepRouter,
       "运营商级 NAT"},
      {"address not copied", [](SetupFacts& f) { f.joinAddressCopied = false; }, kStepJoinAddress,
       "复制游戏联机地址"},
  };
  const SetupSkips none{};
  // Checked first, so that a missing step in the loop below can be put down to the one changed
  // fact.
  for (const auto& step : SetupSteps(Ready(), none)) {
    EXPECT_EQ(step.state, StepState::kDone) << step.title << ": " << step.text;
  }
  for (const Case& c : cases) {
    SetupFacts f = Ready();
    c.change(f);
    const auto steps = SetupSteps(f, none);
    // The result is indexed by step id, so its order has to follow the SetupStepId values.
    for (int i = 0; i < kStepCount; ++i) {
      const SetupStep& s = steps[static_cast<size_t>(i)];
      if (i == c.step) {
        EXPECT_EQ(s.state, StepState::kMissing) << c.name;
        EXPECT_NE(s.text.find(c.textHolds), std::string::npos) << c.name << ": " << s.text;
        EXPECT_FALSE(s.action.empty()) << c.name;
      } else {
        // One spoiled fact must not spread: with serverInstalled false, kStepInstall is missing
        // and the later steps still read done.
        EXPECT_EQ(s.state, StepState::kDone) << c.name << " changed " << s.title;
      }
    }
  }
}

TEST(SetupSteps, TheRouterStepNamesThePortAndTheLanAddress) {
  SetupFacts f = Ready();
  // Differs from the 8211 in Ready(), so a port fixed in the text would fail.
  f.gamePort = "8300";
  EXPECT_NE(SetupSteps(f, {})[kStepRouter].text.find("UDP 8300 转发到 192.168.1.23"),
            std::string::npos);
  // Without a LAN address the text falls back to general words for this machine's address.
  f.lanAddress.clear();
  EXPECT_NE(SetupSteps(f, {})[kStepRouter].text.find("本机的局域网地址"), std::string::npos);
}

TEST(SetupSteps, ASkippedStepReadsSkippedUnlessItIsDone) {
  SetupFacts f = Ready();
  f.serverInstalled = false;
  SetupSkips skips{};
  // Both steps are skipped but only the install is missing, so the name step shows that done wins
  // over skipped.
  skips[kStepInstall] = true;
  skips[kStepNamePasswords] = true;
  const auto steps = SetupSteps(f, skips);
  EXPECT_EQ(steps[kStepInstall].state, StepState::kSkipped);
  EXPECT_EQ(steps[kStepNamePasswords].state, StepState::kDone);
  EXPECT_STREQ(StepStateText(StepState::kSkipped), "已跳过");
}

TEST(SetupSteps, TheGuideOpensByItselfOnlyOnceInAFolderWithoutAServer) {
  // Both arguments must be false for the guide to open; either one being true keeps it shut.
  EXPECT_TRUE(SetupGuideDueAtStart(false, false));
  EXPECT_FALSE(SetupGuideDueAtStart(true, false));
  EXPECT_FALSE(SetupGuideDueAtStart(false, true));
}

}  // namespace
}  // namespace korvane
