/*
 * Judges whether players outside can reach this machine by its public address, and words the
 * result as one row of the check list. ClassifyAddress sorts a text by its leading bits, after
 * ParseIpv4 or a looser IPv6 shape test has accepted it. PublicAddressRow applies it first to the
 * address the host typed, then to the one the echo services reported, and returns at the first
 * finding that settles the row.
 */
#include "netcheck/address_check.h"

#include "common/text.h"

namespace korvane {

// Strict dotted form with nothing before or after it. The parts are written as they are read, so
// out is meaningful only when the result is true.
bool ParseIpv4(const std::string& text, uint8_t out[4]) {
  int part = 0;
  size_t i = 0;
  while (part < 4) {
    const size_t start = i;
    int value = 0;
    // Three digits at most keep value below 1000. In "1234.0.0.1" the loop stops after 123, and
    // the 4 found where a dot must be refuses the text.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    const size_t digits = i - start;
    // "0" passes but "010" does not: some parsers read a leading zero as octal, which would make
    // it 8.
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
    out[part++] = static_cast<uint8_t>(value);
    if (part < 4) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
  }
  return i == text.size();
}

namespace {

bool LooksLikeIpv6(const std::string& text) {
  int colons = 0;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (c == ':') {
      ++colons;
    } else if (!hex && c != '.') {
      return false;
    }
  }
  // Eight written-out groups have seven colons, and fewer need a "::". A time such as "12:30:45"
  // has two colons but neither form, so it is no address.
  return colons >= 2 && (text.find("::") != std::string::npos || colons == 7);
}

}  // namespace

AddressKind ClassifyAddress(const std::string& text) {
  uint8_t a[4];
  if (ParseIpv4(text, a)) {
    if (a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0) return AddressKind::kUnspecified;
    // The mask keeps the top four bits of the second byte, so 172.16 to 172.31 match: 31 & 0xF0 is
    // 16, while 32 & 0xF0 is 32.
    if (a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168)) {
      return AddressKind::kPrivate;
    }
    // The top two bits must be 01, which is 100.64 to 100.127: 127 & 0xC0 is 64, 128 & 0xC0 is
    // 128.
    if (a[0] == 100 && (a[1] & 0xC0) == 64) return AddressKind::kCarrierNat;
    if (a[0] == 127) return AddressKind::kLoopback;
    if (a[0] == 169 && a[1] == 254) return AddressKind::kLinkLocal;
    return AddressKind::kPublic;
  }
  if (!LooksLikeIpv6(text)) return AddressKind::kNotAddress;
  std::string lower;
  for (char c : text) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "::") return AddressKind::kUnspecified;
  if (lower == "::1") return AddressKind::kLoopback;
  // The first group, padded to four digits, says the prefix.
  const std::string first = lower.substr(0, lower.find(':'));
  // A text that opens with "::" has an empty first group, on which stoul would throw; it counts as
  // 0.
  const unsigned group = first.empty() ? 0 : std::stoul(first, nullptr, 16);
  // Seven bits count, so both fc and fd match: 0xFD12 & 0xFE00 is 0xFC00. The next test takes ten
  // bits, fe80 to febf.
  if ((group & 0xFE00) == 0xFC00) return AddressKind::kPrivate;
  if ((group & 0xFFC0) == 0xFE80) return AddressKind::kLinkLocal;
  return AddressKind::kPublic;
}

namespace {

// Why friends outside cannot come in on an address of this kind; empty
// for a public address.
std::string Unreachable(AddressKind kind) {
  // Each text continues a sentence that the caller begins with the address itself.
  switch (kind) {
    case AddressKind::kCarrierNat:
      return "属于运营商级 NAT (100.64.0.0/10): 本机没有自己的公网地址, 外网的朋友无法直接连进来, "
             "端口转发也无济于事。请向运营商申请公网 IP, 或使用组网/内网穿透工具";
    case AddressKind::kPrivate:
      return "是内网地址: 外网的朋友无法直接连进来, 需要在路由器上做端口转发, "
             "或使用组网/内网穿透工具";
    case AddressKind::kLoopback:
    case AddressKind::kLinkLocal:
    case AddressKind::kUnspecified:
      return "不是可以从外网连到的地址";
    default: return {};
  }
}

}  // namespace

CheckRow PublicAddressRow(const std::optional<std::string>& echoed,
                          const std::string& publicIpBox, const std::string& gamePortText) {
  CheckRow row{kCheckNames[kCheckPublicAddress], Verdict::kPending, "", CheckFix::kNone};
  const std::string typed = TrimWhiteSpace(publicIpBox);
  // An empty box counts as public, so it raises no objection below. Text that is no address, such
  // as a host name, is let through as well.
  const AddressKind typedKind = typed.empty() ? AddressKind::kPublic : ClassifyAddress(typed);
  // The community list hands players the address in 公网IP: a private one
  // there sends everyone to a place they cannot reach.
  if (typedKind != AddressKind::kPublic && typedKind != AddressKind::kNotAddress) {
    row.verdict = Verdict::kFail;
    row.reason = "「公网IP」填写的 " + typed + " " + Unreachable(typedKind) +
                 "。不需要时请留空";
    return row;
  }
  // No value means the answer is still awaited and the row stays pending; an empty string means
  // the asking is over and brought nothing.
  if (!echoed) {
    row.reason = "正在询问地址回显服务";
    return row;
  }
  if (echoed->empty()) {
    row.verdict = Verdict::kNotice;
    row.reason = "两个地址回显服务都没有给出地址 (本机无法连网, 或服务不可用)";
    return row;
  }
  const AddressKind kind = ClassifyAddress(*echoed);
  if (kind == AddressKind::kNotAddress) {
    row.verdict = Verdict::kNotice;
    row.reason = "地址回显服务的答复不是地址";
    return row;
  }
  if (kind != AddressKind::kPublic) {
    row.verdict = Verdict::kFail;
    row.reason = "公网地址 " + *echoed + " " + Unreachable(kind);
    return row;
  }
  const int port = PortFromText(gamePortText);
  // A port text that yields no positive number is shown as typed.
  const std::string udp = "UDP " + (port > 0 ? std::to_string(port) : TrimWhiteSpace(gamePortText));
  row.verdict = Verdict::kPass;
  row.reason = "公网地址 " + *echoed + "。本机经路由器上网时, 需在路由器上把 " + udp +
               " 转发到本机";
  // Lowers the pass to a notice. A host name is left out, as its text could never equal the
  // reported address.
  if (!typed.empty() && typed != *echoed && ClassifyAddress(typed) != AddressKind::kNotAddress) {
    row.verdict = Verdict::kNotice;
    row.reason = "「公网IP」填写的 " + typed + " 与查到的公网地址 " + *echoed +
                 " 不同: 社区列表会把「公网IP」交给玩家";
  }
  return row;
}

}  // namespace korvane
