/*
 * Flattens the adapter list from Windows into one entry per IPv4 address. Adapters that are down,
 * loopback or without a gateway are kept too; up and hasGateway record their state.
 */
#include "platform/local_addresses.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

namespace korvane {

std::vector<LocalAddress> ListLocalAddresses() {
  std::vector<LocalAddress> found;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the two calls: a few tries.
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    // After an overflow size holds the byte count the call asked for, and this grows the buffer to
    // it.
    buffer.resize(size);
    result = GetAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                     GAA_FLAG_INCLUDE_GATEWAYS,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return found;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter;
       adapter = adapter->Next) {
    // An adapter holding two addresses yields two entries with the same flags.
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (!address || address->sa_family != AF_INET) continue;
      const auto* in = reinterpret_cast<const sockaddr_in*>(address);
      const unsigned char* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
      LocalAddress local;
      local.ipv4 = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) +
                   "." + std::to_string(b[3]);
      local.up = adapter->OperStatus == IfOperStatusUp;
      // The list carries gateways only because GAA_FLAG_INCLUDE_GATEWAYS was passed; without it
      // this would be false for every adapter.
      local.hasGateway = adapter->FirstGatewayAddress != nullptr;
      found.push_back(local);
    }
  }
  return found;
}

}  // namespace korvane
