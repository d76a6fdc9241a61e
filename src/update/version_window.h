// CheckVersionWindow: whether the connected device's firmware version lies in the window of
// versions the image may replace.
#pragma once

#include <cstdint>
#include <string>

#include "bsl/device_type_table.h"

namespace vesk {

struct UpdaterState;

// True when the update may go on. Outside the window it tells the user (caption "Wrong Firmware
// Version") and returns false; in service or factory mode it asks instead, and OK forces the
// update.
bool CheckVersionWindow(UpdaterState& state, const DeviceDescriptor& descriptor);

// A version number as the messages show it: 326 becomes "3.26".
std::string VersionText(int64_t version);

}  // namespace vesk
