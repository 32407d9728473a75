// The join address that players type into the game: the host's public
// address, asked of two address-echo web services in turn, and the game port.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "common/main_view.h"
#include "platform/clipboard.h"
#include "platform/http.h"
#include "platform/local_addresses.h"

namespace korvane {

// Stands in for the address when neither service gave one.
constexpr char kAddressPlaceholder[] = "<获取公网数字地址错误.请手动填写地址>";

// The maker's service answers "/getmeip" on port 240 with the address between
// these markers; the public one answers "/ip" with the bare address.
constexpr int kMakerServicePort = 240;
constexpr char kMakerServicePath[] = "/getmeip";
constexpr char kAddressStartMarker[] = "[ip/]";
constexpr char kAddressEndMarker[] = "[/ip]";
constexpr int kPublicServicePort = 80;
constexpr char kPublicServicePath[] = "/ip";

// The services' hosts are settings (common/settings.h), so a user can point
// them elsewhere; the maker's defaults to the maker's web address.

// Where the two services live: host names, each optionally with ":port"
// (the service's usual port otherwise). An empty host skips that service.
struct AddressServices {
  std::string makerHost;
  std::string publicHost;
};

// "http://<host>:<port><path>" from a host setting: blanks, a leading
// "http://" and a trailing "/" are dropped; the setting's own port, when it
// has one, wins over `defaultPort`. Empty when the setting is empty.
std::string ServiceUrl(const std::string& hostSetting, int defaultPort, const std::string& path);

// True for an IPv4 address in dotted-decimal form or an IPv6 address in its
// textual forms ("::" shortening, a trailing dotted IPv4 part); nothing
// around it, not even blanks.
bool IsIpAddress(const std::string& text);

// The request made of each service: HTTP/1.0, "Accept: */*", no cache, and
// bounded, so that a dead service holds the window a few seconds at most.
HttpRequest AddressRequest(const std::string& url);

// The public address, or kAddressPlaceholder. A service's answer counts only
// when, with surrounding white space removed, it is an IP address; anything
// else (no answer, an error page, a captive portal) moves on to the next.
// An IPv4 answer from either service wins over an IPv6 one.
std::string LookUpPublicAddress(HttpClient& http, const AddressServices& services);

// What players type: "address:port", or "[address]:port" for an IPv6
// address. Anything else (the placeholder) is joined as it stands.
std::string JoinAddress(const std::string& address, const std::string& port);

// Runs `lookUp` on a thread of its own and calls `wait` (which handles the
// window's events and pauses a moment) until it has answered, so that the
// window answers throughout a slow or dead service. `wait` returns false
// when the program is closing: the answer is then still awaited (each
// request is bounded) but nothing more is waited on. Returns the answer,
// or nothing when the program closed meanwhile.
std::optional<std::string> LookUpWhileWaiting(const std::function<std::string()>& lookUp,
                                              const std::function<bool()>& wait);

// The address friends on the same network join by: a private IPv4 address
// (10/8, 172.16/12, 192.168/16) of an adapter that is up, one with a
// gateway first; else any other address that is not loopback or
// link-local; empty when there is none.
std::string PickLanAddress(const std::vector<LocalAddress>& addresses);

// What the join-address window shows after a click on 复制游戏联机地址.
struct JoinAddressView {
  std::string publicJoin;  // "address:port"; empty when no public address was found
  // Where the public address came from, or that none was found and how to find it.
  std::string publicNote;
  std::string lanJoin;  // "LAN address:port"; empty when the machine has none
  std::string lanNote;
};

// The public address is the 公网IP box's when the host filled it, else the
// looked-up one (kAddressPlaceholder or empty: none found). Never an error
// text where an address belongs.
JoinAddressView MakeJoinAddressView(const std::string& publicIpBox, const std::string& lookedUp,
                                    const std::string& lanAddress, const std::string& port);

// Puts `joinAddress` on the clipboard; the line the window shows about it.
std::string CopyToClipboard(Clipboard& clipboard, const std::string& joinAddress);

}  // namespace korvane
