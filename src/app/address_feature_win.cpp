#include "app/address_feature_win.h"

#include "address/join_address.h"
#include "common/tool_settings.h"
#include "platform/message_pump_win.h"

namespace korvane {

void AddressFeature::CopyJoinAddress() {
  // Read at each click: an edited file takes effect without a restart.
  const AddressServices services{
      ReadToolSetting(context_.paths, settings::kMakerAddressService,
                      kDefaultMakerAddressService),
      ReadToolSetting(context_.paths, settings::kPublicAddressService,
                      kDefaultPublicAddressService)};
  // The services are asked on a thread of their own: the panel answers
  // while a slow or dead service is waited for. A second click meanwhile
  // is not a second lookup.
  if (lookingUp_) return;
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
  if (address) CopyJoinAddressText(context_.view, clipboard_, *address);
}

}  // namespace korvane
