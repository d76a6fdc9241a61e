// The digital-sensor types the factory menu offers, and choosing one.
//
// A type code is the SDI-12 sensor-type character's code (94 is '^', the OMB-3), or 260, 261 and
// 262 for the PLI, TLQ and YPW families. The chosen code decides which sensor type the update
// accepts without asking and sets afterwards, and its name becomes the product name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk {

struct UpdaterState;

struct SensorTypeMenuItem {
  const char* component;   // the menu item's object name ("OMB31")
  const char* caption;     // as the menu shows it ("OMB-3"; "&&" shows one "&")
  int32_t code;            // the type code
  const char* finderPath;  // the version check's path for the type
  bool factoryMenu;        // shown in factory mode (KC-8 and HU-7 never are)
};

inline constexpr size_t kSensorTypeMenuSize = 14;
extern const std::array<SensorTypeMenuItem, kSensorTypeMenuSize> kSensorTypeMenu;

// The menu item that stands for `code` (the family members 101, 105, 106, 116 stand for YPW
// Family, 108 and 121 for TLQ-4 && TLQ-9); -1 when no item does.
int MenuIndexOfSensorType(int32_t code);
// The menu item whose caption is `caption` as the user sees it ("TLQ-4 & TLQ-9" or the menu's
// own spelling "TLQ-4 && TLQ-9"; letter case ignored); -1 when none is.
int MenuIndexOfCaption(std::string_view caption);

// Chooses `code`: sets state.sensorType and state.productName (the type's name, or
// "Unknown Sensor (type N)"), and for a code with a menu item state.versionFinderPath. Returns
// the index of the item that is now checked, or -1 (then no item is checked and the path stays).
int SelectSensorType(UpdaterState& state, int32_t code);

// Whether a sensor reporting type character `typeChar` is of the selected type `code`: a family
// accepts its members' characters, any other code only its own character.
bool SensorTypeMatches(int32_t code, char typeChar);

}  // namespace vesk
