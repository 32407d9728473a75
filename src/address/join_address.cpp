#include "address/join_address.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <cstddef>

#include "common/control_ids.h"
#include "common/helpers.h"
#include "common/text.h"

namespace korvane {
namespace {

// Bounds of one lookup request: a few seconds to connect and to read, a few
// seconds in all, and a body no echo service needs more than a few KiB for.
constexpr int kConnectTimeoutMs = 3000;
constexpr int kReadTimeoutMs = 3000;
constexpr int kTotalTimeoutMs = 4000;
constexpr size_t kMaxBodyBytes = 4 * 1024;

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

bool IsHex(char c) {
  return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsIpv4(const std::string& text) {
  int parts = 0;
  size_t at = 0;
  for (;;) {
    size_t digits = 0;
    int value = 0;
    while (at < text.size() && IsDecimal(text[at]) && digits < 4) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    // "096" is refused, as the system's own parser (inet_pton,
    // RtlIpv4StringToAddress in strict mode) refuses it: some readers take a
    // leading zero for octal, so the text would not name one address.
    if (digits > 1 && text[at - digits] == '0') return false;
    ++parts;
    if (at == text.size()) return parts == 4;
    if (text[at] != '.' || parts == 4) return false;
    ++at;
  }
}

bool IsIpv6(const std::string& text) {
  if (text.size() < 2 || text.size() > 45) return false;
  const size_t shortening = text.find("::");
  if (shortening != std::string::npos && text.find("::", shortening + 1) != std::string::npos) {
    return false;
  }
  // A lone colon may not start or end the text; "::" may.
  if ((text.front() == ':' && text.compare(0, 2, "::") != 0) ||
      (text.back() == ':' && text.compare(text.size() - 2, 2, "::") != 0)) {
    return false;
  }
  int groups = 0;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ':') {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && text[end] != ':') ++end;
    const std::string group = text.substr(at, end - at);
    if (end == text.size() && group.find('.') != std::string::npos) {
      // A trailing IPv4 part stands for the last two groups.
      if (!IsIpv4(group)) return false;
      groups += 2;
    } else {
      if (group.size() > 4) return false;
      for (char c : group) {
        if (!IsHex(c)) return false;
      }
      ++groups;
    }
    at = end;
  }
  return shortening == std::string::npos ? groups == 8 : groups < 8;
}

// The address in one service's answer after the step's own extraction, or
// empty when the answer does not hold one. Echo services end their answer
// with a line break.
std::string AddressFrom(const std::string& candidate) {
  const std::string address = TrimWhiteSpace(candidate);
  return IsIpAddress(address) ? address : std::string();
}

std::string Ask(HttpClient& http, const std::string& url) {
  if (url.empty()) return std::string();
  HttpResponse response = http.Get(AddressRequest(url));
  // The status is not examined: an error page is weeded out by the
  // address check.
  return response.ok() ? response.body : std::string();
}

}  // namespace

std::string ServiceUrl(const std::string& hostSetting, int defaultPort, const std::string& path) {
  // A user may pad the setting.
  std::string host = TrimWhiteSpace(hostSetting);
  if (host.compare(0, 7, "http://") == 0) host.erase(0, 7);
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (host.empty()) return std::string();
  const size_t colon = host.rfind(':');
  const size_t bracket = host.rfind(']');
  bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
  if (hasPort && bracket == std::string::npos && host.find(':') != colon) {
    // A bare IPv6 address: its colons are not a port.
    host = "[" + host + "]";
    hasPort = false;
  }
  if (!hasPort) host += ":" + std::to_string(defaultPort);
  return "http://" + host + path;
}

bool IsIpAddress(const std::string& text) {
  return text.find(':') == std::string::npos ? IsIpv4(text) : IsIpv6(text);
}

HttpRequest AddressRequest(const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.http10 = true;
  request.noCache = true;
  request.accept = "*/*";
  request.connectTimeoutMs = kConnectTimeoutMs;
  request.readTimeoutMs = kReadTimeoutMs;
  request.totalTimeoutMs = kTotalTimeoutMs;
  request.maxBodyBytes = kMaxBodyBytes;
  return request;
}

