// A Norquil SDI-12 digital sensor: its firmware's SDI-12 commands, and behind its own serial port
// the resident VeskBSL boot loader with a flash memory model (bootloader_device.h).
//
// SDI-12 commands arrive whole ("0I!"), as the reader relays them; the sensor answers only
// commands for its address or for the wildcard '?', and stays silent on anything it does not
// know, as SDI-12 sensors do. Answers are returned without the line end (the reader adds it):
//   "a!"          "a"                                   address query
//   "aI!"         "a13" vendor(8) model(6) version(3) [serial number, up to 13]
//   "aAb!"        "b"                                   address change
//   "aX4!"        "a" sep calibration                   (sep: " " or nothing, see valueSeparator)
//   "aX5<t>!"     "aOK"                                 (kinds with a first calibration)
//   "aXa!"        "a" sep calibration2                  (kinds with a second calibration)
//   "aXb<t>!"     "aOK" (not a sensor whose second calibration is fixed: see calibration2Fixed)
//   "aX#!"        "a" sep serial number, or "a" when it has none
//   "aX#<t>!"     "aOK"
//   "aX8!"        "a" sep type character, or "a" when it has none
//   "aX9 <c>!"    "aOK"; without the blank "aERROR"
//   "apost!"      "aCode Good", or "aCode Corrupt" when its flash does not hold sound firmware
//   "aB!"         "a" and its boot loader starts (waits for "P" on the serial port), or
//                 "aNo BSL" when it has none
// While the boot loader runs, the firmware is not running and nothing on the SDI-12 side answers.
// When new firmware starts after an update, the sensor holds what fresh firmware holds: address
// '0', no calibration, no serial number, no type, and the new image's version (a fixed second
// calibration stays).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/saved_state.h"
#include "models/bootloader_device.h"

namespace vesk::sim {

struct Sdi12SensorConfig {
  std::string kind;                // "omb3", "7ka", ... for Describe()
  std::string vendor = "NORQUIL";  // identification vendor field (padded to 8)
  std::string model;               // identification model field (padded to 6): "OMB-3", "7KA"
  int version = 326;               // firmware version, three digits: 326 for 3.26
  char address = '0';
  char typeChar = 0;             // answered to "?X8!"; 0: the sensor has no type
  std::string serialNumber;      // empty: none
  bool hasCalibration = false;   // answers "?X4!"/"?X5...!"
  bool hasCalibration2 = false;  // answers "?Xa!"/"?Xb...!"
  // The second calibration is the maker's and only read ("?Xa!"): "?Xb...!" is unknown, and a
  // rewrite of the firmware leaves it where it is (the TLQ-9).
  bool calibration2Fixed = false;
  std::string calibration;
  std::string calibration2;
  // Put between the address and a value in answers. Firmware differs: some answer "0 z", some
  // "0z"; the host must take both.
  std::string valueSeparator = " ";

  // Faults.
  // The first `silentCommands` commands other than the address query go unanswered (the bus
  // probe "?!" is still answered, so the host retries).
  int silentCommands = 0;
  bool neverAnswers = false;        // silent to everything, the probe included
  bool refuseWrites = false;        // calibration and serial-number writes answered "aERROR"
  bool corruptAfterUpdate = false;  // "?post!" says "Code Corrupt" once firmware was rewritten

  // The boot loader behind the sensor's serial port (hasBootLoader false: "No BSL"; start:
  // already waiting or connected, the firmware not running).
  BootloaderOptions bootLoader;
  // Version the sensor reports once new firmware runs (the image's version).
  int newFirmwareVersion = 326;
  // How long the sensor takes to answer.
  std::chrono::milliseconds answerDelay{15};
};

class Sdi12Sensor {
 public:
  explicit Sdi12Sensor(Sdi12SensorConfig config);

  // One SDI-12 command ("0I!"). The answer without its line end, or nothing: no answer.
  std::optional<std::string> Command(std::string_view command);

  // The sensor's own serial port (the boot loader), and its timer.
  BootloaderDevice& bootLoader() { return bootLoader_; }
  const BootloaderDevice& bootLoader() const { return bootLoader_; }
  // Call after the boot loader handled bytes or a timer: notices the restart into new firmware.
  void AfterBootLoaderEvent();

  bool FirmwareRunning() const;
  // True once the sensor's firmware was rewritten (a restart after an update).
  bool rewritten() const { return rewritten_; }
  const Sdi12SensorConfig& config() const { return config_; }
  Sdi12SensorConfig& config() { return config_; }
  // Every command the sensor answered or ignored, in order.
  const std::vector<std::string>& commands() const { return commands_; }
  // Whether "?post!" says the code is good.
  bool CodeGood() const;
  // The identification answer.
  std::string Identification() const;
  std::string Describe() const;
  // What the sensor keeps through a power cut besides its flash: address, serial number, type,
  // calibrations, the version its firmware reports and whether that firmware was rewritten.
  SavedValues StoredValues() const;
  // Takes back StoredValues(); false, with nothing changed, when a value is not one of them or
  // not of its form.
  bool RestoreStoredValues(const SavedValues& values);

 private:
  std::string Value(std::string_view value) const;

  Sdi12SensorConfig config_;
  BootloaderDevice bootLoader_;
  uint32_t restartsSeen_ = 0;
  bool rewritten_ = false;
  int silentLeft_ = 0;
  std::vector<std::string> commands_;
};

// The sensor kinds ("omb3", "7ka", "7kb", "wh8", "z9", "tlq4", "tlq9", "ypw") with a description
// each, and one of them with realistic stored values; nothing for an unknown name.
std::vector<std::pair<std::string, std::string>> Sdi12SensorKinds();
std::optional<Sdi12SensorConfig> Sdi12SensorPreset(std::string_view kind);

}  // namespace vesk::sim
