#include "app/address_feature_win.h"

#include "address/join_address.h"
#include "common/tool_settings.h"

namespace korvane {

void AddressFeature::CopyJoinAddress() {
  // Read at each click: an edited file takes effect without a restart.
  const AddressServices services{
      ReadToolSetting(context_.paths, settings::kMakerAddressService, kMakerAddress),
      ReadToolSetting(context_.paths, settings::kPublicAddressService,
                      kDefaultPublicAddressService)};
  korvane::CopyJoinAddress(context_.view, context_.http, clipboard_, services);
}

}  // namespace korvane