std::string LookUpPublicAddress(HttpClient& http, const AddressServices& services) {
  const std::string makerBody =
      Ask(http, ServiceUrl(services.makerHost, kMakerServicePort, kMakerServicePath));
  const std::string maker =
      AddressFrom(TextBetween(makerBody, kAddressStartMarker, kAddressEndMarker, 0, false));
  if (IsIpv4(maker)) return maker;
  // An IPv6 answer only says how this machine reached that service; most
  // players have no IPv6 route, so the other service is asked for an IPv4
  // address first and the IPv6 one is kept as the last resort.
  const std::string fromPublic = AddressFrom(
      Ask(http, ServiceUrl(services.publicHost, kPublicServicePort, kPublicServicePath)));
  if (IsIpv4(fromPublic) || maker.empty()) {
    return fromPublic.empty() ? std::string(kAddressPlaceholder) : fromPublic;
  }
  return maker;
}

std::string JoinAddress(const std::string& address, const std::string& port) {
  // An IPv6 address holds colons itself: without brackets nobody can tell
  // where the port begins.
  if (address.find(':') != std::string::npos && IsIpv6(address)) {
    return "[" + address + "]:" + port;
  }
  return address + ":" + port;
}

std::optional<std::string> LookUpWhileWaiting(const std::function<std::string()>& lookUp,
                                              const std::function<bool()>& wait) {
  std::atomic<bool> done{false};
  std::string answer;
  std::thread worker([&] {
    answer = lookUp();
    done.store(true);
  });
  bool open = true;
  while (!done.load()) {
    if (open) {
      open = wait();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  worker.join();
  if (!open) return std::nullopt;
  return answer;
}

std::string PickLanAddress(const std::vector<LocalAddress>& addresses) {
  auto isPrivate = [](const std::string& a) {
    if (!IsIpv4(a)) return false;
    const int first = std::stoi(a);
    const int second = std::stoi(a.substr(a.find('.') + 1));
    return first == 10 || (first == 172 && second >= 16 && second <= 31) ||
           (first == 192 && second == 168);
  };
  auto usable = [](const std::string& a) {
    return IsIpv4(a) && a.compare(0, 4, "127.") != 0 && a.compare(0, 8, "169.254.") != 0 &&
           a != "0.0.0.0";
  };
  // Best first: private with a router, private, any other usable address.
  for (int pass = 0; pass < 3; ++pass) {
    for (const LocalAddress& address : addresses) {
      if (!address.up || !usable(address.ipv4)) continue;
      if (pass < 2 && !isPrivate(address.ipv4)) continue;
      if (pass == 0 && !address.hasGateway) continue;
      return address.ipv4;
    }
  }
  return {};
}

JoinAddressView MakeJoinAddressView(const std::string& publicIpBox, const std::string& lookedUp,
                                    const std::string& lanAddress, const std::string& port) {
  JoinAddressView view;
  const std::string typed = TrimWhiteSpace(publicIpBox);
  const std::string found = lookedUp == kAddressPlaceholder ? std::string() : lookedUp;
  if (!typed.empty()) {
    view.publicJoin = JoinAddress(typed, port);
    view.publicNote = "外网的好友用这个地址加入 (来自主界面的 “公网IP”)";
  } else if (!found.empty()) {
    view.publicJoin = JoinAddress(found, port);
    view.publicNote = "外网的好友用这个地址加入 (由地址查询服务查得)";
  } else {
    view.publicNote =
        "没有找到本机的公网地址 (地址查询服务没有回答). 可以在浏览器中搜索 “IP 地址查询”, "
        "或在路由器管理页面的 WAN 状态中查看, 然后填入主界面的 “公网IP”; "
        "帮助 → 联机诊断 会检查地址和端口";
  }
  if (!lanAddress.empty()) {
    view.lanJoin = JoinAddress(lanAddress, port);
    view.lanNote = "与你在同一网络 (同一路由器/局域网) 的好友用这个地址加入";
  } else {
    view.lanNote = "没有找到本机的局域网地址 (网线或 Wi-Fi 未连接?)";
  }
  return view;
}

std::string CopyToClipboard(Clipboard& clipboard, const std::string& joinAddress) {
  if (clipboard.PutText(joinAddress)) return "已复制到剪贴板: " + joinAddress;
  return "无法写入剪贴板 (被其他程序占用), 请稍后再点 “复制”";
}

}  // namespace korvane
