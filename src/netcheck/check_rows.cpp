/*
 * Turns gathered facts about ports, the community listing and the REST API into verdict rows, and
 * turns finished rows into a text report that masks the given passwords and addresses. HoldersOf
 * is the shared base of the port logic: PortRow shows its result as a row and PortTakenRefusal
 * uses the same result to stop a start, so both agree on who holds a port. The row functions test
 * their causes in a fixed order, so the earliest one that applies gives the reason. No state is
 * kept between calls.
 */
#include "netcheck/check_rows.h"

#include <algorithm>

#include "common/helpers.h"
#include "common/text.h"
#include "netcheck/address_check.h"
#include "server/launch_command.h"
#include "watchdog/left_server.h"

namespace korvane {

// Without a default case, a compiler that warns about unhandled enumerators can point out a new
// verdict; until it gets a case, it would read as 检查中, like kPending.
const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPass: return "通过";
    case Verdict::kNotice: return "注意";
    case Verdict::kFail: return "未通过";
    case Verdict::kPending: break;
  }
  return "检查中";
}

// Indexed by CheckIndex, so both lists must change together. Too many names fail to compile, but a
// missing one leaves a null pointer that would then be used to build a std::string.
const char* const kCheckNames[kCheckCount] = {
    "开服游戏端口", "列表查询端口", "两个端口不同", "防火墙入站规则",
    "接口端口未对外开放", "社区列表", "公网地址", "REST API",
};

namespace {

CheckRow Row(CheckIndex index, Verdict verdict, std::string reason,
             CheckFix fix = CheckFix::kNone) {
  return {kCheckNames[index], verdict, std::move(reason), fix};
}

}  // namespace

// The range is tested on the 64-bit number before it is narrowed, so 70000 gives 0 instead of a
// wrapped port. Callers take 0 as "no valid port".
int PortFromText(const std::string& text) {
  const int64_t n = TextToNumber(text);
  return (n >= 1 && n <= 65535) ? static_cast<int>(n) : 0;
}

// Either of two proofs is enough: membership in the process tree under serverRoot, or a program
// path below serverDir. The second still works when serverRoot is 0. An empty path proves nothing,
// and neither does process id 0.
bool IsOurServerProcess(uint32_t pid, const std::vector<ProcessEntry>& processes,
                        uint32_t serverRoot, const std::string& imagePath,
                        const std::string& serverDir) {
  if (pid == 0) return false;
  if (serverRoot != 0) {
    const std::vector<uint32_t> tree = ProcessTreeOf(processes, serverRoot, 0);
    if (std::find(tree.begin(), tree.end(), pid) != tree.end()) return true;
  }
  return !imagePath.empty() && !serverDir.empty() && PathIsBelow(imagePath, serverDir);
}

std::vector<PortHolder> HoldersOf(int port, const std::vector<UdpBinding>& bindings,
                                  const std::vector<ProcessEntry>& processes,
                                  const std::function<bool(uint32_t pid)>& isOurs) {
  std::vector<PortHolder> holders;
  for (const UdpBinding& b : bindings) {
    if (port <= 0 || b.port != port) continue;
    // A process may hold the same port on several local addresses, for example on IPv4 and IPv6;
    // its later bindings are skipped. All bindings without an owner (id 0) merge into one holder
    // in the same way.
    if (std::any_of(holders.begin(), holders.end(),
                    [&b](const PortHolder& h) { return h.pid == b.pid; })) {
      continue;
    }
    PortHolder holder;
    holder.pid = b.pid;
    holder.imageName = "未知程序";
    for (const ProcessEntry& p : processes) {
      if (p.pid == b.pid && !p.imageName.empty()) holder.imageName = p.imageName;
    }
    // An empty isOurs function counts every holder as foreign; calling it unchecked would throw
    // std::bad_function_call.
    holder.ours = isOurs && isOurs(b.pid);
    holders.push_back(std::move(holder));
  }
  return holders;
}

std::string HolderText(const PortHolder& holder) {
  // Under Wine the sockets live in its server process, and the table gives
  // no owner (id 0); on Windows id 0 is the idle process, which holds none.
  if (holder.pid == 0) return "未知程序 (系统未给出进程号)";
  return holder.imageName + " (进程 " + std::to_string(holder.pid) + ")";
}

