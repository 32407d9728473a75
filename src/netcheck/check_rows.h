// The rows of the connection checks (帮助 → 联机诊断): one per cause that
// keeps friends from joining, each with a verdict, a one-line reason and,
// where the panel can mend it, the fix it offers. Built from facts that the
// window gathers (ports, processes, firewall, settings, answers), so every
// rule runs in a unit test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/firewall.h"
#include "platform/process.h"
#include "platform/udp_table.h"

namespace korvane {

enum class Verdict { kPass, kNotice, kFail, kPending };
// "通过", "注意", "未通过", "检查中"
const char* VerdictText(Verdict verdict);

enum class CheckFix { kNone, kAddFirewallRules };

struct CheckRow {
  std::string name;
  Verdict verdict = Verdict::kPending;
  std::string reason;
  CheckFix fix = CheckFix::kNone;
};

// The rows in the window's order.
enum CheckIndex {
  kCheckGamePort,
  kCheckQueryPort,
  kCheckPortsDiffer,
  kCheckFirewall,
  kCheckApiExposure,
  kCheckCommunity,
  kCheckPublicAddress,
  kCheckRestApi,
  kCheckCount
};

// The check names, in CheckIndex order.
extern const char* const kCheckNames[kCheckCount];

// ---- Ports -------------------------------------------------------------

// A port text as the server reads it: 1-65535, else 0.
int PortFromText(const std::string& text);

// A process that holds a UDP port.
struct PortHolder {
  uint32_t pid = 0;
  std::string imageName;  // "未知程序" when the process table lacks it
  bool ours = false;      // our own server (started, taken back, or of this folder)
};

// Every process holding UDP `port` (any local address), each once.
std::vector<PortHolder> HoldersOf(int port, const std::vector<UdpBinding>& bindings,
                                  const std::vector<ProcessEntry>& processes,
                                  const std::function<bool(uint32_t pid)>& isOurs);

// Whether `pid` is our server: in the tree of the running server's root
// `serverRoot` (0 when none), or a program below the server folder.
bool IsOurServerProcess(uint32_t pid, const std::vector<ProcessEntry>& processes,
                        uint32_t serverRoot, const std::string& imagePath,
                        const std::string& serverDir);

// "udp_holder.exe (进程 1234)"; an owner the table does not give (id 0)
// is an unknown program.
std::string HolderText(const PortHolder& holder);

// The row of one port (`what`: "开服游戏端口" or "列表查询端口"). `bindings`
// is empty when the table could not be read.
CheckRow PortRow(const char* name, const std::string& portText,
                 const std::optional<std::vector<UdpBinding>>& bindings,
                 const std::vector<ProcessEntry>& processes,
                 const std::function<bool(uint32_t pid)>& isOurs, bool serverRunning);

// The two ports differ (the launch line's own rule).
CheckRow PortsDifferRow(const std::string& gamePortText, const std::string& queryPortText);

// Before a start: the message that refuses it because another process
// holds one of the ports; empty when the start may go on.
std::string PortTakenRefusal(const std::string& gamePortText, const std::string& queryPortText,
                             const std::vector<UdpBinding>& bindings,
                             const std::vector<ProcessEntry>& processes,
                             const std::function<bool(uint32_t pid)>& isOurs);

// ---- Community listing -------------------------------------------------

// `launchLine` is the line a start would pass (empty with `refusal` set
// when the start would be refused).
CheckRow CommunityRow(bool listed, const std::string& serverName, const std::string& launchLine,
                      const std::string& refusal);

// ---- REST API ----------------------------------------------------------

struct ApiProbe {
  bool enabled = false;     // RESTAPIEnabled
  int port = 8212;
  bool serverRunning = false;
  bool asked = false;       // an answer (or a failure) has come back
  Status answer;            // of GET info
  int httpStatus = 0;
  std::string version;      // the server's version when it answered
};
CheckRow RestApiRow(const ApiProbe& probe);

// ---- Report ------------------------------------------------------------

// What the report must never hold: passwords, and addresses (the host's
// own is shortened to its first half, every other one masked).
struct ReportSecrets {
  std::vector<std::string> passwords;
  std::vector<std::string> addresses;
};

// "[通过] 名字: 理由" a line, under a heading with the time and version.
std::string BuildReport(const std::vector<CheckRow>& rows, const std::string& when,
                        const std::string& version, const ReportSecrets& secrets);

// An address with its second half masked: "203.0.*.*", "2001:db8:*".
std::string MaskedAddress(const std::string& address);

}  // namespace korvane
