/*
 * Turns a process started with the firewall arguments into a one-shot helper that adds or removes
 * the rules and returns an exit code; a plain panel gets nullopt and carries on starting.
 */
#include "app/firewall_copy_win.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "common/app_paths.h"
#include "common/wide_win.h"
#include "netcheck/firewall_args.h"
#include "netcheck/firewall_rules.h"
#include "platform/firewall_win.h"
#include "platform/process_win.h"
#include "platform/win_util.h"

namespace korvane {

std::string FirewallServerProgramHere() {
  return FirewallServerProgram(RunDirFromExePath(FinalPathOf(OwnExecutablePath())));
}

std::optional<int> RunFirewallCopyIfAsked() {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv) return std::nullopt;
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(Narrow(argv[i]));
  LocalFree(argv);
  if (!IsFirewallCopy(args)) return std::nullopt;
  const FirewallCommand command = ParseFirewallArguments(args);
  // Still an exit code, not nullopt: wWinMain would take nullopt for a panel and go on to open its
  // window in this process.
  if (command.change == FirewallChange::kNone) return kFirewallCopyRefused;
  WinFirewall firewall;
  // Every change other than kNone and kAdd lands in the removal branch, including values added to
  // FirewallChange later.
  const Status done = command.change == FirewallChange::kAdd
                          ? AddKorvaneRules(firewall, command.ports, FirewallServerProgramHere(),
                                            command.publicProfile)
                          : RemoveKorvaneRules(firewall);
  return done ? kFirewallCopyDone : kFirewallCopyFailed;
}

}  // namespace korvane
