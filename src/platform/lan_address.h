// This PC's address on its local network: where a router forwards the
// game's port, and what friends at home join.
#pragma once

#include <string>

namespace korvane {

// The IPv4 address of the adapter that is up and has a default gateway (the
// one the router sees), else of any adapter that is up and not a loopback;
// empty when none is found.
std::string LanIPv4Address();

}  // namespace korvane
