// Wiring of the join-address copy into the main window.
#include <memory>

#include "address/join_address.h"
#include "app/app.h"
#include "app/tool_settings.h"
#include "platform/clipboard_win.h"

namespace korvane {

struct AddressWiring {
  explicit AddressWiring(HWND owner) : clipboard(owner) {}
  WinClipboard clipboard;
};

void App::InitAddress() { address = std::make_shared<AddressWiring>(mainWindow); }

void App::OnCopyJoinAddress() {
  if (!address || !view || !http) return;
  // Read at each click: an edited file takes effect without a restart.
  const AddressServices services{
      ReadToolSetting(paths, kSectionProgram, kKeyMakerAddressService, kMakerAddress),
      ReadToolSetting(paths, kSectionProgram, kKeyPublicAddressService,
                      kDefaultPublicAddressService)};
  CopyJoinAddress(*view, *http, address->clipboard, services);
}

}  // namespace korvane
