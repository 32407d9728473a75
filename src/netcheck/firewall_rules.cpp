/*
 * Judges a snapshot of the Windows Firewall and edits the panel's own rules in it. RuleCovers
 * decides whether one rule applies to a port and program; FirewallRow and ApiExposureRow run it
 * over the rules of a FirewallState and word the outcome as a CheckRow. AddKorvaneRules and
 * RemoveKorvaneRules write through the Firewall interface and know their rules by name alone, so
 * KorvaneRuleName and IsKorvaneRuleName must stay in step.
 */
#include "netcheck/firewall_rules.h"

#include <cstdlib>

#include "common/app_paths.h"
#include "common/text.h"
#include "worldsettings/world_settings_file.h"

namespace korvane {

namespace {
// The trailing space is part of the match. Changing this text would leave rules added under the
// old prefix unrecognised and so never removed.
constexpr char kRulePrefix[] = "Korvane Palworld UDP ";

// A decimal number 0-65535 of 1-5 digits, without a sign; -1 otherwise.
int PortNumber(const std::string& text, bool allowLeadingZero) {
  // Five digits keep the value at 99999 or less, so the int cannot overflow before the range test
  // at the end.
  if (text.empty() || text.size() > 5) return -1;
  if (!allowLeadingZero && text.size() > 1 && text[0] == '0') return -1;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 65535 ? value : -1;
}

}  // namespace

std::string KorvaneRuleName(int port) { return kRulePrefix + std::to_string(port); }

bool IsKorvaneRuleName(const std::string& name) {
  const std::string prefix = kRulePrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  // KorvaneRuleName writes no leading zeros, so a name ending in "08211" is someone else's. Port 0
  // and the -1 for a non-number both fail the test below.
  const int port = PortNumber(name.substr(prefix.size()), false);
  return port >= 1;
}

std::string FirewallServerProgram(const std::string& runDir) {
  return JoinPath(MakeAppPaths(runDir).serverDir,
                  std::string("Pal\\Binaries\\Win64\\") + kServerImageNames[0]);
}

FirewallRule KorvaneRule(int port, const std::string& program, bool publicProfile) {
  FirewallRule rule;
  rule.name = KorvaneRuleName(port);
  rule.enabled = true;
  rule.inbound = true;
  rule.allow = true;
  rule.protocol = kFwProtocolUdp;
  rule.localPorts = std::to_string(port);
  rule.application = program;
  rule.remoteAddresses = "*";
  // The flags are bits: domain and private give 1 | 2 = 3, and the public type makes it 7.
  rule.profiles = kFwProfileDomain | kFwProfilePrivate | (publicProfile ? kFwProfilePublic : 0);
  return rule;
}

bool PortListCovers(const std::string& ports, int port) {
  const std::string all = TrimWhiteSpace(ports);
  if (all.empty() || all == "*") return true;
  size_t start = 0;
  // For "8000-8300,27015" the first item ends at the comma at 9 and the second runs from 10 to the
  // size, 15; start then becomes 16 and ends the loop. An empty item, as after a trailing comma,
  // matches no port.
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    const std::string item = TrimWhiteSpace(all.substr(start, comma - start));
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
      if (PortNumber(item, true) == port) return true;
    } else {
      const int low = PortNumber(TrimWhiteSpace(item.substr(0, dash)), true);
      const int high = PortNumber(TrimWhiteSpace(item.substr(dash + 1)), true);
      // Both ends must be numbers: an unreadable low end is -1 and would otherwise take in every
      // port up to the high end.
      if (low >= 0 && high >= 0 && low <= port && port <= high) return true;
    }
    start = comma + 1;
  }
  return false;
}

bool RuleCovers(const FirewallRule& rule, int activeProfiles, int protocol, int port,
                const std::string& exePath) {
  if (!rule.enabled || !rule.inbound) return false;
  // One shared bit is enough: a rule for domain and private (3) applies when private and public
  // are active (6), but not when only public is (4).
  if ((rule.profiles & activeProfiles) == 0) return false;
  if (rule.protocol != kFwProtocolAny && rule.protocol != protocol) return false;
  // A rule of any protocol has no port list; one of TCP or UDP must name it.
  if (rule.protocol != kFwProtocolAny && !PortListCovers(rule.localPorts, port)) return false;
  const std::string app = TrimWhiteSpace(rule.application);
  return app.empty() || app == "*" || EqualsIgnoringAsciiCase(app, exePath);
}

