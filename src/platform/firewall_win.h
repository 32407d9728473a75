// Windows Firewall through its COM interface (INetFwPolicy2). Reading works
// for any user; adding and removing rules needs an elevated process. The
// calling thread must have COM initialised.
#pragma once

#include "platform/firewall.h"

namespace korvane {

class WinFirewall : public Firewall {
 public:
  Status Read(FirewallState* state) override;
  Status Add(const FirewallRule& rule) override;
  Status Remove(const std::string& name) override;
};

}  // namespace korvane