CheckRow PortRow(const char* name, const std::string& portText,
                 const std::optional<std::vector<UdpBinding>>& bindings,
                 const std::vector<ProcessEntry>& processes,
                 const std::function<bool(uint32_t pid)>& isOurs, bool serverRunning) {
  const int port = PortFromText(portText);
  // The row starts as a failure, so the returns for an invalid port and for a foreign holder need
  // to set only the reason. Every other outcome must set its own verdict.
  CheckRow row{name, Verdict::kFail, "", CheckFix::kNone};
  if (port == 0) {
    row.reason = "「" + std::string(name) + "」不是 1-65535 之间的端口号";
    return row;
  }
  const std::string udp = "UDP " + std::to_string(port);
  if (!bindings) {
    row.verdict = Verdict::kNotice;
    row.reason = "无法读取系统的 UDP 端口表, " + udp + " 是否被占用未知";
    return row;
  }
  const std::vector<PortHolder> holders = HoldersOf(port, *bindings, processes, isOurs);
  std::string others;
  std::string ours;
  for (const PortHolder& h : holders) {
    std::string& list = h.ours ? ours : others;
    if (!list.empty()) list += ", ";
    list += HolderText(h);
  }
  // A foreign holder decides the row even when our server holds the port too, since both can be
  // bound to it on different local addresses.
  if (!others.empty()) {
    row.reason = udp + " 已被其他程序占用: " + others + "。请关闭该程序, 或换一个端口";
    return row;
  }
  row.verdict = Verdict::kPass;
  if (!ours.empty()) {
    row.reason = udp + " 由本服务端使用: " + ours;
  } else if (serverRunning) {
    row.verdict = Verdict::kNotice;
    row.reason = "服务端在运行, 但没有程序在 " + udp + " 上接收 (服务端可能仍在加载)";
  } else {
    row.reason = udp + " 空闲, 可以启动";
  }
  return row;
}

CheckRow PortsDifferRow(const std::string& gamePortText, const std::string& queryPortText) {
  if (LaunchPortsClash(gamePortText, queryPortText)) {
    return Row(kCheckPortsDiffer, Verdict::kFail,
               "开服游戏端口与列表查询端口相同 (" + TrimWhiteSpace(gamePortText) +
                   "): 服务端会把游戏悄悄移到别的端口, 启动会被拒绝");
  }
  return Row(kCheckPortsDiffer, Verdict::kPass,
             "开服游戏端口 " + TrimWhiteSpace(gamePortText) + " 与列表查询端口 " +
                 TrimWhiteSpace(queryPortText) + " 不同");
}

// Checks the game port first and names only the first foreign holder found. A port held by our own
// server does not refuse the start, and an invalid port text becomes 0, for which HoldersOf
// returns nothing, so this function does not report it.
std::string PortTakenRefusal(const std::string& gamePortText, const std::string& queryPortText,
                             const std::vector<UdpBinding>& bindings,
                             const std::vector<ProcessEntry>& processes,
                             const std::function<bool(uint32_t pid)>& isOurs) {
  const struct {
    const char* name;
    const std::string& text;
  } ports[] = {{"开服游戏端口", gamePortText}, {"列表查询端口", queryPortText}};
  for (const auto& p : ports) {
    const int port = PortFromText(p.text);
    for (const PortHolder& h : HoldersOf(port, bindings, processes, isOurs)) {
      if (h.ours) continue;
      return " 启动服务端错误 - " + std::string(p.name) + " UDP " + std::to_string(port) +
             " 已被其他程序占用: " + HolderText(h) + "。请关闭该程序或更换端口后再启动 ";
    }
  }
  return {};
}

CheckRow CommunityRow(bool listed, const std::string& serverName, const std::string& launchLine,
                      const std::string& refusal) {
  if (!listed) {
    return Row(kCheckCommunity, Verdict::kPass,
               "未勾选「社区列表中公开服务器」: 不在社区列表中, 朋友用联机地址直接加入");
  }
  // Must come before the -publiclobby test: a refused start has an empty launch line, and the row
  // would otherwise blame a missing argument instead of the real reason.
  if (!refusal.empty()) {
    return Row(kCheckCommunity, Verdict::kFail, "启动会被拒绝: " + TrimWhiteSpace(refusal));
  }
  if (launchLine.find(" -publiclobby") == std::string::npos) {
    return Row(kCheckCommunity, Verdict::kFail,
               "已勾选「社区列表中公开服务器」, 但启动参数中没有 -publiclobby");
  }
  if (TrimWhiteSpace(serverName).empty()) {
    return Row(kCheckCommunity, Verdict::kFail,
               "已勾选「社区列表中公开服务器」, 但服务器名字为空, 列表中无法找到");
  }
  return Row(kCheckCommunity, Verdict::kPass,
             "启动参数含 -publiclobby, 服务器名字「" + serverName + "」");
}

