// Copying the join address (public address and game port) to the clipboard.
#pragma once

#include "app/context_win.h"
#include "platform/clipboard_win.h"

namespace korvane {

class AddressFeature {
 public:
  explicit AddressFeature(const AppContext& context)
      : context_(context), clipboard_(context.mainWindow) {}

  void CopyJoinAddress();

 private:
  const AppContext& context_;
  WinClipboard clipboard_;
  bool lookingUp_ = false;  // a lookup is being waited for
};

}  // namespace korvane
