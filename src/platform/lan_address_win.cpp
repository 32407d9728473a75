/*
 * Asks Windows for the IPv4 adapter list and, in a single pass, notes the first usable address on
 * an adapter with a gateway and the first usable one at all; the former wins wherever it stands in
 * the list.
 */
#include "platform/lan_address.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// (kept apart so that include sorting leaves the order alone)
#include <windows.h>
#include <iphlpapi.h>

#include <vector>

namespace korvane {

std::string LanIPv4Address() {
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    // On overflow the call has written the needed byte count to size, so the next try allocates
    // enough unless the list has grown again.
    buffer.resize(size);
    result = GetAdaptersAddresses(
        AF_INET, GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                     GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (result != NO_ERROR) return {};
  std::string withGateway, any;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
      const auto* in = reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr);
      // The address is in network byte order, so b[0] is the first number of the dotted form, e.g.
      // 192 in 192.168.1.20.
      const unsigned char* b = reinterpret_cast<const unsigned char*>(&in->sin_addr);
      // 169.254.x.x: no DHCP answer, nothing a router forwards to.
      if (b[0] == 127 || (b[0] == 169 && b[1] == 254)) continue;
      const std::string text = std::to_string(b[0]) + "." + std::to_string(b[1]) + "." +
                               std::to_string(b[2]) + "." + std::to_string(b[3]);
      if (a->FirstGatewayAddress && withGateway.empty()) withGateway = text;
      if (any.empty()) any = text;
    }
  }
  return withGateway.empty() ? any : withGateway;
}

}  // namespace korvane
