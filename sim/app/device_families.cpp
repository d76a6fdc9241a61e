/*
 * Makes one instance of each veskbsl-sim device family: boot loader, command-line, sensor and
 * serial-check, in that order. Each instance keeps its own option values between AddOptions and
 * Make.
 */
#include "app/bootloader_family.h"
#include "app/command_line_family.h"
#include "app/device_family.h"
#include "app/sensor_family.h"
#include "app/serial_check_family.h"

namespace vesk::sim {

std::vector<std::unique_ptr<DeviceFamily>> AllDeviceFamilies() {
  std::vector<std::unique_ptr<DeviceFamily>> families;
  families.push_back(std::make_unique<BootloaderFamily>());
  families.push_back(std::make_unique<CommandLineFamily>());
  families.push_back(std::make_unique<SensorFamily>());
  families.push_back(std::make_unique<SerialCheckFamily>());
  return families;
}

}  // namespace vesk::sim
