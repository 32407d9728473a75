/*
 * Joins the facts of the main window and the system into the full list of check rows, and collects
 * what the report has to mask. ReadWindowFacts fills the window's share of CheckFacts,
 * BuildCheckRows hands each rule its part, and SecretsFor reads the same facts, so it must run
 * after the window and address facts are filled in.
 */
#include "netcheck/connection_checks.h"

#include "common/control_ids.h"
#include "netcheck/address_check.h"
#include "netcheck/firewall_rules.h"
#include "server/launch_command.h"

namespace korvane {

// Writes only the window's members and leaves the others as the caller set them.
void ReadWindowFacts(const MainView& view, CheckFacts* facts) {
  facts->gamePort = view.Text(ids::kGamePortBox);
  facts->queryPort = view.Text(ids::kQueryPortBox);
  facts->serverName = view.Text(ids::kServerNameBox);
  facts->publicIp = view.Text(ids::kPublicIpBox);
  facts->listed = view.Checked(ids::kCommunityCheckbox);
  const LaunchCommand command = BuildLaunchCommandLine(view);
  // Both members are written on every read, so a line or refusal from an earlier read cannot
  // linger beside the new result.
  facts->launchLine = command.ok ? command.line : std::string();
  facts->launchRefusal = command.ok ? std::string() : command.refusal;
}

std::vector<CheckRow> BuildCheckRows(const CheckFacts& f) {
  // Sized up front and filled by index, so the order of the calls does not matter. A new
  // CheckIndex without an assignment here would show as a nameless pending row.
  std::vector<CheckRow> rows(kCheckCount);
  rows[kCheckGamePort] = PortRow(kCheckNames[kCheckGamePort], f.gamePort, f.udp, f.processes,
                                 f.isOurs, f.serverRunning);
  rows[kCheckQueryPort] = PortRow(kCheckNames[kCheckQueryPort], f.queryPort, f.udp, f.processes,
                                  f.isOurs, f.serverRunning);
  rows[kCheckPortsDiffer] = PortsDifferRow(f.gamePort, f.queryPort);
  rows[kCheckFirewall] = FirewallRow(f.firewall, f.firewallError, PortFromText(f.gamePort),
                                     PortFromText(f.queryPort), f.serverExe);
  rows[kCheckApiExposure] =
      ApiExposureRow(f.firewall, f.firewallError, f.apiPort, f.rconPort, f.serverExe);
  rows[kCheckCommunity] = CommunityRow(f.listed, f.serverName, f.launchLine, f.launchRefusal);
  rows[kCheckPublicAddress] = PublicAddressRow(f.echoedAddress, f.publicIp, f.gamePort);
  rows[kCheckRestApi] = RestApiRow(f.api);
  return rows;
}

ReportSecrets SecretsFor(const MainView& view, const std::string& fileAdminPassword,
                         const CheckFacts& facts) {
  ReportSecrets secrets;
  // The password in the settings file may differ from the one in the window, so both are
  // collected.
  for (const std::string& p : {view.Text(ids::kAdminPasswordBox),
                               view.Text(ids::kJoinPasswordBox), fileAdminPassword}) {
    if (!p.empty()) secrets.passwords.push_back(p);
  }
  if (facts.echoedAddress && !facts.echoedAddress->empty()) {
    secrets.addresses.push_back(*facts.echoedAddress);
  }
  if (!facts.publicIp.empty()) secrets.addresses.push_back(facts.publicIp);
  return secrets;
}

}  // namespace korvane
