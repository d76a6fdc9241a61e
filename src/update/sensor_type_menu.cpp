/*
 * Holds the digital-sensor type menu and maps between its items, type codes and captions.
 * MenuCodeOf folds a family member's code into its family's code before a lookup. Normalised makes
 * captions comparable as a user types them. SelectSensorType uses the code lookup to set the
 * state's type, version-finder path and product name. SensorTypeMatches checks a reported type
 * character against the chosen code.
 */
#include "update/sensor_type_menu.h"

#include <cctype>
#include <string>

#include "device/sdi12/vesk_sdi12.h"
#include "update/updater_state.h"

namespace vesk {

// clang-format off
const std::array<SensorTypeMenuItem, kSensorTypeMenuSize> kSensorTypeMenu = {{
  {"N7KA1", "7KA",            122, "/versionfinder/7KA-Firmware.txt",  true},
  {"N7KB1", "7KB",            120, "/versionfinder/7KB-Firmware.txt",  true},
  {"WH1",   "WH8",            119, "/versionfinder/WH8-Firmware.txt",  true},
  {"FX81",  "FX8",            118, "/versionfinder/FX8-Firmware.txt",  true},
  {"TLQ41", "TLQ-4 && TLQ-9", 261, "/versionfinder/TLQ4-Firmware.txt", true},
  {"Z9DG1", "Z9DG",           117, "/versionfinder/Z9DG-Firmware.txt", true},
  {"YPW1",  "YPW Family",     262, "/versionfinder/YPW-Firmware.txt",  true},
  {"NA51",  "NA-5",           113, "/versionfinder/NA5-Firmware.txt",  true},
  {"NA5R1", "NA-5R",          109, "/versionfinder/NA5-Firmware.txt",  true},
  {"HU61",  "HU-6",           112, "/versionfinder/HU6-Firmware.txt",  true},
  {"HU71",  "HU-7",           102, "/versionfinder/HU7-Firmware.txt",  false},
  {"PLI1",  "PLI Family",     260, "/versionfinder/PLI-Firmware.txt",  true},
  {"KC81",  "KC-8",           95,  "/versionfinder/KC8-Firmware.txt",  false},
  {"OMB31", "OMB-3",          94,  "/versionfinder/OMB3-Firmware.txt", true},
}};
// clang-format on

namespace {

// The family a member's code belongs to, as far as the menu is concerned.
int32_t MenuCodeOf(int32_t code) {
  // Members fold into their family: 101, 105, 106 and 116 become 262, while 108 and 121 become
  // 261. Every other code, the family codes included, stands for itself.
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

// The caption as a user types it: "&&" (how the menu writes one "&") is one "&", case ignored.
std::string Normalised(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    // Skips the first '&' of a pair, so "TLQ-4 && TLQ-9" and "TLQ-4 & TLQ-9" both become "tlq-4 &
    // tlq-9". A lone '&' is kept.
    if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
      continue;
    }
    // Casting through unsigned char keeps tolower defined for bytes above 127.
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(caption[i]))));
  }
  return out;
}

}  // namespace

int MenuIndexOfSensorType(int32_t code) {
  const int32_t menuCode = MenuCodeOf(code);
  // Linear search over the 14 items with the folded code. For example, 108 folds to 261 and gives
  // index 4, the TLQ item. A code with no item gives -1.
  for (size_t i = 0; i < kSensorTypeMenu.size(); ++i) {
    if (kSensorTypeMenu[i].code == menuCode) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int MenuIndexOfCaption(std::string_view caption) {
  const std::string wanted = Normalised(caption);
  for (size_t i = 0; i < kSensorTypeMenu.size(); ++i) {
    if (Normalised(kSensorTypeMenu[i].caption) == wanted) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int SelectSensorType(UpdaterState& state, int32_t code) {
  // sensorType keeps the code as given, not the folded menu code. productName is set even when no
  // item matches.
  state.sensorType = code;
  const int index = MenuIndexOfSensorType(code);
  if (index >= 0) {
    state.versionFinderPath = kSensorTypeMenu[static_cast<size_t>(index)].finderPath;
  }
  state.productName = SensorTypeName(static_cast<uint32_t>(code));
  return index;
}

bool SensorTypeMatches(int32_t code, char typeChar) {
  auto isOneOf = [typeChar](std::string_view members) {
    return typeChar != '\0' && members.find(typeChar) != std::string_view::npos;
  };
  switch (code) {
    case 260:
      return isOneOf("sron");
    case 261:
      return isOneOf("yl");
    case 262:
      return isOneOf("tjie");
    default:
      // A non-family code compares as the character's unsigned value, so 94 accepts only '^'.
      // Member codes such as 101 are not folded here and accept only their own character.
      return static_cast<unsigned char>(typeChar) == code;
  }
}

}  // namespace vesk
