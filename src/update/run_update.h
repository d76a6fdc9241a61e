// RunUpdate: what pressing Start does around the build's update procedure.
//
// Before the run: clearing the settings-file path (the procedure names it after the device),
// the link's device record and the descriptor, the instruction line and the first status text,
// and the start time. After it: on success the progress bar at 100, the success text with the
// run's duration, the information sound and the move of the settings file into the history
// (only when the saved settings were written back; otherwise the file is kept and its path
// logged); on failure the status line hidden, the bar at 0, the reader's reset byte, and the port
// given back and closed. Either way the settings file's lock is released.
//
// The procedure is UpdateDigitalSensor in a digital-sensor build and UpdateInstrument in an
// instrument build (state.digitalSensorMode).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "update/updater_state.h"

namespace vesk {

class UpdateFrontEnd;

struct UpdateOutcome {
  // The procedure's result (update/update_procedures.h).
  int32_t result = 0;
  // Whole seconds the run took (success only).
  uint32_t seconds = 0;
  // "Successfully updated firmware in N seconds." (success only).
  std::string successText;
  // The settings file is still there (after a failure, or a restore that did not work), and
  // where it is.
  bool settingsFileKept = false;
  std::string settingsFilePath;
  // The device kind asks for its post-update notice (the window shows it for
  // `noticeDeviceType`, a row of the device-type table).
  bool showNotice = false;
  int32_t noticeDeviceType = 0;
  bool succeeded() const { return result >= 0; }
};

// Milliseconds from an arbitrary origin (TickMs unless a test gives its own).
using TickSource = std::function<uint32_t()>;

// Runs one update with `frontEnd` as the user's side. Blocks until it is over; call it on a
// worker thread when a window must stay live. state.busy is set for the duration.
UpdateOutcome RunUpdate(UpdaterState& state, UpdateFrontEnd& frontEnd, TickSource tick = {});

}  // namespace vesk
