// Whose settings a settings file holds.
//
// Every save records the device it came from, after the family's own lines:
//   savedKind="TLQ-9 Sensor"       the device kind (a sensor's by its type, else the device-type
//                                  table's name)
//   savedSerialNumber="SN-0042"    empty when the device has none
//   savedAddress="3"               SDI-12 sensors only
//   savedSensorType="108"          SDI-12 sensors only: the type character's code, 0 for none
//   savedThrough="/dev/ttyUSB0"    the reader or port the settings were read through
//   savedAt="2026-12-13 05:04:55 UTC"
// Files written before these lines existed still tell their serial number and address (the
// family's own "sn" and "address" keys); the rest then stays empty.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

class Vesk_protocol;

struct SettingsOwner {
  std::string kind;
  std::string serialNumber;
  std::string address;  // SDI-12 sensors only
  int sensorType = 0;   // SDI-12 sensors only; 0 for none
  std::string savedThrough;
  std::string savedAt;
  bool sensor = false;
};

// The device the link has just collected the settings of. `now` empty leaves savedAt empty.
SettingsOwner OwnerOfDevice(const Vesk_protocol& link, std::optional<std::time_t> now);

// The owner lines of a settings file (each ending in CR LF).
std::string OwnerLines(const SettingsOwner& owner);
// The owner a settings file's text names.
SettingsOwner ReadSettingsOwner(std::string_view text);

// Whether settings saved from `saved` belong to the device `device` says it is. A serial number
// settles it when both have one; without serial numbers the kind, address and sensor type (and,
// for sensors, the reader) must agree, as nothing else tells two such devices apart.
bool SameDevice(const SettingsOwner& saved, const SettingsOwner& device);

// Whether `device` is what fresh firmware holds: no serial number and, for a sensor, no type. Such
// a device cannot say whose settings it should get back.
bool CannotTellWhoItIs(const SettingsOwner& device);

// "sensor SN-0042", "TLQ-9 Sensor at address 5 (no serial number) on /dev/ttyUSB1", "RP RP40177".
std::string DescribeOwner(const SettingsOwner& owner);

// `text` with every character but letters, digits, blanks and "-_." replaced by '_', so that it
// can be part of a file name on any system.
std::string SafeFileWord(std::string_view text);

// "YYYY-MM-DD HH:MM:SS UTC".
std::string UtcTimeText(std::time_t when);

}  // namespace vesk
