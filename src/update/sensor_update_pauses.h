// The pauses of a digital-sensor update: what the host waits for besides the devices' answers.
//
// A run that goes straight through (sensor firmware running, no retries, a sensor without
// calibration values such as the OMB-3) takes exactly the pauses of kSensorUpdatePauses, no more
// and no fewer; the update_sensor benchmark takes its bound from this table and fails when the
// host paused for anything else. Pauses of kPumpThresholdMs and more wait through the run's
// pump; shorter ones sleep.
#pragma once

#include <array>
#include <cstdint>

namespace vesk {

// The procedure's own pauses.
inline constexpr uint32_t kReaderEnterPauseMs = 500;   // the reader opens its line to the sensor
inline constexpr uint32_t kReaderLeavePauseMs = 500;   // the reader goes back to SDI-12
inline constexpr uint32_t kLoaderResetPauseMs = 1000;  // a waiting boot loader restarts
inline constexpr uint32_t kBeforeUploadPauseMs = 100;  // the loader finishes the erase
inline constexpr uint32_t kBeforeCheckPauseMs = 1000;  // the new firmware starts

struct MandatedPause {
  uint32_t ms;
  uint32_t times;
  const char* why;
};

inline constexpr std::array<MandatedPause, 11> kSensorUpdatePauses = {{
    {100, 1, "the reader's port settles after opening"},
    {kReaderEnterPauseMs, 1, "the reader opens its line to the sensor"},
    {1000, 1, "the boot-loader check: the port settles after opening"},
    {200, 2, "the boot-loader check and attach: the loader's answer"},
    {kReaderLeavePauseMs, 1, "the reader goes back to SDI-12 to save the settings"},
    {175, 8, "the SDI-12 attention before a command (4 to save, 4 to check and restore)"},
    {100, 2, "the hand-over to the sensor's boot loader"},
    {kBeforeUploadPauseMs, 1, "the loader finishes the erase"},
    {50, 1, "before the interrupt vectors"},
    {kBeforeCheckPauseMs, 1, "the new firmware starts before it is checked"},
    {100, 1, "after the port is closed"},
}};

}  // namespace vesk
