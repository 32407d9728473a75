// Every row of the connection checks from one set of facts: what the main
// window holds, the UDP and process tables, the firewall, the addresses
// and the API's answer. The window gathers the facts; this builds the rows
// and the report's secrets.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/main_view.h"
#include "netcheck/check_rows.h"

namespace korvane {

struct CheckFacts {
  // From the main window.
  std::string gamePort;
  std::string queryPort;
  std::string serverName;
  std::string publicIp;
  bool listed = false;
  std::string launchLine;     // what a start would pass
  std::string launchRefusal;  // or why it would be refused
  // The system.
  std::optional<std::vector<UdpBinding>> udp;  // nothing: unreadable
  std::vector<ProcessEntry> processes;
  std::function<bool(uint32_t pid)> isOurs;
  bool serverRunning = false;
  FirewallState firewall;
  std::string firewallError;  // non-empty: the firewall could not be read
  std::string serverExe;      // the game server's program
  int apiPort = 8212;
  int rconPort = 25575;
  // Answers that come later (nothing while they are awaited).
  std::optional<std::string> echoedAddress;
  ApiProbe api;
};

// The main window's part of the facts (the launch line as a start builds it).
void ReadWindowFacts(const MainView& view, CheckFacts* facts);

std::vector<CheckRow> BuildCheckRows(const CheckFacts& facts);

// The passwords of the window and of the game's settings file, and the
// host's addresses, for the report to leave out.
ReportSecrets SecretsFor(const MainView& view, const std::string& fileAdminPassword,
                         const CheckFacts& facts);

}  // namespace korvane
