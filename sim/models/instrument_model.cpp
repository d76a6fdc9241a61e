#include "models/instrument_model.h"

#include <memory>

#include "bsl/device_type_table.h"

namespace vesk::sim {
namespace {

// The device finishes sending its "OK" before its UART changes speed.
constexpr std::chrono::milliseconds kBaudSwitchDelay(30);

}  // namespace

InstrumentModel::InstrumentModel(CommandLineDeviceConfig config, BootloaderOptions boot)
    : device_(std::move(config)), boot_(std::move(boot)) {}

void InstrumentModel::OnReceive(std::string_view bytes, DeviceLine& line) {
  if (boot_.mode() != BootloaderMode::kApplication) {
    boot_.OnReceive(bytes, line);
    return;
  }
  device_.Receive(bytes, line);
  if (device_.TakeBootRequest()) {
    boot_.OnReceive("boot OIEM\r", line);  // the firmware hands over to its boot loader
  }
  if (const std::optional<uint32_t> rate = device_.TakeBaudChange()) {
    nextBaud_ = rate;
    line.WakeAt(line.Now() + kBaudSwitchDelay);
  }
}

void InstrumentModel::OnTimer(DeviceLine& line) {
  if (nextBaud_) {
    baud_ = *nextBaud_;
    nextBaud_.reset();
  }
  boot_.OnTimer(line);
  NoticeRestart();
}

void InstrumentModel::NoticeRestart() {
  if (boot_.restarts() == restartsSeen_) {
    return;
  }
  restartsSeen_ = boot_.restarts();
  if (boot_.mode() == BootloaderMode::kApplication) {
    device_.StartNewFirmware();
    baud_ = BootloaderDevice::kApplicationBaud;
    ++firmwareStarts_;
  }
}

uint32_t InstrumentModel::DeviceBaud() const {
  return boot_.mode() == BootloaderMode::kApplication ? baud_ : boot_.DeviceBaud();
}

std::string InstrumentModel::Describe() const {
  std::string text = device_.Describe(SimClock::now());
  text += "  boot loader: " + std::string(ModeName(boot_.mode())) +
          ", firmware starts = " + std::to_string(firmwareStarts_) + "\n";
  return text;
}

std::unique_ptr<InstrumentModel> MakeInstrument(CommandLineDeviceConfig config,
                                                BootloaderMode start) {
  const int row = FindDeviceTypeByCode(config.versionWord);
  BootloaderOptions boot = BootloaderOptionsForRow(row);
  boot.start = start;
  return std::make_unique<InstrumentModel>(std::move(config), std::move(boot));
}

}  // namespace vesk::sim
