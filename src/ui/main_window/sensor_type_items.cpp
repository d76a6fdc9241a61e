/*
 * Holds the fixed table of sensor-type menu items and answers lookups on it by type code.
 * SensorTypeItems hands out the whole table in menu order. SensorTypeItemFor first folds member
 * codes onto their family code and then scans for that item. SensorProductName scans for the exact
 * code and builds a fallback name when none matches.
 */
#include "ui/main_window/sensor_type_items.h"

#include <array>

namespace vesk {

namespace {

// Every code in the table is distinct, so each scan below stops at the one match. Some entries
// share a finder path, but none share a code.
constexpr std::array<SensorTypeItem, 14> kItems{{
    {"N7KA1", "7KA", 122, "/versionfinder/7KA-Firmware.txt", "7KA Sensor", true},
    {"N7KB1", "7KB", 120, "/versionfinder/7KB-Firmware.txt", "7KB Sensor", true},
    {"WH1", "WH8", 119, "/versionfinder/WH8-Firmware.txt", "WH8 Sensor", true},
    {"FX81", "FX8", 118, "/versionfinder/FX8-Firmware.txt", "FX8 Sensor", true},
    {"TLQ41", "TLQ-4 && TLQ-9", 261, "/versionfinder/TLQ4-Firmware.txt", "TLQ-4 or TLQ-9", true},
    {"Z9DG1", "Z9DG", 117, "/versionfinder/Z9DG-Firmware.txt", "Z9 Drain Gauge", true},
    {"YPW1", "YPW Family", 262, "/versionfinder/YPW-Firmware.txt", "YPW Family", true},
    {"NA51", "NA-5", 113, "/versionfinder/NA5-Firmware.txt", "NA-5 Sensor", true},
    {"NA5R1", "NA-5R", 109, "/versionfinder/NA5-Firmware.txt", "NA-5R Sensor", true},
    {"HU61", "HU-6", 112, "/versionfinder/HU6-Firmware.txt", "HU-6 Sensor", true},
    {"HU71", "HU-7", 102, "/versionfinder/HU7-Firmware.txt", "HU-7 Sensor", false},
    {"PLI1", "PLI Family", 260, "/versionfinder/PLI-Firmware.txt", "PLI Family", true},
    {"KC81", "KC-8", 95, "/versionfinder/KC8-Firmware.txt", "KC-8 Anemometer", false},
    {"OMB31", "OMB-3", 94, "/versionfinder/OMB3-Firmware.txt", "OMB-3 Rain Gauge", true},
}};

// Member codes that share a family's item.
int32_t FamilyOf(int32_t code) {
  switch (code) {
    case 101:
    case 105:
    case 106:
    case 116:
      return 262;
    case 108:
    case 121:
      return 261;
    default:
      return code;
  }
}

}  // namespace

std::span<const SensorTypeItem> SensorTypeItems() {
  return kItems;
}

const SensorTypeItem* SensorTypeItemFor(int32_t code) {
  // For example, 121 folds to 261 and finds the TLQ item. 300 stays 300, matches nothing and gives
  // null.
  const int32_t family = FamilyOf(code);
  for (const SensorTypeItem& item : kItems) {
    if (item.code == family) {
      return &item;
    }
  }
  return nullptr;
}

std::string SensorProductName(int32_t code) {
  for (const SensorTypeItem& item : kItems) {
    if (item.code == code) {
      return item.name;
    }
  }
  // A negative code prints as its unsigned 32-bit value, so -1 gives type 4294967295.
  return "Unknown Sensor (type " + std::to_string(static_cast<uint32_t>(code)) + ")";
}

}  // namespace vesk
