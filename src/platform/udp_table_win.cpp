// The UDP table with owner process ids (GetExtendedUdpTable). Under Wine
// the owners of Wine processes' sockets are reported as well.
#include "platform/udp_table.h"

// Winsock before windows.h, and windows.h before the IP helper.
#include <winsock2.h>
#include <ws2tcpip.h>
// (kept apart so that include sorting leaves the order alone)
#include <windows.h>
#include <iphlpapi.h>

namespace korvane {

namespace {

// Asks for one family's table, growing the buffer while the table grows.
bool ReadTable(ULONG family, std::vector<unsigned char>* buffer) {
  DWORD size = 16 * 1024;
  for (int attempt = 0; attempt < 5; ++attempt) {
    buffer->assign(size, 0);
    const DWORD result =
        GetExtendedUdpTable(buffer->data(), &size, FALSE, family, UDP_TABLE_OWNER_PID, 0);
    if (result == NO_ERROR) return true;
    if (result != ERROR_INSUFFICIENT_BUFFER) return false;
    size += 4096;
  }
  return false;
}

std::string AddressText(int family, const void* address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (!inet_ntop(family, const_cast<void*>(address), text, sizeof text)) return {};
  return text;
}

}  // namespace

bool ListUdpBindings(std::vector<UdpBinding>* out) {
  out->clear();
  std::vector<unsigned char> buffer;
  if (!ReadTable(AF_INET, &buffer)) return false;
  const auto* v4 = reinterpret_cast<const MIB_UDPTABLE_OWNER_PID*>(buffer.data());
  for (DWORD i = 0; i < v4->dwNumEntries; ++i) {
    const MIB_UDPROW_OWNER_PID& row = v4->table[i];
    in_addr address;
    address.s_addr = row.dwLocalAddr;
    out->push_back({AddressText(AF_INET, &address),
                    ntohs(static_cast<u_short>(row.dwLocalPort)), row.dwOwningPid});
  }
  // A machine without IPv6 has no table for it: the IPv4 one stands alone.
  if (ReadTable(AF_INET6, &buffer)) {
    const auto* v6 = reinterpret_cast<const MIB_UDP6TABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < v6->dwNumEntries; ++i) {
      const MIB_UDP6ROW_OWNER_PID& row = v6->table[i];
      out->push_back({AddressText(AF_INET6, row.ucLocalAddr),
                      ntohs(static_cast<u_short>(row.dwLocalPort)), row.dwOwningPid});
    }
  }
  return true;
}

}  // namespace korvane
