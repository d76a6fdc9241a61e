// The two update procedures and the progress callback the boot-loader host reports through.
//
// A procedure is one strictly ordered run on the calling thread: every step, pause, byte and
// message is fixed. It reaches the user only through state.frontEnd (RunUpdate sets it) and
// shows exactly one message for a failure (or ends with the user's Cancel), then returns the
// negative result. RunUpdate does what has to happen around a run.
//
// Results of UpdateDigitalSensor:
//     1    firmware replaced; failures to restore the settings or set the sensor type were shown
//          and do not change the result (state.settingsRestored tells whether the restore
//          worked)
//   -11    the image has a segment the device cannot take (found before anything is erased)
//   -20    no usable connection to the reader
//   -121   the device on the port is neither a Pelmirat nor a QUORL communication device
//   -120   the reader is too old, or the sensor's firmware lies outside the version window
//   -130   the reader's battery is below 10 percent
//   -40    the user answered Cancel
//   -110   the sensor's boot loader could not be reached
//   -82    the sensor has no boot loader
//   other negative: the failed step's code (boot-loader host, settings save, verification)
//
// Results of UpdateInstrument:
//     1    firmware replaced; failed login, settings restore and clock were shown and do not
//          change the result
//   -11    the image has a segment the device cannot take (found before anything is erased)
//   -20    no usable connection to the device
//   -121   the device is not the kind the image is for
//   -120   the device's firmware is too old, or outside the version window
//   -130   the device's battery is below 10 percent
//   -40    the user answered Cancel
//   -112   the device has no working boot loader
//   -110   the boot loader cannot be reached
//   other negative: the failed step's code (login, settings save, boot-loader host,
//          reconnection, firmware check, data erase)
#pragma once

#include <cstdint>

#include "update/updater_state.h"

namespace vesk {

inline constexpr int32_t kUpdateImageDoesNotFit = -11;
inline constexpr int32_t kUpdateNoConnection = -20;
inline constexpr int32_t kUpdateCancelled = -40;
inline constexpr int32_t kUpdateNoSensorBootLoader = -82;
inline constexpr int32_t kUpdateSensorFirmwareCorrupt = -66;
inline constexpr int32_t kUpdateLoaderUnreachable = -110;
inline constexpr int32_t kUpdateNoBootLoader = -112;
inline constexpr int32_t kUpdateNotSupported = -120;
inline constexpr int32_t kUpdateWrongDevice = -121;
inline constexpr int32_t kUpdateBatteryLow = -130;
// The new firmware went in, then the line died before the settings were back: the settings file
// is kept for the next run.
inline constexpr int32_t kUpdateSettingsNotRestored = -150;

// The single bytes the reader takes while the sensor is being updated.
inline constexpr char kReaderEnterByte = ']';  // after the hand-off
inline constexpr char kReaderLeaveByte = '[';  // before saving, after the host released the port
inline constexpr char kReaderResetByte = '`';  // boot loader waiting, after a run, after a failure

// Lowest acceptable battery charge in percent.
inline constexpr int32_t kLowestBatteryPercent = 10;

int32_t UpdateDigitalSensor(UpdaterState& state);
int32_t UpdateInstrument(UpdaterState& state);

// The boot-loader host's progress report: an erase report ('X') steps the bar by progressStep,
// an upload report ('W') advances progressPosition by progressPerBlock and sets the bar to its
// rounded value; other kinds leave the bar alone. Returns whether to go on: false once
// state.keepGoing is cleared or the front end says stop.
bool ReportProgress(UpdaterState& state, uint32_t total, uint32_t done, int phase, char kind);

}  // namespace vesk
