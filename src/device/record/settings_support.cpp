/*
 * Works out from a DeviceInfo which setting:: bits a device can supply, combining the capability
 * bits in supportedMask, the firmware flags verKnown and version, and the trait. The two trait
 * readers return -1 while the trait is unknown. SettingsSupportedBy uses them differently: radio
 * settings count unless the answer is 0, while cellular settings need exactly 1.
 */
#include "device/record/settings_support.h"

#include "device/record/protocol_device_type.h"

namespace vesk {
namespace {

// An old-firmware device knows PADC ("hertz") from this version on.
constexpr int32_t kOldestPadcVersion = 165;

}  // namespace

int TraitHasRadio(const DeviceInfo& info) {
  if ((info.trait & kTraitKnown) == 0) {
    return -1;
  }
  return (info.trait & kTraitRadioFitted) != 0 ? 1 : 0;
}

int TraitHasCellular(const DeviceInfo& info) {
  if ((info.trait & kTraitKnown) == 0) {
    return -1;
  }
  // The cellular bit only counts on an Rvan; any other kind gives 0 even when the bit is set.
  return info.typeCode == device_type::kRvan && (info.trait & kTraitCellularFitted) != 0 ? 1 : 0;
}

uint32_t SettingsSupportedBy(const DeviceInfo& info) {
  const uint32_t can = info.supportedMask;
  auto has = [can](uint32_t bit) { return (can & bit) != 0; };
  // Identity, name and trait are offered for every device.
  uint32_t mask = setting::kIdentity | setting::kName | setting::kTrait;
  if (info.verKnown != 0) {
    mask |= setting::kSerialNumber;  // the old firmware's "show" has no serial number
  }
  if (has(capability::kWakeAndPadc)) {
    mask |= setting::kWake;
    // This is the same 165 cutoff PADCCommand applies. An old-firmware device at 164 gets wake but
    // not PADC; at 165 it gets both.
    if (info.verKnown != 0 || info.version >= kOldestPadcVersion) {
      mask |= setting::kPadc;
    }
  }
  if (has(capability::kPorts)) {
    mask |= setting::kPorts;
  }
  if (has(capability::kLoggerIdentity)) {
    mask |= setting::kDeviceId | setting::kReport | setting::kDepth | setting::kSite |
            setting::kTimeZone;
  }
  if (has(capability::kPosition)) {
    mask |= setting::kLatitude | setting::kLongitude;
  }
  if (has(capability::kRadioMode)) {
    mask |= setting::kRmode;
  }
  // An unknown trait (-1) passes this test, so the radio settings are still requested.
  if (has(capability::kRadio) && TraitHasRadio(info) != 0) {
    mask |= setting::kRadio;
  }
  if (has(capability::kDataParameter)) {
    mask |= setting::kDataParameter;
  }
  if (has(capability::kBuildInfo)) {
    mask |= setting::kBuild;
  }
  if (has(capability::kAdcCalibration)) {
    mask |= setting::kAdc30 | setting::kAdc15;
  }
  // An unknown trait (-1) fails here, so cellular settings wait until the trait has been read.
  if (TraitHasCellular(info) == 1) {
    mask |= setting::kApn | setting::kApnUser | setting::kApnPassword | setting::kAuthKey |
            setting::kHost | setting::kIpPort;
  }
  return mask;
}

}  // namespace vesk