// Goes from the outermost cause inwards: API off, server stopped, no answer yet, then the answer
// itself. The stopped-server test comes before the pending one, so the row does not stay at 检查中
// when there is no server to ask.
CheckRow RestApiRow(const ApiProbe& probe) {
  const std::string where = "127.0.0.1:" + std::to_string(probe.port);
  if (!probe.enabled) {
    return Row(kCheckRestApi, Verdict::kNotice,
               "REST API 未开启 (RESTAPIEnabled): 停止前无法先保存世界, 在线玩家不可用");
  }
  if (!probe.serverRunning) {
    return Row(kCheckRestApi, Verdict::kNotice, "服务端未运行, 启动后再检查 " + where);
  }
  if (!probe.asked) return Row(kCheckRestApi, Verdict::kPending, "正在询问 " + where);
  if (probe.answer.ok()) {
    return Row(kCheckRestApi, Verdict::kPass,
               where + " 有应答" + (probe.version.empty() ? "" : " (版本 " + probe.version + ")"));
  }
  // Tested before the plain HTTP status, so a rejected password is named as such and not only
  // shown as a number.
  if (probe.answer.code == ErrorCode::kUnauthorized) {
    return Row(kCheckRestApi, Verdict::kFail, where + " 拒绝了管理员密码 (AdminPassword)");
  }
  if (probe.httpStatus != 0) {
    return Row(kCheckRestApi, Verdict::kFail,
               where + " 答复了 HTTP " + std::to_string(probe.httpStatus));
  }
  return Row(kCheckRestApi, Verdict::kFail, where + " 无应答 (服务端可能仍在加载)");
}

// Keeps the text before the second separator. In an IPv4 address with dots at positions 3 and 5,
// the first five characters stay, giving "203.0" plus ".*.*". A text with fewer than two dots and
// no colon keeps nothing and becomes "*.*.*".
std::string MaskedAddress(const std::string& address) {
  if (address.find(':') != std::string::npos) {
    // IPv6: the first two groups.
    size_t second = address.find(':');
    second = second == std::string::npos ? second : address.find(':', second + 1);
    return (second == std::string::npos ? address : address.substr(0, second)) + ":*";
  }
  size_t dot = address.find('.');
  dot = dot == std::string::npos ? dot : address.find('.', dot + 1);
  return (dot == std::string::npos ? std::string("*") : address.substr(0, dot)) + ".*.*";
}

namespace {

// The search resumes behind the inserted text, so a replacement that contains the searched text
// cannot loop: "***" replaced by "******" at 0 continues at 6. An empty text would match at every
// position and never end, hence the early return.
void ReplaceEvery(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

std::string BuildReport(const std::vector<CheckRow>& rows, const std::string& when,
                        const std::string& version, const ReportSecrets& secrets) {
  const std::string heading = "Korvane 联机诊断报告\r\n时间: " + when +
                              "\r\nKorvane 版本: " + version + "\r\n\r\n";
  // Only the rows are masked. The heading is added at the end, so digits in the time or the
  // version are never altered.
  std::string text;
  for (const CheckRow& row : rows) {
    text += "[" + std::string(VerdictText(row.verdict)) + "] " + row.name + ": " + row.reason +
            "\r\n";
  }
  // The rows are built without secrets; this is the second guard. Longer
  // texts first, so a secret inside another one goes whole.
  std::vector<std::string> passwords = secrets.passwords;
  // With "abc" and "abcdef", replacing the shorter one first would break up the longer one and
  // leave "def" readable.
  std::sort(passwords.begin(), passwords.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& p : passwords) {
    // A very short password would blank out ordinary letters of the text.
    if (p.size() >= 3) ReplaceEvery(text, p, "******");
  }
  for (const std::string& a : secrets.addresses) {
    // The address list can hold whatever was typed into the public-IP box. Text that is no address
    // is skipped, as replacing a stray "a" by "*.*.*" would ruin the report.
    if (ClassifyAddress(a) != AddressKind::kNotAddress) ReplaceEvery(text, a, MaskedAddress(a));
  }
  // Any other IPv4 address (a player's, should one ever reach a row) is
  // masked too; the loopback address of the API stays readable.
  std::string out;
  // Cuts the text into runs of digits and dots and copies everything else byte by byte. A colon
  // ends a run, so an address followed by a port is still recognised. Runs such as "8211", or the
  // "203.0." left by an earlier mask, are not four-part addresses and pass unchanged.
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) {
      ++end;
    }
    if (end == i) {
      out += text[i++];
      continue;
    }
    const std::string token = text.substr(i, end - i);
    const AddressKind kind = ClassifyAddress(token);
    // Private, carrier-grade NAT and link-local addresses are masked just like public ones; a new
    // AddressKind is masked too unless it is added here.
    const bool keep = kind == AddressKind::kNotAddress || kind == AddressKind::kLoopback ||
                      kind == AddressKind::kUnspecified;
    out += keep ? token : MaskedAddress(token);
    i = end;
  }
  return heading + out;
}

}  // namespace korvane
