// The sessions the device-link fuzz targets run, shared with the recorder that makes their seeds
// from the simulators, so a recorded answer lands on the command it answered.
#pragma once

#include <string>

#include "bsl/device_type_table.h"
#include "device/link/vesk_protocol.h"
#include "device/record/device_info.h"
#include "device/record/protocol_device_type.h"
#include "device/settings_file/settings_file.h"

namespace vesk::fuzz {

inline constexpr const char* kScriptedPort = "/dev/fuzz-line";

// Connects, logs in where the kind needs it, and returns true when a device with settings answered.
inline bool ConnectForSettings(Vesk_protocol& link, const std::string& port) {
  DeviceDescriptor found;
  if (link.DPConnect(port, kDefaultBaudIndex, 1, &found) < 0) {
    return false;
  }
  if (link.descriptor.needsAccessLogin && link.DPLogin() < 0) {
    return false;
  }
  return SettingsFamilyOf(link.deviceType) != SettingsFamily::kNone;
}

// Connect, log in, save the settings to `file`, send them back, disconnect: a backup and restore
// as an update makes them. A reader then does the same for the sensor behind it.
inline void RunBackupAndRestore(Vesk_protocol& link, const std::string& port,
                                const std::string& file) {
  if (ConnectForSettings(link, port)) {
    if (link.DPSaveInfo(file, true) >= 0) {
      link.DPRestoreInfo(file, nullptr);
    }
    if (link.device.typeCode == device_type::kPelmirat ||
        link.device.typeCode == device_type::kCommDev) {
      link.deviceType = static_cast<int8_t>(kDigitalSensorDeviceType);
      link.settingsValid = 0;
      if (link.DPSaveInfo(file, true) >= 0) {
        link.DPRestoreInfo(file, nullptr);
      }
    }
  }
  link.DPDisconnect(link.descriptor.needsAccessLogin);
}

// Connect, log in, and send the settings of the file at `file` (as "restore" does), disconnect.
inline void RunRestoreFromFile(Vesk_protocol& link, const std::string& port,
                               const std::string& file) {
  if (ConnectForSettings(link, port)) {
    link.DPRestoreInfo(file, nullptr);
  }
  link.DPDisconnect(link.descriptor.needsAccessLogin);
}

}  // namespace vesk::fuzz
