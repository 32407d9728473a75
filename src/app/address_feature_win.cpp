#include "app/address_feature_win.h"

#include "address/join_address.h"
#include "common/control_ids.h"
#include "common/text.h"
#include "common/tool_settings.h"
#include "platform/local_addresses.h"
#include "platform/message_pump_win.h"

namespace korvane {

void AddressFeature::CopyJoinAddress() {
  // A second click meanwhile is not a second lookup.
  if (lookingUp_) return;
  // The address the host typed is the one friends use: nothing to ask.
  const std::string typed = TrimWhiteSpace(context_.view.Text(ids::kPublicIpBox));
  std::string lookedUp;
  if (typed.empty()) {
    // Read at each click: an edited file takes effect without a restart.
    const AddressServices services{
        ReadToolSetting(context_.paths, settings::kMakerAddressService,
                        kDefaultMakerAddressService),
        ReadToolSetting(context_.paths, settings::kPublicAddressService,
                        kDefaultPublicAddressService)};
    // The services are asked on a thread of their own: the panel answers
    // while a slow or dead service is waited for.
    lookingUp_ = true;
    HttpClient& http = context_.http;
    const std::optional<std::string> address = LookUpWhileWaiting(
        [&http, services] { return LookUpPublicAddress(http, services); },
        [] {
          const bool open = PumpPending();
          Sleep(10);
          return open;
        });
    lookingUp_ = false;
    if (!address) return;  // the program is closing
    lookedUp = *address;
  }
  const JoinAddressView view =
      MakeJoinAddressView(typed, lookedUp, PickLanAddress(ListLocalAddresses()),
                          context_.view.Text(ids::kGamePortBox));
  // Only an address goes on the clipboard; without a public one it keeps
  // what it had and the window says why.
  const std::string status = view.publicJoin.empty()
                                 ? "剪贴板未改动: 没有公网地址可复制"
                                 : CopyToClipboard(clipboard_, view.publicJoin);
  window_.Show(context_.instance, context_.mainWindow, view, status);
}

}  // namespace korvane
