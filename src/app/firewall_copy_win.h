// The elevated second copy of Korvane that changes Windows Firewall for the
// connection checks. The panel starts it with the "runas" verb and one
// argument naming the ports (netcheck/firewall_args.h) and, when the host
// asks, the flag for public networks; nothing else of its command line is
// used.
#pragma once

#include <optional>
#include <string>

namespace korvane {

// The game server program under this panel's folder, which the rules let
// in, as the file system finally names it. The elevated copy derives it
// from its own location, never from its command line.
std::string FirewallServerProgramHere();

// When this process is that copy: makes the change (or refuses arguments
// out of place) and returns the exit code; nothing when it is a panel.
// COM must be initialised on the calling thread.
std::optional<int> RunFirewallCopyIfAsked();

}  // namespace korvane
