/*
 * Decides whether a settings file may go to the connected device. AskDeviceWhoItIs refreshes only
 * identifying fields on the link and builds an owner from them. Afterwards it puts back the fields
 * it overwrote, so the file contents already loaded into the link, which restore sends next, stay
 * as they were. OtherDeviceReason then compares the file's owner with the device's owner.
 */
#include "cli/commands/restore_identity.h"

#include "cli/commands/settings_transfer.h"
#include "device/link/vesk_protocol.h"
#include "device/record/instrument_settings.h"
#include "device/sdi12/vesk_sdi12.h"
#include "device/settings_file/settings_file.h"

namespace vesk::cli {

SettingsOwner AskDeviceWhoItIs(Vesk_protocol& link, bool sensor) {
  if (sensor) {
    // These five fields may hold the file's values; they are saved here so the queries below
    // cannot overwrite what will be sent.
    VeskSDI12& sdi = *link.sdi;
    const char address = sdi.address;
    const auto identity = sdi.identity;
    const uint32_t version = sdi.sensorVersion;
    const auto sn = sdi.sn;
    const char typeChar = sdi.typeChar;
    // The sensor queries need the reader in pass-through, and the reader goes back to its command
    // line right after.
    EnterPassThrough(link);
    sdi.SDIGetSensorVersion();
    sdi.SDIGetSensorSN();
    sdi.SDIGetSensorType();
    LeavePassThrough(link);
    SettingsOwner owner = OwnerOfDevice(link, std::nullopt);
    sdi.address = address;
    sdi.identity = identity;
    sdi.sensorVersion = version;
    sdi.sn = sn;
    sdi.typeChar = typeChar;
    return owner;
  }
  if (SettingsFamilyOf(link.deviceType) == SettingsFamily::kInstrument) {
    // The whole instrument record is saved and put back around the serial number query.
    const InstrumentSettings kept = link.instrument;
    link.GetInstInfo(inst::kSerialNumber);
    SettingsOwner owner = OwnerOfDevice(link, std::nullopt);
    link.instrument = kept;
    return owner;
  }
  return OwnerOfDevice(link, std::nullopt);
}

std::string OtherDeviceReason(const SettingsOwner& saved, const SettingsOwner& device,
                              const std::string& file) {
  // Only what the device positively says counts against a file: a device that lost its serial
  // number (or never had one) may get its settings back.
  const bool otherKind = !saved.kind.empty() && !device.kind.empty() && saved.kind != device.kind;
  const bool otherSerial = !saved.serialNumber.empty() && !device.serialNumber.empty() &&
                           saved.serialNumber != device.serialNumber;
  if (!otherKind && !otherSerial) {
    return {};
  }
  return file + " holds the settings of " + DescribeOwner(saved) + ", but the device is " +
         DescribeOwner(device) + ". Nothing was sent; --force sends them anyway.";
}

}  // namespace vesk::cli
