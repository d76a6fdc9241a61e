// The "Set Digital Sensor to:" items of the Settings menu: which sensor type each one selects,
// the version-finder path of that type and the name the window then uses for the product.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vesk {

struct SensorTypeItem {
  const char* component;   // object name of the menu item ("N7KA1")
  const char* caption;     // menu text ("TLQ-4 && TLQ-9" shows one ampersand)
  int32_t code;            // SDI-12 sensor-type character, or a family code above 255
  const char* finderPath;  // version file on the maker's web host
  const char* name;        // the product name shown once the item is chosen
  bool factoryItem;        // offered with -factory (KC-8 and HU-7 never are)
};

// The fourteen items in menu order.
std::span<const SensorTypeItem> SensorTypeItems();

// The item a type code checks: its own item, or the family item for a member code (101, 105,
// 106, 116 belong to the YPW family; 108, 121 to TLQ-4 and TLQ-9). Null for any other code.
const SensorTypeItem* SensorTypeItemFor(int32_t code);

// The product name for a type code; "Unknown Sensor (type N)" for a code without an item.
std::string SensorProductName(int32_t code);

}  // namespace vesk
