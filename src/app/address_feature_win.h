// The join address: a click on 复制游戏联机地址 shows the public and the LAN
// join address in a window of their own and copies the public one.
#pragma once

#include "address/join_address_window_win.h"
#include "app/context_win.h"
#include "platform/clipboard_win.h"

namespace korvane {

class AddressFeature {
 public:
  explicit AddressFeature(const AppContext& context)
      : context_(context), clipboard_(context.mainWindow), window_(clipboard_) {}

  void CopyJoinAddress();

 private:
  const AppContext& context_;
  WinClipboard clipboard_;
  JoinAddressWindow window_;
  bool lookingUp_ = false;  // a lookup is being waited for
};

}  // namespace korvane
