// What kind of address the host has: a public one that friends can reach
// (through a port forward when a router stands between), or a private or
// carrier-grade NAT (100.64.0.0/10) one, which no one outside can reach
// without a tunnel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "netcheck/check_rows.h"

namespace korvane {

enum class AddressKind {
  kNotAddress,
  kPublic,
  kPrivate,     // 10/8, 172.16/12, 192.168/16, fc00::/7
  kCarrierNat,  // 100.64.0.0/10
  kLoopback,    // 127/8, ::1
  kLinkLocal,   // 169.254/16, fe80::/10
  kUnspecified, // 0.0.0.0, ::
};

// Dotted-decimal IPv4, four parts of 0-255 without leading zeros.
bool ParseIpv4(const std::string& text, uint8_t out[4]);
// An IPv4 address, or a text of hex digits and colons holding "::" or
// seven colons (IPv6), classified; anything else kNotAddress.
AddressKind ClassifyAddress(const std::string& text);

// The public-address row. `echoed`: nothing while the services are still
// being asked, an empty text when neither gave an address, else the
// address. `publicIpBox`: the 公网IP box of the main window (may be empty).
CheckRow PublicAddressRow(const std::optional<std::string>& echoed,
                          const std::string& publicIpBox, const std::string& gamePortText);

}  // namespace korvane
