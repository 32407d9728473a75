/*
 * Writes and reads the firewall switches passed to the elevated copy. FirewallArguments builds
 * them on the panel's side; in the copy, IsFirewallCopy recognises them by prefix and
 * ParseFirewallArguments turns them back into a command, refusing the whole line at the first
 * thing out of place.
 */
#include "netcheck/firewall_args.h"

namespace korvane {

namespace {

constexpr char kAddSwitch[] = "--firewall-add=";
constexpr char kRemoveSwitch[] = "--firewall-remove";
constexpr char kPublicSwitch[] = "--firewall-public";

// 1-65535 in decimal digits without a leading zero; 0 otherwise.
int StrictPort(const std::string& text) {
  // Five digits at most keep value below 100000, so it cannot overflow; 65536 gets through the
  // loop and fails the last test.
  if (text.empty() || text.size() > 5 || text[0] == '0') return 0;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value <= 65535 ? value : 0;
}

}  // namespace

bool IsFirewallCopy(const std::vector<std::string>& args) {
  const std::string prefix = kFirewallSwitchPrefix;
  for (const std::string& arg : args) {
    if (arg.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

FirewallCommand ParseFirewallArguments(const std::vector<std::string>& args) {
  // Its change stays kNone, so a refusal never carries ports read before the fault.
  FirewallCommand refused;
  // The public switch only ever follows the add, exactly as written.
  const bool publicProfile = args.size() == 2 && args[1] == kPublicSwitch;
  if (args.size() != 1 && !publicProfile) return refused;
  const std::string& arg = args[0];
  if (arg == kRemoveSwitch) return publicProfile ? refused : FirewallCommand{FirewallChange::kRemove, {}};
  const std::string add = kAddSwitch;
  if (arg.compare(0, add.size(), add) != 0) return refused;
  const std::string list = arg.substr(add.size());
  FirewallCommand command{FirewallChange::kAdd, {}, publicProfile};
  size_t start = 0;
  // "8211,27015" gives 8211, then start moves to 5 and the rest gives 27015. An empty part, as
  // after the comma in "8211,", reads as port 0 and refuses the line.
  for (;;) {
    const size_t comma = list.find(',', start);
    const int port = StrictPort(list.substr(start, comma == std::string::npos ? std::string::npos
                                                                              : comma - start));
    if (port == 0) return refused;
    command.ports.push_back(port);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (command.ports.size() > 2) return refused;
  return command;
}

std::vector<std::string> FirewallArguments(FirewallChange change, const std::vector<int>& ports,
                                           bool publicProfile) {
  // A removal ignores the ports and the profile. Ports are not checked here: an empty list gives a
  // bare add switch, which the parser refuses.
  if (change == FirewallChange::kRemove) return {kRemoveSwitch};
  std::string arg = kAddSwitch;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (i) arg += ",";
    arg += std::to_string(ports[i]);
  }
  if (publicProfile) return {arg, kPublicSwitch};
  return {arg};
}

}  // namespace korvane
