/*
 * Builds veskbsl-sim's readers that have a digital SDI-12 sensor. AddOptions registers the sensor
 * and reader options, including --battery, which instruments also read. Make takes the preset for
 * the device name and lays each option that was given over three parts: the sensor's
 * Sdi12SensorConfig, its boot-loader options and the reader's CommandLineDeviceConfig. It then
 * builds a SensorReaderModel. Options that were not given are marked by a negative number, an
 * empty string or an empty optional, and keep the preset's value.
 */
#include "app/sensor_family.h"

#include "app/bootloader_family.h"

#include <cctype>
#include <stdexcept>

#include "bsl/ti_text.h"
#include "models/sensor_reader.h"

namespace vesk::sim {

std::vector<std::pair<std::string, std::string>> SensorFamily::Devices() const {
  return SensorReaderDevices();
}

void SensorFamily::AddOptions(CLI::App& app) {
  app_ = &app;
  auto* group = app.add_option_group(
      "Digital sensors", "Options of the readers with a sensor (pelmirat-omb3, qcd-7ka, ...)");
  group
      ->add_option("--sensor-version", sensorVersion_,
                   "Firmware version the sensor reports, three digits (326 for 3.26)")
      ->check(CLI::Range(0, 999));
  group->add_option("--sensor-address", address_, "The sensor's SDI-12 address (a new sensor: 0)")
      ->check(
          [](const std::string& text) {
            // Exactly one letter or digit. The cast keeps std::isalnum defined for bytes above
            // 127.
            const bool ok = text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]));
            return ok ? std::string() : std::string("one of 0-9, A-Z, a-z");
          },
          "ADDRESS");
  group->add_option("--sensor-serial", serial_, "The sensor's serial number (\"\": none)");
  group->add_option("--sensor-calibration", calibration_,
                    "First calibration text (\"?X4!\") of a kind that has one");
  group->add_option("--sensor-calibration2", calibration2_,
                    "Second calibration text (\"?Xa!\") of a kind that has one");
  group->add_flag("--compact-answers", compact_,
                  "Answer values right after the address (\"0z\"), without the blank");
  group
      ->add_option("--sdi12-line-end", lineEnd_,
                   "How the reader relays the end of each sensor answer: crlf (as sensors send "
                   "it, the line feed one bus character after the carriage return) or cr")
      ->check(CLI::IsMember({"crlf", "cr"}));
  group->add_option("--reader-version", readerVersion_,
                    "Firmware version the reader reports, e.g. 1.22");
  group
      ->add_option("--hardware-revision", hardwareRevision_,
                   "The Pelmirat's hardware revision letter (\"get -hver\")")
      ->check(
          [](const std::string& text) {
            // Make keeps only this single character.
            return text.size() == 1 && std::isalpha(static_cast<unsigned char>(text[0]))
                       ? std::string()
                       : std::string("one letter");
          },
          "LETTER");
  group
      ->add_option("--battery", battery_,
                   "Battery percentage the reader or instrument reports (\"get -batt\")")
      ->check(CLI::Range(0, 100));
  group->add_flag("--no-sensor-bootloader", noBootLoader_,
                  "The sensor has no boot loader: it answers \"?B!\" with \"No BSL\"");
  group->add_flag("--corrupt-after-update", corruptAfterUpdate_,
                  "Once rewritten, the sensor reports \"Code Corrupt\" to \"?post!\"");
  group
      ->add_option("--sensor-silent-tries", silentTries_,
                   "The sensor ignores its first N commands (it still answers the \"?!\" probe)")
      ->check(CLI::Range(0, 1000));
  group->add_flag("--sensor-refuse-writes", refuseWrites_,
                  "The sensor answers calibration and serial-number writes with \"ERROR\"");
  group->add_flag("--sensor-never-answers", neverAnswers_,
                  "The sensor answers nothing, not even the probe");
  group
      ->add_option("--sensor-boot-loader", bootLoaderStart_,
                   "The sensor is already in its boot loader: waiting or connected")
      ->check(CLI::IsMember({"waiting", "connected"}));
  group->add_option("--sensor-image", image_,
                    "TI-Text file that rewritten firmware must match for \"Code Good\" "
                    "(default: the embedded image)");
}

std::unique_ptr<DeviceModel> SensorFamily::Make(const std::string& device) {
  std::optional<SensorReaderConfig> config = SensorReaderPreset(device);
  if (!config) {
    // A name with no sensor-reader preset gives null and no device.
    return nullptr;
  }
  Sdi12SensorConfig& sensor = config->sensor;
  if (sensorVersion_ >= 0) {
    sensor.version = sensorVersion_;
  }
  if (!address_.empty()) {
    sensor.address = address_[0];
  }
  // serial_ is an optional, so an explicitly empty value (a sensor with no serial number) differs
  // from leaving the option out.
  if (serial_) {
    sensor.serialNumber = *serial_;
  }
  if (calibration_) {
    sensor.calibration = *calibration_;
  }
  if (calibration2_) {
    sensor.calibration2 = *calibration2_;
  }
  if (compact_) {
    // An empty separator makes value answers follow the address directly, as in "0z".
    sensor.valueSeparator.clear();
  }
  // These flags are assigned whether or not they were given, so the preset's values for them are
  // always replaced.
  sensor.bootLoader.hasBootLoader = !noBootLoader_;
  sensor.corruptAfterUpdate = corruptAfterUpdate_;
  sensor.silentCommands = silentTries_;
  sensor.neverAnswers = neverAnswers_;
  sensor.refuseWrites = refuseWrites_;
  if (bootLoaderStart_ == "waiting") {
    sensor.bootLoader.start = BootloaderMode::kWaiting;
  } else if (bootLoaderStart_ == "connected") {
    sensor.bootLoader.start = BootloaderMode::kConnected;
  }
  if (!image_.empty()) {
    FirmwareImage image;
    // Read as LoadExpectedImage reads a path, but this also sets the version the rewritten sensor
    // reports.
    if (BSLLoadTIFile(image, image_, nullptr) != 1) {
      throw std::runtime_error("cannot read the TI-Text file " + image_);
    }
    sensor.bootLoader.expected = ExpectedImage{std::string(ImageName(image)), image.imageVersion,
                                               image.imageText, image.vectors};
    sensor.newFirmwareVersion = image.imageVersion;
  }
  if (app_ != nullptr) {
    // Runs after the image is set, so the shared frame faults and answer forms reach the sensor's
    // boot loader as well.
    ApplySharedBootLoaderOptions(*app_, sensor.bootLoader);
  }
  // Only "crlf" turns the line feed on; any other value, an empty one included, turns it off.
  config->lineFeedAfterAnswer = lineEnd_ == "crlf";
  CommandLineDeviceConfig& reader = config->reader;
  if (!readerVersion_.empty()) {
    reader.versionNumber = readerVersion_;
  }
  if (!hardwareRevision_.empty()) {
    reader.hardwareRevision = hardwareRevision_[0];
  }
  // A negative value means --battery was not given, so the preset's level stays.
  if (battery_ >= 0) {
    reader.batteryPercent = battery_;
  }
  return std::make_unique<SensorReaderModel>(std::move(*config));
}

}  // namespace vesk::sim
