// Ready-made instruments of the maker (RJ8 Pro, Solvane QK-37, Stomavex, Hygrelle IG, Pelmirat
// with calibration slots, Brinel 4, Brinel KTP, paltrix, Twinring Infiltrometer, Siphorax), each
// with the named settings and record lists its firmware keeps. Every preset's defaults are what
// new firmware starts with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/command_line_device.h"

namespace vesk::sim {

// The preset names ("rp", "br4", ...) with a one-line description each.
std::vector<std::pair<std::string, std::string>> InstrumentKinds();

// The preset called `name`; nothing for an unknown name.
std::optional<CommandLineDeviceConfig> InstrumentPreset(std::string_view name);

// A user record as the instruments keep it: Base64 of tab-separated fields, the name fourth.
std::string UserRecord(std::string_view name, std::string_view body);

}  // namespace vesk::sim
