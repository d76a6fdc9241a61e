/*
 * Checks that a device's firmware version lies inside its descriptor's window, from min to max
 * inclusive. Outside it, builds a message naming the bound that was crossed, then refuses; in
 * service or factory mode it asks the user instead and lets them force the update.
 */
#include "update/version_window.h"

#include "update/front_end.h"
#include "update/update_messages.h"
#include "update/updater_state.h"

namespace vesk {

std::string VersionText(int64_t version) {
  return TwoDecimals(version);
}

bool CheckVersionWindow(UpdaterState& state, const DeviceDescriptor& descriptor) {
  if (!descriptor.checkVersionWindow) {
    return true;
  }
  const bool tooNew = descriptor.deviceVersion > descriptor.maxVersion;
  if (!tooNew && descriptor.deviceVersion >= descriptor.minVersion) {
    return true;
  }
  const bool mayForce = state.repMode || state.factoryMode;
  const std::string text =
      VersionWindowText(state.windowCaption, state.productName, descriptor.deviceVersion,
                        tooNew ? descriptor.maxVersion : descriptor.minVersion, !tooNew, mayForce);
  if (mayForce) {
    // Every answer from Ask other than -40 lets the update go on.
    return state.frontEnd->Ask(text, kCaptionVersionWindow) != -40;
  }
  state.frontEnd->TellUser(text, kCaptionVersionWindow, MessageStyle::kError);
  return false;
}

}  // namespace vesk
