/*
 * Records and compares whose settings a settings file holds. OwnerOfDevice builds a SettingsOwner
 * from the link's current device, taking the serial number from the sensor, logger or instrument
 * record according to the settings family. OwnerLines turns that owner into the file's owner
 * lines, and ReadSettingsOwner reads them back; when those lines are absent, it falls back to the
 * family's own "sn" and "addressInt" keys. SameDevice matches a saved owner against the live one,
 * CannotTellWhoItIs flags a device that has nothing to match on, and DescribeOwner and
 * SafeFileWord turn an owner into text for messages and file names.
 */
#include "device/settings_file/settings_owner.h"

#include <cstdio>

#include "bsl/device_type_table.h"
#include "device/link/vesk_protocol.h"
#include "device/sdi12/vesk_sdi12.h"
#include "device/settings_file/settings_file.h"
#include "log/calendar.h"

namespace vesk {
namespace {

// Size of the buffer that Value reads each owner value into, terminator included.
constexpr size_t kOwnerValueCapacity = 260;

// The buffer starts zeroed, so if FindTextValue writes nothing for `key` the result is an empty
// string, which every caller here treats as unknown.
std::string Value(std::string_view text, std::string_view key) {
  char value[kOwnerValueCapacity] = {};
  FindTextValue(text, key, value, sizeof value);
  return value;
}

// Writes one key="value" line ending in CR LF, the same form the family's own lines use.
void Line(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append("=\"").append(value).append("\"\r\n");
}

}  // namespace

// For a sensor, the kind comes from its type character and stays empty while the type is 0. Other
// families take the device-type table's display name. The serial number comes from whichever
// record that family fills.
SettingsOwner OwnerOfDevice(const Vesk_protocol& link, std::optional<std::time_t> now) {
  SettingsOwner owner;
  switch (SettingsFamilyOf(link.deviceType)) {
    case SettingsFamily::kDigitalSensor: {
      const VeskSDI12& s = *link.sdi;
      owner.sensor = true;
      // The cast goes through unsigned char, so a type character above 127 gives a code in 128–255
      // rather than a negative one. That matches the 1–255 range ReadSettingsOwner accepts back.
      owner.sensorType = static_cast<unsigned char>(s.typeChar);
      owner.kind = owner.sensorType == 0 ? std::string() : SensorTypeName(owner.sensorType);
      owner.serialNumber = std::string(TextOf(s.sn));
      owner.address = std::string(1, s.address);
      break;
    }
    case SettingsFamily::kLogger:
      owner.kind = DeviceTypeRowOf(link.deviceType).displayName;
      owner.serialNumber = std::string(TextOf(link.device.sn));
      break;
    default:
      owner.kind = DeviceTypeRowOf(link.deviceType).displayName;
      owner.serialNumber = std::string(TextOf(link.instrument.sn));
      break;
  }
  // With no protocol attached, savedThrough stays empty. SameDevice then accepts any reader for a
  // saved sensor without a serial number.
  if (link.protocol) {
    owner.savedThrough = link.protocol->portName;
  }
  if (now) {
    owner.savedAt = UtcTimeText(*now);
  }
  return owner;
}

std::string OwnerLines(const SettingsOwner& owner) {
  std::string out;
  Line(out, "savedKind", owner.kind);
  Line(out, "savedSerialNumber", owner.serialNumber);
  if (owner.sensor) {
    Line(out, "savedAddress", owner.address);
    Line(out, "savedSensorType", std::to_string(owner.sensorType));
  }
  Line(out, "savedThrough", owner.savedThrough);
  Line(out, "savedAt", owner.savedAt);
  return out;
}

// Missing keys leave their fields empty or 0, so a file written before the owner lines existed
// still yields its serial number and, for a sensor, its address.
SettingsOwner ReadSettingsOwner(std::string_view text) {
  SettingsOwner owner;
  owner.sensor = FileTypeIs(text, "Digital Sensor");
  owner.kind = Value(text, "savedKind");
  owner.serialNumber = Value(text, "savedSerialNumber");
  if (owner.serialNumber.empty()) {
    owner.serialNumber = Value(text, "sn");
  }
  if (owner.sensor) {
    owner.address = Value(text, "savedAddress");
    int32_t code = 0;
    // An addressInt of 0 or below counts as no address. Otherwise the low byte becomes the address
    // character; for example, 51 gives "3".
    if (owner.address.empty() && FindLongValue(text, "addressInt", &code) && code > 0) {
      owner.address = std::string(1, static_cast<char>(code & 0xFF));
    }
    // Only 1–255 can be a type character. A value of 0 or one outside that range leaves sensorType
    // at 0, which ReadSensorInfo treats as no saved type.
    if (FindLongValue(text, "savedSensorType", &code) && code > 0 && code < 256) {
      owner.sensorType = code;
    }
  }
  owner.savedThrough = Value(text, "savedThrough");
  owner.savedAt = Value(text, "savedAt");
  return owner;
}

// The checks run in order: family, then kind (only when both sides know it), then serial number.
// If either side has a serial number, both must have the same one, so a saved "SN-0042" never
// matches a device without a serial number.
bool SameDevice(const SettingsOwner& saved, const SettingsOwner& device) {
  if (saved.sensor != device.sensor) {
    return false;
  }
  if (!saved.kind.empty() && !device.kind.empty() && saved.kind != device.kind) {
    return false;
  }
  if (!saved.serialNumber.empty() || !device.serialNumber.empty()) {
    return saved.serialNumber == device.serialNumber;
  }
  // From here on, neither side has a serial number.
  if (saved.sensor) {
    if (saved.address != device.address || saved.sensorType != device.sensorType) {
      return false;
    }
    // Two sensors without serial numbers, same kind and address: only the reader tells them
    // apart. A file of an older version does not say which reader it came through.
    return saved.savedThrough.empty() || saved.savedThrough == device.savedThrough;
  }
  // A logger or instrument without a serial number matches on kind alone, and the kind may be
  // empty on one side.
  return true;
}

// True for a logger or instrument with no serial number, or for a sensor with neither serial
// number nor type.
bool CannotTellWhoItIs(const SettingsOwner& device) {
  return device.serialNumber.empty() && (!device.sensor || device.sensorType == 0);
}

std::string DescribeOwner(const SettingsOwner& owner) {
  // Falls back to "sensor" or "device" when no kind was recorded.
  const std::string kind = !owner.kind.empty() ? owner.kind : owner.sensor ? "sensor" : "device";
  if (!owner.serialNumber.empty()) {
    // With a serial number, a sensor is named only as "sensor <sn>", not by its kind.
    return (owner.sensor ? std::string("sensor") : kind) + " " + owner.serialNumber;
  }
  std::string text = kind;
  if (owner.sensor && !owner.address.empty()) {
    text += " at address " + owner.address;
  }
  text += " (no serial number)";
  if (!owner.savedThrough.empty()) {
    text += " on " + owner.savedThrough;
  }
  return text;
}

std::string SafeFileWord(std::string_view text) {
  std::string word;
  for (char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == ' ';
    word.push_back(plain ? c : '_');
  }
  return word;
}

std::string UtcTimeText(std::time_t when) {
  const std::tm parts = UtcCalendar(when);
  char text[32];
  // For four-digit years the format yields 23 characters, which fits in the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

}  // namespace vesk