namespace {

std::string Names(const std::vector<const FirewallRule*>& rules) {
  std::string text;
  for (const FirewallRule* r : rules) {
    // The brackets are part of the search, so a name that is merely a piece of a longer one
    // already listed is still added.
    if (text.find("「" + r->name + "」") != std::string::npos) continue;
    if (!text.empty()) text += ", ";
    text += "「" + r->name + "」";
  }
  return text;
}

CheckRow Row(CheckIndex index, Verdict verdict, std::string reason,
             CheckFix fix = CheckFix::kNone) {
  return {kCheckNames[index], verdict, std::move(reason), fix};
}

}  // namespace

CheckRow FirewallRow(const FirewallState& state, const std::string& readError, int gamePort,
                     int queryPort, const std::string& serverExe) {
  if (!readError.empty()) {
    return Row(kCheckFirewall, Verdict::kNotice, "无法读取 Windows 防火墙: " + readError);
  }
  if (!state.enabledOnActive) {
    return Row(kCheckFirewall, Verdict::kPass, "当前网络上 Windows 防火墙已关闭, 不会挡住连接");
  }
  std::string missing;
  std::string blocked;
  std::vector<const FirewallRule*> allowing;
  for (int port : {gamePort, queryPort}) {
    if (port <= 0) continue;
    std::vector<const FirewallRule*> allows;
    std::vector<const FirewallRule*> blocks;
    for (const FirewallRule& rule : state.rules) {
      if (!RuleCovers(rule, state.activeProfiles, kFwProtocolUdp, port, serverExe)) continue;
      (rule.allow ? allows : blocks).push_back(&rule);
    }
    const std::string udp = "UDP " + std::to_string(port);
    // A block settles the port whatever allow rules were found, so those are not collected for the
    // message.
    if (!blocks.empty()) {
      blocked += (blocked.empty() ? "" : "; ") + Names(blocks) + " 阻止了 " + udp;
    } else if (allows.empty()) {
      missing += (missing.empty() ? "UDP " : ", ") + std::to_string(port);
    } else {
      // A rule covering both ports lands here twice; Names lists it once.
      allowing.insert(allowing.end(), allows.begin(), allows.end());
    }
  }
  // A block on one port is reported alone, even if the other port has no allow rule; that gap
  // shows at the next check after the block is gone.
  if (!blocked.empty()) {
    // A block rule wins over every allow rule: adding ours would not help.
    return Row(kCheckFirewall, Verdict::kFail,
               "入站规则 " + blocked + ": 请在「高级安全 Windows Defender 防火墙」中停用该规则");
  }
  if (!missing.empty()) {
    // Our rules leave the public network type out unless the host ticks it.
    const bool publicOnly = (state.activeProfiles & kFwProfilePublic) != 0 &&
                            (state.activeProfiles & (kFwProfileDomain | kFwProfilePrivate)) == 0;
    return Row(kCheckFirewall, Verdict::kFail,
               "没有入站规则允许 " + missing + ": 朋友的连接会被防火墙挡住" +
                   (publicOnly ? std::string("; 当前网络为公用网络: 可勾选 “") +
                                     kPublicProfileChoice + "” 再添加, 或在 Windows 设置中改为专用网络"
                               : std::string()),
               CheckFix::kAddFirewallRules);
  }
  return Row(kCheckFirewall, Verdict::kPass, "入站规则 " + Names(allowing) + " 允许游戏的端口");
}

