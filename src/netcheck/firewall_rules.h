// The firewall side of the connection checks: which inbound rules let
// friends in on the game's UDP ports, which ones open the REST API or RCON
// port to everyone, and the two rules the panel adds ("Korvane Palworld
// UDP <port>") and removes (only rules of that name).
#pragma once

#include <string>
#include <vector>

#include "netcheck/check_rows.h"
#include "platform/firewall.h"

namespace korvane {

// "Korvane Palworld UDP <port>"
std::string KorvaneRuleName(int port);
// Whether a rule's name is exactly one of ours (a port 1-65535 written
// without leading zeros).
bool IsKorvaneRuleName(const std::string& name);
// Inbound, allow, UDP on `port` for the server program `program` alone,
// from any address (friends come from anywhere), on the domain and private
// network types; the public one (a café's or a hotel's network) only when
// the host asks for it.
FirewallRule KorvaneRule(int port, const std::string& program, bool publicProfile);
// The connection checks window's choice that adds the public type.
constexpr char kPublicProfileChoice[] = "也允许公用网络 (不推荐)";
// The program those rules let in: the game server under the panel's folder
// `runDir` (the folder Korvane.exe is in).
std::string FirewallServerProgram(const std::string& runDir);

// Whether a rule's port list ("*", "", "8211", "8000-8300,27015") takes in
// `port`. Keyword lists ("RPC", "IPHTTPS"...) take in none.
bool PortListCovers(const std::string& ports, int port);
// Whether an enabled inbound rule applies on `activeProfiles` to traffic of
// `protocol` to `port` of the program `exePath`.
bool RuleCovers(const FirewallRule& rule, int activeProfiles, int protocol, int port,
                const std::string& exePath);

// The firewall row: both UDP ports let in on the active profile (a block
// rule wins over an allow rule, as in the firewall). `readError` non-empty:
// the firewall could not be read.
CheckRow FirewallRow(const FirewallState& state, const std::string& readError, int gamePort,
                     int queryPort, const std::string& serverExe);

// The exposure row: no inbound allow rule opens TCP `apiPort` (REST API)
// or `rconPort` (RCON) to any address.
CheckRow ApiExposureRow(const FirewallState& state, const std::string& readError, int apiPort,
                        int rconPort, const std::string& serverExe);

// The fix: every rule of ours goes, then one per port (once when the two
// are equal), each as KorvaneRule makes it. The other rules are left alone.
Status AddKorvaneRules(Firewall& firewall, const std::vector<int>& ports,
                       const std::string& program, bool publicProfile);
// Removes every rule whose name is one of ours, and nothing else.
Status RemoveKorvaneRules(Firewall& firewall);

// The RCON settings of the game's settings file: RCONPort (default 25575).
int RconPortFromWorldSettings(const std::string& settingsText);

}  // namespace korvane
