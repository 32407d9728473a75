// The command line of the elevated second copy of Korvane that changes the
// firewall. It takes one of these and nothing else from its command line:
//   --firewall-add=<game port>[,<query port>]   our rules for these ports
//   --firewall-add=<ports> --firewall-public    the same, public networks too
//   --firewall-remove                           every rule of our name
// A port is 1-65535 in decimal digits, no sign, no blanks, no leading zero.
// The program the rules let in is never taken from the command line: the
// copy derives it from where it is itself.
// A command line holding any argument that starts with "--firewall" is the
// second copy's: when it is not exactly one of the forms above, the copy
// does nothing and ends.
#pragma once

#include <string>
#include <vector>

namespace korvane {

enum class FirewallChange { kNone, kAdd, kRemove };

struct FirewallCommand {
  FirewallChange change = FirewallChange::kNone;  // kNone: refused
  std::vector<int> ports;                         // for kAdd
  bool publicProfile = false;                     // for kAdd: public networks too
};

constexpr char kFirewallSwitchPrefix[] = "--firewall";

// Whether these arguments (the program's name left out) are meant for the
// elevated copy.
bool IsFirewallCopy(const std::vector<std::string>& args);
// The change they ask for; kNone when anything is out of place.
FirewallCommand ParseFirewallArguments(const std::vector<std::string>& args);
// The arguments the panel passes: "--firewall-add=8211,27015" (and
// "--firewall-public" when asked) or "--firewall-remove".
std::vector<std::string> FirewallArguments(FirewallChange change, const std::vector<int>& ports,
                                           bool publicProfile = false);

// Exit codes of the elevated copy.
constexpr int kFirewallCopyDone = 0;
constexpr int kFirewallCopyRefused = 2;    // arguments out of place: nothing done
constexpr int kFirewallCopyFailed = 3;     // the firewall refused or could not be reached

}  // namespace korvane
