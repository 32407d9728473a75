/*
 * Turns the facts into the five steps: one function per step picks its state and text, and
 * SetupSteps then lays the host's skips over the result. Nothing is stored between calls, so a
 * step falls back from done to missing as soon as its fact does. The step functions return only
 * done or missing; skipped is set in SetupSteps alone.
 */
#include "setupguide/setup_steps.h"

#include "common/text.h"

namespace korvane {

const char* StepStateText(StepState state) {
  switch (state) {
    case StepState::kDone: return "已完成";
    case StepState::kMissing: return "未完成";
    case StepState::kSkipped: return "已跳过";
  }
  return "";
}

namespace {

bool Blank(const std::string& text) { return TrimWhiteSpace(text).empty(); }

// A step that is done or not by one fact, with a text for either.
SetupStep DoneWhen(const char* title, const char* action, bool done, const char* doneText,
                   const char* missingText) {
  return SetupStep{title, done ? StepState::kDone : StepState::kMissing,
                   done ? doneText : missingText, action};
}

SetupStep Install(const SetupFacts& f) {
  return DoneWhen("1. 安装服务端", "安装服务端", f.serverInstalled, "游戏服务端已安装。",
                  "服务端尚未安装：点 “安装服务端”，通过 SteamCMD 下载安装 (约 10 GB)。");
}

SetupStep NamePasswords(const SetupFacts& f) {
  SetupStep s{"2. 服务器名字和密码", StepState::kMissing, "", "在主界面填写"};
  std::string missing;
  if (Blank(f.serverName)) missing += "服务器名字为空；";
  // The password is tested untrimmed, unlike the name: a name of spaces counts as missing, a
  // password of spaces as set.
  if (f.adminPassword.empty()) {
    missing += "管理员密码为空 (安全停止、在线玩家等功能需要它)；";
  }
  // The join password is optional; it changes the text but never the state.
  const std::string join =
      f.joinPassword.empty() ? "未设进服密码：知道地址的人都能加入。" : "已设进服密码。";
  if (missing.empty()) {
    s.state = StepState::kDone;
    s.text = "服务器名字: " + TrimWhiteSpace(f.serverName) + "，管理员密码已设置；" + join;
  } else {
    s.text = missing + "请在主界面的 “服务器启动参数” 中填写。" + join;
  }
  return s;
}

SetupStep PortsFirewall(const SetupFacts& f) {
  SetupStep s{"3. 端口和防火墙", StepState::kMissing, "", "联机诊断"};
  // Both checks must have run. If one has failed and the other is still unknown, the step reads as
  // not checked and the failure's reason is not shown.
  if (!f.ports.known || !f.firewall.known) {
    s.text = "尚未检查：点 “联机诊断”，查看 UDP 端口是否空闲、防火墙是否放行 (可在其中添加防火墙规则)。";
    return s;
  }
  if (f.ports.passed && f.firewall.passed) {
    s.state = StepState::kDone;
    s.text = "端口空闲，防火墙允许 UDP " + f.gamePort + " 入站。";
    return s;
  }
  if (!f.ports.passed) s.text += f.ports.reason + "；";
  if (!f.firewall.passed) s.text += f.firewall.reason + "；";
  s.text += "请在 “联机诊断” 中处理后再检查。";
  return s;
}

SetupStep Router(const SetupFacts& f) {
  SetupStep s{"4. 路由器端口转发", StepState::kMissing, "", "联机诊断"};
  const std::string target = f.lanAddress.empty() ? std::string("本机的局域网地址") : f.lanAddress;
  const std::string forward = "在路由器上把 UDP " + f.gamePort + " 转发到 " + target + "。";
  if (!f.publicAddress.known) {
    s.text = forward + "公网地址的类型尚未检查：点 “联机诊断” (公网地址一行)。";
  } else if (f.publicAddress.passed) {
    s.state = StepState::kDone;
    s.text = forward + "本机的公网地址可以从外网直接连入。";
  } else {
    s.text = forward + f.publicAddress.reason;
  }
  return s;
}

SetupStep JoinAddress(const SetupFacts& f) {
  return DoneWhen("5. 联机地址", "复制游戏联机地址", f.joinAddressCopied,
                  "联机地址已复制到剪贴板，发给好友即可。",
                  "点 “复制游戏联机地址”，把地址发给好友 (好友在游戏中 “加入多人游戏” 里输入)。");
}

}  // namespace

std::array<SetupStep, kStepCount> SetupSteps(const SetupFacts& facts, const SetupSkips& skipped) {
  // The order must follow SetupStepId, since the window and `skipped` use the same index.
  std::array<SetupStep, kStepCount> steps = {Install(facts), NamePasswords(facts),
                                             PortsFirewall(facts), Router(facts),
                                             JoinAddress(facts)};
  for (int i = 0; i < kStepCount; ++i) {
    // Done wins over a skip. Only the state changes, so a skipped step keeps its text and button
    // and can still be carried out.
    if (skipped[static_cast<size_t>(i)] && steps[static_cast<size_t>(i)].state != StepState::kDone) {
      steps[static_cast<size_t>(i)].state = StepState::kSkipped;
    }
  }
  return steps;
}

bool SetupGuideDueAtStart(bool shownBefore, bool serverInstalled) {
  return !shownBefore && !serverInstalled;
}

}  // namespace korvane
