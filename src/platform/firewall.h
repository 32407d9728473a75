// Windows Firewall behind a small interface: read the state and the rules,
// add a rule, remove the rules of a name. The Windows implementation talks
// to the firewall's COM interface (INetFwPolicy2); tests bring a fake.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"

namespace korvane {

// The firewall's numbers, as its COM interface uses them.
constexpr int kFwProtocolTcp = 6;
constexpr int kFwProtocolUdp = 17;
constexpr int kFwProtocolAny = 256;
constexpr int kFwProfileDomain = 1;
constexpr int kFwProfilePrivate = 2;
constexpr int kFwProfilePublic = 4;
constexpr int kFwProfileAll = 0x7FFFFFFF;

struct FirewallRule {
  std::string name;
  bool enabled = true;
  bool inbound = true;
  bool allow = true;         // false: a block rule
  int protocol = kFwProtocolAny;
  std::string localPorts;    // "8211", "8000-8300,27015", "*" or empty (any)
  std::string application;   // full path of the program; empty: any program
  std::string remoteAddresses = "*";  // "*" or empty: any address
  int profiles = kFwProfileAll;
};

struct FirewallState {
  int activeProfiles = 0;            // the profiles of the connected networks
  bool enabledOnActive = true;       // the firewall is on for one of them
  std::vector<FirewallRule> rules;
};

class Firewall {
 public:
  virtual ~Firewall() = default;
  // The state and every rule; a failure says why (no firewall, no rights).
  virtual Status Read(FirewallState* state) = 0;
  virtual Status Add(const FirewallRule& rule) = 0;
  // Removes every rule of exactly this name (several may share it).
  virtual Status Remove(const std::string& name) = 0;
};

}  // namespace korvane
