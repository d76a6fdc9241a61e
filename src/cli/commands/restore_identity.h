// `restore`'s check that a settings file belongs to the device it is sent to.
#pragma once

#include <string>

#include "device/settings_file/settings_owner.h"

namespace vesk {
class Vesk_protocol;
}

namespace vesk::cli {

// Who the connected device says it is (the sensor behind the reader with `sensor`). Asks only
// what identifies it (serial number; a sensor's address and type too) and leaves what the link
// holds of a settings file as it was. Call it after the service login where one is needed.
SettingsOwner AskDeviceWhoItIs(Vesk_protocol& link, bool sensor);

// Empty when the settings of `saved` may go to `device`; otherwise the reason to refuse, naming
// both: the device is of another kind, or has another serial number. A device without serial
// number (blank after an interrupted update, or never given one) takes any file of its kind.
std::string OtherDeviceReason(const SettingsOwner& saved, const SettingsOwner& device,
                              const std::string& file);

}  // namespace vesk::cli
