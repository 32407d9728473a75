// The IPv4 addresses of this machine's network adapters.
#pragma once

#include <string>
#include <vector>

namespace korvane {

struct LocalAddress {
  std::string ipv4;
  bool up = true;
  bool hasGateway = false;  // the adapter leads to a router
};

// Every unicast IPv4 address of every adapter; empty when none can be read.
std::vector<LocalAddress> ListLocalAddresses();

}  // namespace korvane
