/*
 * Combines a CommandLineDevice with a BootloaderDevice into one device on the line. Received bytes
 * go to the boot loader whenever it is out of application mode, and otherwise to the firmware's
 * command line. A boot request from the firmware is passed on to the boot loader. Timer events
 * apply a pending speed change, drive the boot loader, and then check for a restart, which starts
 * new firmware. restartsSeen_ and erasesSeen_ record how much of the boot loader's restart count
 * and erase log has already been handled, so each restart and each erase takes effect only once.
 */
#include "models/instrument_model.h"

#include <memory>

#include "bsl/device_type_table.h"
#include "update/update_messages.h"

namespace vesk::sim {
namespace {

// The device finishes sending its "OK" before its UART changes speed.
constexpr std::chrono::milliseconds kBaudSwitchDelay(30);
// Followed by the instrument's kind: a state is taken back only by an instrument of that kind.
constexpr std::string_view kStateHeader = "veskbsl-sim instrument ";

}  // namespace

InstrumentModel::InstrumentModel(CommandLineDeviceConfig config, BootloaderOptions boot)
    : device_(std::move(config)), boot_(std::move(boot)) {}

void InstrumentModel::OnReceive(std::string_view bytes, DeviceLine& line) {
  if (boot_.mode() != BootloaderMode::kApplication) {
    boot_.OnReceive(bytes, line);
    NoticeInfoErase();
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

// The pending rate is applied before NoticeRestart runs, so a restart in this same call leaves the
// application baud in force.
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
  // A restart that stays in the boot loader only updates the count.
  if (boot_.mode() == BootloaderMode::kApplication) {
    std::string version = device_.config().newFirmwareVersion;
    bool corrupt = device_.config().firmwareCorrupt;
    if (const auto& expected = boot_.options().expected) {
      // When an expected image is set, the firmware counts as corrupt if the comparison reports
      // any difference, and the version becomes empty. Otherwise the version comes from the
      // expected image. Without an expected image, the configured version and corrupt flag are
      // used.
      corrupt = !CompareWithImage(boot_.flash(), expected->text, expected->vectors).empty();
      version = corrupt ? std::string() : TwoDecimals(expected->version);
    }
    device_.RunNewFirmware(version, corrupt);
    baud_ = BootloaderDevice::kApplicationBaud;
    ++firmwareStarts_;
  }
}

void InstrumentModel::NoticeInfoErase() {
  const std::vector<uint32_t>& erased = boot_.flash().erasedSegments();
  const FlashLayout& layout = boot_.flash().layout();
  // erasesSeen_ is an index into the erase log, so only entries added since the last call are
  // checked. Each erased segment inside [infoStart, infoEnd) clears the settings again.
  for (; erasesSeen_ < erased.size(); ++erasesSeen_) {
    if (erased[erasesSeen_] >= layout.infoStart && erased[erasesSeen_] < layout.infoEnd) {
      device_.LoseStoredSettings();
    }
  }
}

std::string InstrumentModel::StateHeader() const {
  return std::string(kStateHeader) + device_.config().kind;
}

std::string InstrumentModel::SavedState() const {
  return WriteSavedValues(StateHeader(), device_.StoredValues()) + "\n" + boot_.SavedState();
}

// Takes two formats: the settings header followed by a flash state, or a flash state on its own.
bool InstrumentModel::RestoreState(std::string_view state) {
  if (const std::optional<SavedText> saved = ReadSavedValues(StateHeader(), state)) {
    // The settings are restored into a copy, so device_ stays as it was if either part is
    // rejected.
    CommandLineDevice restored = device_;
    if (!restored.RestoreStoredValues(saved->values) || !boot_.RestoreState(saved->rest)) {
      return false;
    }
    device_ = std::move(restored);
    // Every erase in the restored flash counts as already seen, so the next NoticeInfoErase does
    // not wipe the settings that were just restored.
    erasesSeen_ = boot_.flash().erasedSegments().size();
    return true;
  }
  // A flash alone.
  if (!boot_.RestoreState(state)) {
    return false;
  }
  // A device powered up in its boot loader lost its settings with the erase before.
  erasesSeen_ = boot_.flash().erasedSegments().size();
  if (boot_.mode() != BootloaderMode::kApplication) {
    device_.LoseStoredSettings();
  }
  return true;
}

uint32_t InstrumentModel::DeviceBaud() const {
  // While the boot loader runs, the line speed is the boot loader's own, not the firmware's baud_.
  return boot_.mode() == BootloaderMode::kApplication ? baud_ : boot_.DeviceBaud();
}

std::string InstrumentModel::Describe() const {
  std::string text = device_.Describe(SimClock::now());
  text += "  boot loader: " + std::string(ModeName(boot_.mode())) +
          ", firmware starts = " + std::to_string(firmwareStarts_) + "\n";
  return text + boot_.Describe();
}

BootloaderOptions InstrumentBootOptions(const CommandLineDeviceConfig& config) {
  // The boot loader is chosen from the device-type row found by the instrument's version word.
  return BootloaderOptionsForRow(FindDeviceTypeByCode(config.versionWord));
}

std::unique_ptr<InstrumentModel> MakeInstrument(CommandLineDeviceConfig config,
                                                BootloaderMode start,
                                                std::optional<ExpectedImage> expected) {
  BootloaderOptions boot = InstrumentBootOptions(config);
  boot.start = start;
  boot.expected = std::move(expected);
  return std::make_unique<InstrumentModel>(std::move(config), std::move(boot));
}

}  // namespace vesk::sim
