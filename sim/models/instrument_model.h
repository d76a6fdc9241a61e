// An instrument cabled to the port: its firmware's command line (command_line_device.h) with the
// resident boot loader behind "boot OIEM" (bootloader_device.h). The settings live in the
// information memory: the moment the boot loader erases a segment of it they read as the
// firmware's defaults, as on the real instrument, until the updater restores them. When the boot
// loader restarts the device, the new firmware reports the version of the image it was given
// (BootloaderOptions::expected) when the flash holds that image whole, and fails its power-on
// test when it does not; without such an image it reports the configured new version.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "framework/device_model.h"
#include "models/bootloader_device.h"
#include "models/command_line_device.h"

namespace vesk::sim {

class InstrumentModel final : public DeviceModel {
 public:
  // `boot` is the boot loader's memory and speed; BootloaderOptionsForRow gives the usual ones.
  InstrumentModel(CommandLineDeviceConfig config, BootloaderOptions boot);

  void OnReceive(std::string_view bytes, DeviceLine& line) override;
  void OnTimer(DeviceLine& line) override;
  uint32_t DeviceBaud() const override;
  std::string Describe() const override;
  // The settings store (CommandLineDevice::StoredValues) and the boot loader's flash (see
  // BootloaderDevice). A state of the flash alone, as earlier simulators saved it, is taken too:
  // the settings are then as configured, or lost when the device powers up in its boot loader.
  std::string SavedState() const override;
  bool RestoreState(std::string_view state) override;

  CommandLineDevice& device() { return device_; }
  const BootloaderDevice& bootLoader() const { return boot_; }
  // Firmware starts after the boot loader handed over: how many times so far.
  int firmwareStarts() const { return firmwareStarts_; }

 private:
  std::string StateHeader() const;
  void NoticeRestart();
  // Settings are lost when an erase reached the information memory.
  void NoticeInfoErase();

  CommandLineDevice device_;
  BootloaderDevice boot_;
  uint32_t baud_ = 9600;
  std::optional<uint32_t> nextBaud_;
  uint32_t restartsSeen_ = 0;
  size_t erasesSeen_ = 0;
  int firmwareStarts_ = 0;
};

// The boot loader of the device-type row the instrument's version word names.
BootloaderOptions InstrumentBootOptions(const CommandLineDeviceConfig& config);

// An instrument with the boot loader of the device-type row its version word names; `start`
// other than kApplication leaves it in that boot loader (waiting for "P", or connected), as an
// interrupted update does.
// `expected`: the image the updater is going to write (see above).
std::unique_ptr<InstrumentModel> MakeInstrument(
    CommandLineDeviceConfig config, BootloaderMode start = BootloaderMode::kApplication,
    std::optional<ExpectedImage> expected = std::nullopt);

}  // namespace vesk::sim
