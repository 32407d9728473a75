// The elevated second copy of Korvane that changes Windows Firewall for the
// connection checks. The panel starts it with the "runas" verb and one
// argument naming the ports (netcheck/firewall_args.h); nothing else of its
// command line is used.
#pragma once

#include <optional>

namespace korvane {

// When this process is that copy: makes the change (or refuses arguments
// out of place) and returns the exit code; nothing when it is a panel.
// COM must be initialised on the calling thread.
std::optional<int> RunFirewallCopyIfAsked();

}  // namespace korvane