CheckRow ApiExposureRow(const FirewallState& state, const std::string& readError, int apiPort,
                        int rconPort, const std::string& serverExe) {
  if (!readError.empty()) {
    return Row(kCheckApiExposure, Verdict::kNotice, "无法读取 Windows 防火墙: " + readError);
  }
  const std::string ports = "TCP " + std::to_string(apiPort) + " (REST API) 与 TCP " +
                            std::to_string(rconPort) + " (RCON)";
  // The same state passes in FirewallRow, where an open port is wanted; here it means that nothing
  // filters the two TCP ports.
  if (!state.enabledOnActive) {
    return Row(kCheckApiExposure, Verdict::kNotice,
               "防火墙已关闭: " + ports + " 对所有地址开放, 这两个端口不应开放到互联网");
  }
  std::string open;
  for (const auto& [port, what] : {std::pair<int, const char*>{apiPort, "REST API"},
                                   std::pair<int, const char*>{rconPort, "RCON"}}) {
    std::vector<const FirewallRule*> opening;
    for (const FirewallRule& rule : state.rules) {
      const std::string remote = TrimWhiteSpace(rule.remoteAddresses);
      // A rule limited to certain remote addresses is not counted as exposure; an empty list means
      // any address, just like "*".
      if (rule.allow && (remote.empty() || remote == "*") &&
          RuleCovers(rule, state.activeProfiles, kFwProtocolTcp, port, serverExe)) {
        opening.push_back(&rule);
      }
    }
    if (opening.empty()) continue;
    if (!open.empty()) open += "; ";
    open += Names(opening) + " 向任何地址开放了 TCP " + std::to_string(port) + " (" + what + ")";
  }
  if (!open.empty()) {
    return Row(kCheckApiExposure, Verdict::kNotice,
               "入站规则 " + open + ": 这些端口不应开放到互联网, 请把规则限制为本机或删除");
  }
  return Row(kCheckApiExposure, Verdict::kPass, ports + " 没有对外开放");
}

Status AddKorvaneRules(Firewall& firewall, const std::vector<int>& ports,
                       const std::string& program, bool publicProfile) {
  // An empty program in a rule means any program, so it is refused before anything is changed.
  if (TrimWhiteSpace(program).empty()) return Failed(ErrorCode::kBadAnswer, "服务端程序路径为空");
  // The firewall lets several rules share a name, so adding without removing would pile up
  // duplicates and keep rules for an earlier port or path in force.
  if (Status removed = RemoveKorvaneRules(firewall); !removed) return removed;
  std::vector<int> added;
  for (int port : ports) {
    if (port < 1 || port > 65535) return Failed(ErrorCode::kBadAnswer, "端口无效");
    bool again = false;
    // Equal game and query ports, such as {8211, 8211}, yield a single rule.
    for (int a : added) again = again || a == port;
    if (again) continue;
    if (Status status = firewall.Add(KorvaneRule(port, program, publicProfile)); !status) {
      return status;
    }
    added.push_back(port);
  }
  return {};
}

Status RemoveKorvaneRules(Firewall& firewall) {
  FirewallState state;
  if (Status status = firewall.Read(&state); !status) return status;
  std::vector<std::string> names;
  for (const FirewallRule& rule : state.rules) {
    if (!IsKorvaneRuleName(rule.name)) continue;
    bool listed = false;
    // Remove takes every rule of a name at once, so each name is listed once; a second call would
    // find nothing left to remove.
    for (const std::string& n : names) listed = listed || n == rule.name;
    if (!listed) names.push_back(rule.name);
  }
  for (const std::string& name : names) {
    if (Status status = firewall.Remove(name); !status) return status;
  }
  return {};
}

int RconPortFromWorldSettings(const std::string& settingsText) {
  constexpr int kDefaultRconPort = 25575;
  std::vector<OptionElement> elements;
  if (!ReadOptionSettings(settingsText, &elements)) return kDefaultRconPort;
  int port = kDefaultRconPort;
  for (const OptionElement& e : elements) {
    if (!EqualsIgnoringAsciiCase(TrimWhiteSpace(e.key), "RCONPort")) continue;
    const int value = PortNumber(TrimWhiteSpace(e.value), true);
    // The loop runs on, so the last RCONPort entry decides. A value such as "0", "70000" or plain
    // text puts the port back to the default, even after an earlier valid entry.
    port = value >= 1 ? value : kDefaultRconPort;
  }
  return port;
}

}  // namespace korvane
