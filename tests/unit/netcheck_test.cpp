// The connection checks: port holders, the firewall rules (against a fake
// firewall), the elevated copy's arguments, addresses and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/app_paths.h"
#include "common/control_ids.h"
#include "fake_main_view.h"
#include "netcheck/address_check.h"
#include "netcheck/connection_checks.h"
#include "netcheck/firewall_args.h"
#include "netcheck/firewall_rules.h"

namespace korvane {
namespace {

using testing::FakeMainView;

// Ends in a backslash and is the folder part of kServerExe, so a process whose path is kServerExe
// lies under it. OursUnder hands it to IsOurServerProcess as the folder that marks a process as
// ours.
constexpr char kServerDir[] = "C:\\K\\PaLWorld_Data\\steamapps\\common\\PalServer\\";
// Adjacent literals join into one path. It is the path FirewallServerProgram is expected to build
// from the folder C:\K, so the firewall tests compare rules against the same program the product
// code would use.
constexpr char kServerExe[] =
    "C:\\K\\PaLWorld_Data\\steamapps\\common\\PalServer\\Pal\\Binaries\\Win64\\"
    "PalServer-Win64-Shipping-Cmd.exe";

// A firewall in memory; it can be told to refuse.
class FakeFirewall : public Firewall {
 public:
  // Public, so tests seed the rules directly and inspect them after a call. It starts with the
  // private profile active, the firewall on and no rules; a test that needs a public network
  // builds its own FirewallState instead.
  FirewallState state{kFwProfilePrivate, true, {}};
  // Checked first in all three calls, so a refused call fails before it touches the rules or the
  // caller's output.
  bool refuse = false;
  Status Read(FirewallState* out) override {
    if (refuse) return Failed(ErrorCode::kSystem, "no firewall");
    *out = state;
    // A default Status means success; the ASSERT_TRUE and EXPECT_FALSE checks on firewall calls
    // rest on that.
    return {};
  }
  // Appends without looking for an equal name, so a caller that adds a rule twice without removing
  // the first is caught by the size checks.
  Status Add(const FirewallRule& rule) override {
    if (refuse) return Failed(ErrorCode::kSystem, "denied");
    state.rules.push_back(rule);
    return {};
  }
  // Takes out each rule with exactly this name and succeeds even when there was none.
  Status Remove(const std::string& name) override {
    if (refuse) return Failed(ErrorCode::kSystem, "denied");
    auto& rules = state.rules;
    // remove_if keeps the order of the rules that stay, which the checks on rules[0] and rules[1]
    // after a removal depend on.
    rules.erase(std::remove_if(rules.begin(), rules.end(),
                               [&](const FirewallRule& r) { return r.name == name; }),
                rules.end());
    return {};
  }
};

// Builds a rule for the cases below. Fields not set here, such as profiles, enabled and
// remoteAddresses, keep FirewallRule's defaults, and a test that needs another value sets it
// afterwards. An empty app leaves the rule without a program to be limited to.
FirewallRule Rule(const std::string& name, int protocol, const std::string& ports,
                  bool allow = true, const std::string& app = "") {
  FirewallRule r;
  r.name = name;
  r.protocol = protocol;
  r.localPorts = ports;
  r.allow = allow;
  r.application = app;
  return r;
}

// ---- Ports ----

const std::vector<ProcessEntry> kProcesses = {
    {100, 1, "PalServer.exe", 10},
    {101, 100, "PalServer-Win64-Shipping-Cmd.exe", 11},
    {200, 1, "udp_holder.exe", 12},
};

// Makes the predicate that PortRow and PortTakenRefusal use to tell our processes from others.
// Tests pass root 0 when no server is running. The root is captured by value because the predicate
// outlives this call.
std::function<bool(uint32_t)> OursUnder(uint32_t root) {
  return [root](uint32_t pid) {
    // Two ways to be ours are set up here. Process 101 has parent 100 in kProcesses, so it belongs
    // to root 100. Process 300 is missing from kProcesses and can be recognised by its path alone,
    // which is why it gets kServerExe while the others get an empty path.
    return IsOurServerProcess(pid, kProcesses, root, pid == 300 ? std::string(kServerExe) : "",
                              kServerDir);
  };
}

// Each case pairs a table of UDP bindings with the server's state and expects a verdict and a
// piece of the reason. One foreign holder is enough to fail the row, even when our own server is
// on the same port.
TEST(NetcheckPorts, APortRowNamesWhoHoldsItAndSparesOurOwnServer) {
  struct Case {
    const char* name;
    std::vector<UdpBinding> bindings;
    uint32_t root;
    bool running;
    Verdict verdict;
    // A fragment of the reason, not the whole text, so wording around it may change without
    // breaking the case.
    const char* mustHold;
  } cases[] = {
      {"free", {{"0.0.0.0", 27015, 200}}, 0, false, Verdict::kPass, "UDP 8211 空闲"},
      {"another program",
       {{"0.0.0.0", 8211, 200}, {"::", 8211, 200}}, 0, false, Verdict::kFail,
       "udp_holder.exe (进程 200)"},
      {"our running server", {{"0.0.0.0", 8211, 101}}, 100, true, Verdict::kPass,
       "由本服务端使用: PalServer-Win64-Shipping-Cmd.exe (进程 101)"},
      // A server of this folder not (yet) taken back: its path says it is ours.
      {"left in our folder", {{"0.0.0.0", 8211, 300}}, 0, false, Verdict::kPass, "进程 300"},
      {"running, nobody on it", {}, 100, true, Verdict::kNotice, "仍在加载"},
      // A table without the owner (Wine keeps sockets in its server): still taken.
      {"owner not given", {{"0.0.0.0", 8211, 0}}, 0, false, Verdict::kFail, "未知程序"},
      {"ours and another", {{"0.0.0.0", 8211, 101}, {"127.0.0.1", 8211, 200}}, 100, true,
       Verdict::kFail, "udp_holder.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The port goes in as text, as a window box holds it, and has to be matched by number against
    // the bindings. In the first case process 200 sits on 27015, so 8211 still counts as free.
    const CheckRow row =
        PortRow("开服游戏端口", "8211", c.bindings, kProcesses, OursUnder(c.root), c.running);
    EXPECT_EQ(row.verdict, c.verdict) << row.reason;
    EXPECT_NE(row.reason.find(c.mustHold), std::string::npos) << row.reason;
  }
  // The held row names the process once, though it holds IPv4 and IPv6.
  const CheckRow twice = PortRow("开服游戏端口", "8211",
                                 std::vector<UdpBinding>{{"0.0.0.0", 8211, 200}, {"::", 8211, 200}},
                                 kProcesses, OursUnder(0), false);
  // The first and last occurrence are at the same place when the name stands there once. The name
  // being present at all is already required by the "another program" case, which uses the same
  // bindings.
  EXPECT_EQ(twice.reason.find("udp_holder.exe"), twice.reason.rfind("udp_holder.exe"));
  // An unreadable table and an invalid port say so.
  EXPECT_EQ(PortRow("开服游戏端口", "8211", std::nullopt, kProcesses, OursUnder(0), false).verdict,
            Verdict::kNotice);
  // Empty, zero, above 65535 and not a number. The binding list is empty, so a text accepted as a
  // port would pass as free; the failure can only come from the port text.
  for (const char* bad : {"", "0", "70000", "abc"}) {
    EXPECT_EQ(PortRow("开服游戏端口", bad, std::vector<UdpBinding>{}, kProcesses, OursUnder(0),
                      false)
                  .verdict,
              Verdict::kFail)
        << bad;
  }
}

TEST(NetcheckPorts, AStartIsRefusedOnlyForAPortHeldByAnotherProgram) {
  // Both ports are taken, but 200 is a foreign program while 300 is ours by its path. Only the
  // first may stop a start.
  const std::vector<UdpBinding> held = {{"0.0.0.0", 27015, 200}, {"0.0.0.0", 8211, 300}};
  // The refusal has to name the query port and its holder, although the game port is checked too
  // and is also in use.
  const std::string refusal = PortTakenRefusal("8211", "27015", held, kProcesses, OursUnder(0));
  EXPECT_NE(refusal.find("列表查询端口 UDP 27015"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("udp_holder.exe (进程 200)"), std::string::npos) << refusal;
  // Only our own server (left in this folder: it is taken back) on the port.
  EXPECT_EQ(PortTakenRefusal("8211", "27016", held, kProcesses, OursUnder(0)), "");
  // An empty string means the start may go ahead; with no bindings there is nothing to refuse.
  EXPECT_EQ(PortTakenRefusal("8211", "27015", {}, kProcesses, OursUnder(0)), "");
}

TEST(NetcheckPorts, EqualPortsFailByTheLaunchLinesOwnRule) {
  // The ports are compared as numbers, not as text: "08211" and "8211" are both 8211 and would
  // clash.
  EXPECT_EQ(PortsDifferRow("8211", "08211").verdict, Verdict::kFail);
  EXPECT_EQ(PortsDifferRow("8211", "27015").verdict, Verdict::kPass);
  // The full row set from a window with equal ports: the start is refused
  // too, and the listing row says why.
  FakeMainView view;
  view.texts[ids::kGamePortBox] = "8211";
  view.texts[ids::kQueryPortBox] = "8211";
  view.texts[ids::kServerNameBox] = "X";
  // The listing row passes when this box is off, so it has to be ticked for the equal ports to
  // show up there as a failure.
  view.checks[ids::kCommunityCheckbox] = true;
  CheckFacts facts;
  // Fills the facts from the window alone. The port table, processes and firewall state stay at
  // their defaults, so the two rows checked below depend on the texts and the tick set above.
  ReadWindowFacts(view, &facts);
  const std::vector<CheckRow> rows = BuildCheckRows(facts);
  // Rows are found by their index constants, so BuildCheckRows has to put each row at the place
  // its constant names.
  EXPECT_EQ(rows[kCheckPortsDiffer].verdict, Verdict::kFail);
  EXPECT_EQ(rows[kCheckCommunity].verdict, Verdict::kFail);
}

// ---- Firewall ----

// A rule of ours as the fix makes it, public networks included.
FirewallRule Ours(int port) { return KorvaneRule(port, kServerExe, true); }

// Strict names matter because removal picks out our rules by name: a loose match could delete a
// rule the user made with a similar name.
TEST(NetcheckFirewall, RuleNamesAndPortListsAreReadStrictly) {
  EXPECT_EQ(KorvaneRuleName(8211), "Korvane Palworld UDP 8211");
  for (const char* name : {"Korvane Palworld UDP 8211", "Korvane Palworld UDP 1",
                           "Korvane Palworld UDP 65535"}) {
    // Includes both ends of the valid range, 1 and 65535.
    EXPECT_TRUE(IsKorvaneRuleName(name)) << name;
  }
  // Rejected in turn: no number, a leading zero, a port above the range, a trailing blank, other
  // letter case, port zero, text in front, and a list in place of one port.
  for (const char* name : {"Korvane Palworld UDP ", "Korvane Palworld UDP 08211",
                           "Korvane Palworld UDP 65536", "Korvane Palworld UDP 8211 ",
                           "korvane palworld udp 8211", "Korvane Palworld UDP 0",
                           "My Korvane Palworld UDP 8211", "Korvane Palworld UDP 8211,27015"}) {
    EXPECT_FALSE(IsKorvaneRuleName(name)) << name;
  }
  // An empty list and "*" cover any port. Ranges include both ends, so 8211-8211 covers 8211, and
  // a blank after a comma is allowed. A word such as RPC covers no numbered port, and 82110 must
  // not match 8211 by its beginning.
  struct {
    const char* list;
    int port;
    bool covers;
  } lists[] = {{"*", 8211, true},       {"", 8211, true},           {"8211", 8211, true},
               {"8212", 8211, false},   {"8000-8300", 8211, true},  {"8212-8300", 8211, false},
               {"80, 8211", 8211, true}, {"27015,8211-8211", 8211, true}, {"RPC", 8211, false},
               {"82110", 8211, false}};
  for (const auto& c : lists) EXPECT_EQ(PortListCovers(c.list, c.port), c.covers) << c.list;
}

// Both ports need an allowing rule for UDP that fits the server program and the active profile;
// half of that is still a failure.
TEST(NetcheckFirewall, TheRowWantsBothUdpPortsLetInOnTheActiveProfile) {
  struct Case {
    const char* name;
    std::vector<FirewallRule> rules;
    Verdict verdict;
    // The fix offered with the row. It is kNone in the block case because a block outweighs
    // allowing rules: adding ours again would leave 8211 shut.
    CheckFix fix;
  } cases[] = {
      {"no rule", {}, Verdict::kFail, CheckFix::kAddFirewallRules},
      {"ours", {Ours(8211), Ours(27015)}, Verdict::kPass, CheckFix::kNone},
      {"only the game port", {Ours(8211)}, Verdict::kFail, CheckFix::kAddFirewallRules},
      {"the program, any port",
       {Rule("palserver", kFwProtocolUdp, "*", true, kServerExe)}, Verdict::kPass,
       CheckFix::kNone},
      {"another program's rule",
       {Rule("other", kFwProtocolUdp, "*", true, "C:\\other.exe")}, Verdict::kFail,
       CheckFix::kAddFirewallRules},
      {"TCP only", {Rule("tcp", kFwProtocolTcp, "8211,27015")}, Verdict::kFail,
       CheckFix::kAddFirewallRules},
      {"a block wins", {Ours(8211), Ours(27015), Rule("deny", kFwProtocolUdp, "8211", false)},
       Verdict::kFail, CheckFix::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The public profile is active, which Ours covers because it is built with public networks
    // included.
    FirewallState state{kFwProfilePublic, true, c.rules};
    // The second argument is the error text from reading the firewall; empty means the state was
    // read.
    const CheckRow row = FirewallRow(state, "", 8211, 27015, kServerExe);
    EXPECT_EQ(row.verdict, c.verdict) << row.reason;
    EXPECT_EQ(row.fix, c.fix);
  }
  // A rule for the private profile only does not help on a public network.
  FirewallRule privateOnly = Ours(8211);
  privateOnly.profiles = kFwProfilePrivate;
  FirewallRule query = Ours(27015);
  // The query port stays open on the public network, so the failure can only come from the game
  // port's narrower profile.
  FirewallState state{kFwProfilePublic, true, {privateOnly, query}};
  EXPECT_EQ(FirewallRow(state, "", 8211, 27015, kServerExe).verdict, Verdict::kFail);
  // Disabled rules count for nothing; a firewall that is off passes.
  state.rules = {Ours(8211), Ours(27015)};
  // Switches off the game port's rule and leaves the query port's rule on.
  state.rules[0].enabled = false;
  EXPECT_EQ(FirewallRow(state, "", 8211, 27015, kServerExe).verdict, Verdict::kFail);
  // The rule for 8211 is still disabled here, so the pass comes from the firewall being off and
  // not from the rules.
  state.enabledOnActive = false;
  EXPECT_EQ(FirewallRow(state, "", 8211, 27015, kServerExe).verdict, Verdict::kPass);
  // The same state passed one line earlier. With an error text the state can't be relied on, so
  // the row drops to a notice.
  EXPECT_EQ(FirewallRow(state, "no firewall", 8211, 27015, kServerExe).verdict, Verdict::kNotice);
}

// Starts from a mix of a foreign rule, one of ours for an outdated port and one for a current
// port, then follows the fix through the rules it leaves, the row's verdict, removal and refusal.
TEST(NetcheckFirewall, TheFixLeavesExactlyOurTwoRulesAndTheRowThenPasses) {
  FakeFirewall firewall;
  firewall.state.rules = {Rule("Steam", kFwProtocolUdp, "27036"),
                          Ours(9000),  // an earlier port of ours
                          Ours(8211)};
  FirewallState before;
  ASSERT_TRUE(firewall.Read(&before));
  // The port 27015 has no rule yet, so the row fails and offers the fix, even though 8211 is
  // already open.
  EXPECT_EQ(FirewallRow(before, "", 8211, 27015, kServerExe).fix, CheckFix::kAddFirewallRules);

  // The last argument leaves public networks out, while the seeded 8211 rule includes them. The
  // old rule therefore has to be replaced, not kept because its name already fits.
  ASSERT_TRUE(AddKorvaneRules(firewall, {8211, 27015}, kServerExe, false));
  std::vector<std::string> ours;
  for (const FirewallRule& r : firewall.state.rules) {
    if (r.name == "Steam") continue;
    ours.push_back(r.name);
    EXPECT_TRUE(r.inbound && r.allow && r.enabled);
    EXPECT_EQ(r.protocol, kFwProtocolUdp);
    // Takes the digits after the last blank of the name, so "Korvane Palworld UDP 8211" must open
    // port 8211 and nothing else.
    EXPECT_EQ(r.localPorts, r.name.substr(r.name.rfind(' ') + 1));
    EXPECT_EQ(r.application, kServerExe);
    // Compared for equality, not by a bit test, so a public bit left over from the seeded 8211
    // rule would fail here.
    EXPECT_EQ(r.profiles, kFwProfileDomain | kFwProfilePrivate);
  }
  // Comparing the whole list also catches a leftover rule for 9000 and a doubled 8211, and fixes
  // the order to that of the ports passed in.
  EXPECT_EQ(ours, (std::vector<std::string>{"Korvane Palworld UDP 8211",
                                            "Korvane Palworld UDP 27015"}));
  // The untouched Steam rule and our two.
  EXPECT_EQ(firewall.state.rules.size(), 3u);
  EXPECT_EQ(FirewallRow(firewall.state, "", 8211, 27015, kServerExe).verdict, Verdict::kPass);

  // Removing takes ours and only ours.
  firewall.state.rules.push_back(Rule("Korvane Palworld UDP 8211 (mine)", kFwProtocolUdp, "8211"));
  ASSERT_TRUE(RemoveKorvaneRules(firewall));
  // An ASSERT, because the lines below index into the list and must not run on a shorter one.
  ASSERT_EQ(firewall.state.rules.size(), 2u);
  EXPECT_EQ(firewall.state.rules[0].name, "Steam");
  EXPECT_EQ(firewall.state.rules[1].name, "Korvane Palworld UDP 8211 (mine)");

  // Equal ports make one rule; a firewall that refuses reports it.
  ASSERT_TRUE(AddKorvaneRules(firewall, {8211, 8211}, kServerExe, false));
  // The two foreign rules from above plus a single rule for 8211; handling each port separately
  // would have given four.
  EXPECT_EQ(firewall.state.rules.size(), 3u);
  // From here on Read, Add and Remove all fail, so both helpers have to pass a failure on to their
  // caller.
  firewall.refuse = true;
  EXPECT_FALSE(AddKorvaneRules(firewall, {8211, 27015}, kServerExe, false));
  EXPECT_FALSE(RemoveKorvaneRules(firewall));
}

// Our rules let in the server program of this folder alone, and leave the
// public network type out unless the host asked for it.
TEST(NetcheckFirewall, OurRulesAreForTheServerProgramAndPublicNetworksOnlyWhenAsked) {
  EXPECT_EQ(FirewallServerProgram("C:\\K"),
            JoinPath("C:\\K", "PaLWorld_Data\\steamapps\\common\\PalServer\\Pal\\Binaries\\Win64\\"
                                "PalServer-Win64-Shipping-Cmd.exe"));
  const struct {
    const char* situation;
    bool publicProfile;
    // Profile bits that are active on the machine; the rule covers the traffic when its own
    // profiles include them.
    int activeProfiles;
    const char* program;
    bool covers;
  } cases[] = {
      {"the server, at home", false, kFwProfilePrivate, kServerExe, true},
      {"the server, at work", false, kFwProfileDomain, kServerExe, true},
      {"the server, on a public network", false, kFwProfilePublic, kServerExe, false},
      {"the server, public ticked", true, kFwProfilePublic, kServerExe, true},
      {"another program on the port", true, kFwProfilePrivate, "C:\\Users\\x\\evil.exe", false},
      {"the server of another folder", true, kFwProfilePrivate,
       "D:\\Other\\PalServer-Win64-Shipping-Cmd.exe", false},
  };
  // Each case builds our rule for 8211 and asks whether it lets a given program in on that port.
  // The server of another folder has the same file name, so it is the full path that has to match.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    const FirewallRule rule = KorvaneRule(8211, kServerExe, c.publicProfile);
    EXPECT_EQ(RuleCovers(rule, c.activeProfiles, kFwProtocolUdp, 8211, c.program), c.covers);
  }
  // On a public network the missing rules say how to let friends in.
  FirewallState publicNet{kFwProfilePublic, true, {KorvaneRule(8211, kServerExe, false)}};
  // The same number serves as game and query port, so one rule covers both and the public network
  // is the one thing in the way.
  const CheckRow row = FirewallRow(publicNet, "", 8211, 8211, kServerExe);
  EXPECT_EQ(row.fix, CheckFix::kAddFirewallRules);
  // The reason has to mention the choice that includes public networks, since adding the same
  // rules again without it would change nothing.
  EXPECT_NE(row.reason.find(kPublicProfileChoice), std::string::npos) << row.reason;
  // Same rule, other network: on a private one it is enough.
  publicNet.activeProfiles = kFwProfilePrivate;
  EXPECT_EQ(FirewallRow(publicNet, "", 8211, 8211, kServerExe).verdict, Verdict::kPass);

  FakeFirewall firewall;
  // A rule with an empty application would not be tied to a program and would open the port to
  // whatever listens there, so an empty path must be refused.
  EXPECT_FALSE(AddKorvaneRules(firewall, {8211}, "", false)) << "never a rule for any program";
  // The refusal has to come before a rule is added, not after.
  EXPECT_TRUE(firewall.state.rules.empty());
  ASSERT_TRUE(AddKorvaneRules(firewall, {8211, 27015}, kServerExe, true));
  // A bit test is enough here, as the rules may hold the other profiles as well.
  for (const FirewallRule& r : firewall.state.rules) EXPECT_NE(r.profiles & kFwProfilePublic, 0);
}

// Here an allowing rule is the problem: the row warns when a rule lets any address reach the API
// or RCON port over TCP. It is a notice and not a failure. Rules for UDP alone, blocking rules and
// our own game rules must not set it off.
TEST(NetcheckFirewall, ARuleOpeningTheApiOrRconPortToEveryoneIsANotice) {
  struct Case {
    const char* name;
    FirewallRule rule;
    Verdict verdict;
  } cases[] = {
      {"REST API port", Rule("api", kFwProtocolTcp, "8212"), Verdict::kNotice},
      {"RCON port in a range", Rule("rcon", kFwProtocolTcp, "25000-26000"), Verdict::kNotice},
      {"the server program, every TCP port",
       Rule("palserver", kFwProtocolTcp, "*", true, kServerExe), Verdict::kNotice},
      {"any protocol", Rule("all", kFwProtocolAny, ""), Verdict::kNotice},
      {"UDP 8212 only", Rule("udp", kFwProtocolUdp, "8212"), Verdict::kPass},
      {"a block rule", Rule("deny", kFwProtocolTcp, "8212", false), Verdict::kPass},
      {"our game rules", Ours(8211), Verdict::kPass},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirewallState state{kFwProfilePrivate, true, {c.rule}};
    // Port 8212 stands for the API and 25575 for RCON. The range 25000-26000 is caught because
    // 25575 lies inside it, and the rule for any protocol is caught because it includes TCP and
    // its empty port list covers everything.
    const CheckRow row = ApiExposureRow(state, "", 8212, 25575, kServerExe);
    EXPECT_EQ(row.verdict, c.verdict) << row.reason;
    // With a notice the reason quotes the rule's name, so the user can find it among the
    // firewall's rules.
    if (c.verdict == Verdict::kNotice) {
      EXPECT_NE(row.reason.find("「" + c.rule.name + "」"), std::string::npos) << row.reason;
    }
  }
  // Restricted to the local subnet: not open to any address.
  FirewallRule local = Rule("api", kFwProtocolTcp, "8212");
  // Replaces the default, which counts as any address in the cases above.
  local.remoteAddresses = "LocalSubnet";
  FirewallState state{kFwProfilePrivate, true, {local}};
  EXPECT_EQ(ApiExposureRow(state, "", 8212, 25575, kServerExe).verdict, Verdict::kPass);
  EXPECT_EQ(RconPortFromWorldSettings("[/Script/Pal.PalGameWorldSettings]\n"
                                      "OptionSettings=(RCONEnabled=True,RCONPort=25580)\n"),
            25580);
  // Settings without an RCON port fall back to 25575.
  EXPECT_EQ(RconPortFromWorldSettings(""), 25575);
}

// ---- The elevated copy's arguments ----

TEST(NetcheckElevation, TheCopyTakesOnlyPortsInRangeAndNothingElse) {
  // The arguments are taken as a whole or not at all: one bad port, a blank, a third port or an
  // extra argument turns the entire command into kNone instead of being skipped. This matters
  // because the copy runs with raised rights.
  struct Case {
    std::vector<std::string> args;
    FirewallChange change;
    std::vector<int> ports;
    // Defaults to false, so just the case that allows public networks has to set it.
    bool publicProfile = false;
  } cases[] = {
      {{"--firewall-add=8211,27015"}, FirewallChange::kAdd, {8211, 27015}},
      {{"--firewall-add=1,65535"}, FirewallChange::kAdd, {1, 65535}},
      {{"--firewall-add=8211"}, FirewallChange::kAdd, {8211}},
      {{"--firewall-remove"}, FirewallChange::kRemove, {}},
      {{"--firewall-add=0,27015"}, FirewallChange::kNone, {}},
      {{"--firewall-add=65536"}, FirewallChange::kNone, {}},
      {{"--firewall-add=08211"}, FirewallChange::kNone, {}},
      {{"--firewall-add=+8211"}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211 "}, FirewallChange::kNone, {}},
      {{"--firewall-add= 8211"}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211,"}, FirewallChange::kNone, {}},
      {{"--firewall-add="}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211,27015,25575"}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211;netsh"}, FirewallChange::kNone, {}},
      {{"--firewall-add=99999999999"}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211", "--firewall-remove"}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211", "C:\\evil.exe"}, FirewallChange::kNone, {}},
      {{"--firewall-remove=8211"}, FirewallChange::kNone, {}},
      {{"--FIREWALL-REMOVE"}, FirewallChange::kNone, {}},
      {{"--firewall-add"}, FirewallChange::kNone, {}},
      {{}, FirewallChange::kNone, {}},
      // Public networks too: only as the one flag, right after the add.
      {{"--firewall-add=8211,27015", "--firewall-public"}, FirewallChange::kAdd, {8211, 27015},
       true},
      {{"--firewall-public"}, FirewallChange::kNone, {}},
      {{"--firewall-public", "--firewall-add=8211"}, FirewallChange::kNone, {}},
      {{"--firewall-remove", "--firewall-public"}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211", "--firewall-public", "--firewall-public"}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211", "--FIREWALL-PUBLIC"}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211", "--firewall-public=1"}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211", "--firewall-public "}, FirewallChange::kNone, {}},
      {{"--firewall-add=8211", "C:\\Other\\PalServer-Win64-Shipping-Cmd.exe"},
       FirewallChange::kNone, {}},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets make blanks at the ends visible in the trace, as in [--firewall-add=8211 ].
    for (const std::string& a : c.args) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const FirewallCommand command = ParseFirewallArguments(c.args);
    EXPECT_EQ(command.change, c.change);
    // Refused cases expect an empty list. For "--firewall-add=8211" followed by
    // "--firewall-remove", the port read from the first argument must not stay in the result.
    EXPECT_EQ(command.ports, c.ports);
    // Has to be false for refused commands too, even when a valid public flag was among the
    // arguments.
    EXPECT_EQ(command.publicProfile, c.publicProfile);
  }
  // What the panel passes parses back to the same change.
  EXPECT_EQ(ParseFirewallArguments(FirewallArguments(FirewallChange::kAdd, {8211, 27015})).ports,
            (std::vector<int>{8211, 27015}));
  // FirewallArguments writes the public flag and ParseFirewallArguments reads it; a change to the
  // spelling on one side alone breaks here.
  EXPECT_TRUE(ParseFirewallArguments(FirewallArguments(FirewallChange::kAdd, {8211}, true))
                  .publicProfile);
  EXPECT_EQ(ParseFirewallArguments(FirewallArguments(FirewallChange::kRemove, {})).change,
            FirewallChange::kRemove);
  // Any --firewall argument makes the process the copy (which then refuses).
  EXPECT_TRUE(IsFirewallCopy({"--autostart", "--firewall-add=8211"}));
  // The test is on the beginning of the argument, so a misspelt one still counts as the copy and
  // ends in a refusal instead of opening the normal window.
  EXPECT_TRUE(IsFirewallCopy({"--firewallx"}));
  EXPECT_FALSE(IsFirewallCopy({"--autostart"}));
  EXPECT_FALSE(IsFirewallCopy({}));
}

// ---- Addresses ----

TEST(NetcheckAddress, AddressesAreSortedIntoReachableAndNot) {
  struct {
    const char* text;
    AddressKind kind;
  } cases[] = {
      {"203.0.113.7", AddressKind::kPublic},      {"8.8.8.8", AddressKind::kPublic},
      {"10.1.2.3", AddressKind::kPrivate},        {"172.16.0.1", AddressKind::kPrivate},
      {"172.31.255.255", AddressKind::kPrivate},  {"172.32.0.1", AddressKind::kPublic},
      {"192.168.1.10", AddressKind::kPrivate},    {"100.64.0.1", AddressKind::kCarrierNat},
      {"100.127.255.254", AddressKind::kCarrierNat}, {"100.63.255.255", AddressKind::kPublic},
      {"100.128.0.1", AddressKind::kPublic},      {"127.0.0.1", AddressKind::kLoopback},
      {"169.254.3.4", AddressKind::kLinkLocal},   {"0.0.0.0", AddressKind::kUnspecified},
      {"2001:db8::1", AddressKind::kPublic},      {"fd12:3456::1", AddressKind::kPrivate},
      {"fe80::1", AddressKind::kLinkLocal},       {"::1", AddressKind::kLoopback},
      {"256.1.1.1", AddressKind::kNotAddress},    {"1.2.3", AddressKind::kNotAddress},
      {"01.2.3.4", AddressKind::kNotAddress},     {" 1.2.3.4", AddressKind::kNotAddress},
      {"<html>", AddressKind::kNotAddress},       {"", AddressKind::kNotAddress},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyAddress(c.text), c.kind) << c.text;
}

TEST(NetcheckAddress, TheRowSaysPlainlyWhenFriendsCannotReachTheHost) {
  struct Case {
    // The address an outside service saw. No value means the question is still open; an empty
    // string means it ended without an address. The two give different verdicts, so they must not
    // be merged.
    std::optional<std::string> echoed;
    // What the user typed as the public address. Empty skips the comparison; a private address
    // there fails even when the echoed one is fine, while another public address is just a notice,
    // as it may still be right.
    const char* box;
    Verdict verdict;
    const char* mustHold;
  } cases[] = {
      {std::nullopt, "", Verdict::kPending, "正在询问"},
      {std::string(), "", Verdict::kNotice, "没有给出地址"},
      {std::string("203.0.113.7"), "", Verdict::kPass, "UDP 8211 转发到本机"},
      {std::string("100.72.1.2"), "", Verdict::kFail, "运营商级 NAT"},
      {std::string("192.168.1.2"), "", Verdict::kFail, "内网地址"},
      {std::string("203.0.113.7"), "192.168.1.2", Verdict::kFail, "「公网IP」"},
      {std::string("203.0.113.7"), "198.51.100.1", Verdict::kNotice, "不同"},
      {std::string("203.0.113.7"), "203.0.113.7", Verdict::kPass, "转发"},
  };
  for (const Case& c : cases) {
    // value_or keeps the trace from reading an optional that has no value in the first case.
    SCOPED_TRACE(c.echoed.value_or("(asking)") + " / " + c.box);
    const CheckRow row = PublicAddressRow(c.echoed, c.box, "8211");
    EXPECT_EQ(row.verdict, c.verdict) << row.reason;
    EXPECT_NE(row.reason.find(c.mustHold), std::string::npos) << row.reason;
  }
}

// ---- Listing, API, report ----

TEST(NetcheckRows, CommunityListingAndApiRows) {
  // With listing off the row passes before name and launch line matter, so empty texts are fine.
  EXPECT_EQ(CommunityRow(false, "", "", "").verdict, Verdict::kPass);
  EXPECT_EQ(CommunityRow(true, "X", "\"PalServer.exe\" -port=8211 -publiclobby", "").verdict,
            Verdict::kPass);
  // The same line as above without -publiclobby: the tick in the window is not enough, the launch
  // line itself has to carry the switch.
  EXPECT_EQ(CommunityRow(true, "X", "\"PalServer.exe\" -port=8211", "").verdict, Verdict::kFail);
  // A name made of blanks counts as no name, even though the launch line is right.
  EXPECT_EQ(CommunityRow(true, "  ", "\"PalServer.exe\" -publiclobby", "").verdict,
            Verdict::kFail);

  // One probe is carried through the stages in order, each step adding a fact. Earlier stages
  // decide first: while the API is off or the server is down, the answer is not looked at.
  ApiProbe probe;
  EXPECT_EQ(RestApiRow(probe).verdict, Verdict::kNotice);  // off
  probe.enabled = true;
  EXPECT_EQ(RestApiRow(probe).verdict, Verdict::kNotice);  // not running
  probe.serverRunning = true;
  // Enabled and running but not yet asked, so there is no answer to judge.
  EXPECT_EQ(RestApiRow(probe).verdict, Verdict::kPending);
  probe.asked = true;
  probe.answer = Failed(ErrorCode::kUnreachable);
  EXPECT_EQ(RestApiRow(probe).verdict, Verdict::kFail);
  // An answer that refuses the password gets its own text, apart from a server that can't be
  // reached, because the user has to mend something different.
  probe.answer = Failed(ErrorCode::kUnauthorized);
  probe.httpStatus = 401;
  EXPECT_NE(RestApiRow(probe).reason.find("拒绝了管理员密码"), std::string::npos);
  // Back to success; otherwise the old failure would outweigh the 200 set next.
  probe.answer = {};
  probe.httpStatus = 200;
  probe.version = "v0.6.1";
  const CheckRow ok = RestApiRow(probe);
  EXPECT_EQ(ok.verdict, Verdict::kPass);
  // The port comes from ApiProbe's default, as this test never sets one.
  EXPECT_NE(ok.reason.find("127.0.0.1:8212"), std::string::npos);
}

// Runs the path from window to facts to rows to report, then checks both sides: secrets and
// outside addresses are gone, while what is needed to help the user is still there.
TEST(NetcheckReport, HoldsEveryRowAndNoPasswordOrAddress) {
  FakeMainView view;
  view.texts[ids::kGamePortBox] = "8211";
  view.texts[ids::kQueryPortBox] = "27015";
  view.texts[ids::kServerNameBox] = "Friends";
  view.texts[ids::kAdminPasswordBox] = "AdminSecret99";
  view.texts[ids::kJoinPasswordBox] = "JoinSecret77";
  view.texts[ids::kPublicIpBox] = "198.51.100.23";
  view.checks[ids::kCommunityCheckbox] = true;
  CheckFacts facts;
  ReadWindowFacts(view, &facts);
  // The facts below are set after ReadWindowFacts, so reading the window can't overwrite them.
  // Process 200 on 8211 makes the port row fail and puts a program name into the report.
  facts.udp = std::vector<UdpBinding>{{"0.0.0.0", 8211, 200}};
  facts.processes = kProcesses;
  facts.echoedAddress = "203.0.113.7";
  facts.firewall = {kFwProfilePrivate, true, {Ours(8211)}};
  // Filled by position, so the values must follow the order of ApiProbe's fields. The empty braces
  // are the answer and mean success.
  facts.api = {true, 8212, true, true, {}, 200, "v0.6.1"};
  // The launch line holds both passwords; the listing row must not pass them on.
  ASSERT_NE(facts.launchLine.find("AdminSecret99"), std::string::npos);
  // Not const, because the next step plants secrets in a finished row to prove that BuildReport
  // itself cleans the text.
  std::vector<CheckRow> rows = BuildCheckRows(facts);
  // A reason that somehow carried a secret or a player's address.
  rows[kCheckRestApi].reason += " AdminSecret99 FileSecret55 player 93.184.216.34";
  // SecretsFor gathers what must be hidden from the window, the password passed in and the facts.
  // The planted player address is in none of these, so it has to be found by its form.
  const std::string report = BuildReport(rows, "2026年1月2日 - 03时:04分:05秒", "1.0.0.5",
                                         SecretsFor(view, "FileSecret55", facts));
  // Each row must appear with its verdict and name, so cleaning the text can't silently drop a
  // row.
  for (const CheckRow& row : rows) {
    EXPECT_NE(report.find("[" + std::string(VerdictText(row.verdict)) + "] " + row.name + ": "),
              std::string::npos)
        << row.name;
  }
  // The last address is the planted one; the other two come from the outside service and the
  // window.
  for (const char* secret : {"AdminSecret99", "JoinSecret77", "FileSecret55", "203.0.113.7",
                             "198.51.100.23", "93.184.216.34"}) {
    EXPECT_EQ(report.find(secret), std::string::npos) << secret << "\n" << report;
  }
  EXPECT_NE(report.find("203.0.*.*"), std::string::npos) << report;
  // The loopback address says nothing about the host and must stay whole, port included.
  EXPECT_NE(report.find("127.0.0.1:8212"), std::string::npos) << report;
  // The version has four numbers with dots like an address, yet it must not be masked.
  EXPECT_NE(report.find("Korvane 版本: 1.0.0.5"), std::string::npos);
  EXPECT_NE(report.find("udp_holder.exe (进程 200)"), std::string::npos);
}

}  // namespace
}  // namespace korvane
