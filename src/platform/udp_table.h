// The system's table of UDP ports in use, with the process that holds each.
// The Windows implementation asks the IP helper (GetExtendedUdpTable with
// owner ids, IPv4 and IPv6); tests build the table by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

struct UdpBinding {
  std::string localAddress;  // "0.0.0.0", "127.0.0.1", "::" ...
  uint16_t port = 0;
  uint32_t pid = 0;  // the owning process
};

// Every UDP endpoint of the system, IPv4 and IPv6. False (and `out` left
// empty) when the table could not be read.
bool ListUdpBindings(std::vector<UdpBinding>* out);

}  // namespace korvane
