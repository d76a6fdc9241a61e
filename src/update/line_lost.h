// A line that died after the new firmware went in: the codes that say nobody answers any more,
// and what the user is told then. Once the line is known dead the run stops trying (no clock,
// no data erase, which would each wait through their own time-outs) and ends with
// kUpdateSettingsNotRestored: the firmware is new, the settings file is kept.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

struct UpdaterState;

// The link's result says the device no longer answers (or the port is gone), as opposed to a
// device that answered and refused.
bool LineIsDead(int32_t code);

// "Your <product> stopped answering on <port> after its new firmware went in ..." with the
// settings file's path and what to do next.
std::string LineLostAfterRewriteText(const UpdaterState& state);

// Tells the user and returns kUpdateSettingsNotRestored.
int32_t StopOnLostLine(UpdaterState& state, int32_t code);

}  // namespace vesk
