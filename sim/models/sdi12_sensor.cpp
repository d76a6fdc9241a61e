/*
 * Simulates a digital sensor on an SDI-12 bus, with a boot loader behind its firmware. Command
 * takes one complete command and answers only while the firmware runs. It handles the address
 * query, identification, address change, the X commands that read and write calibration, serial
 * number and type, the "post" self-test, and "B", which starts the boot loader. After each boot
 * loader event, AfterBootLoaderEvent must run: a restart into firmware erases what the sensor knew
 * and sets rewritten_, which CodeGood then checks against the expected image. StoredValues and
 * RestoreStoredValues carry the fields that survive a power cut. Presets are built from Base and
 * listed in kSensorPresets.
 */
#include "models/sdi12_sensor.h"

#include <charconv>
#include <cstdio>
#include <sstream>

#include "bsl/device_type_table.h"

namespace vesk::sim {

namespace {

// The device-type table's row of the digital sensors: their memory map and boot speed.
constexpr int kDigitalSensorRow = 10;

constexpr std::string_view kAddress = "address";
constexpr std::string_view kSerial = "serial number";
constexpr std::string_view kType = "type";
constexpr std::string_view kCalibration = "calibration";
constexpr std::string_view kCalibration2 = "calibration2";
constexpr std::string_view kVersion = "version";
constexpr std::string_view kRewritten = "rewritten";

// resize both pads with blanks and cuts: "OMB-3" at width 6 becomes "OMB-3 ", and a 10-character
// vendor at width 8 loses its last two characters.
std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

// bootLoader_ is built from config_.bootLoader after config_ has been moved in, so this depends on
// config_ being declared before bootLoader_.
Sdi12Sensor::Sdi12Sensor(Sdi12SensorConfig config)
    : config_(std::move(config)),
      bootLoader_(config_.bootLoader),
      restartsSeen_(0),
      silentLeft_(config_.silentCommands) {}

bool Sdi12Sensor::FirmwareRunning() const {
  return bootLoader_.mode() == BootloaderMode::kApplication;
}

void Sdi12Sensor::AfterBootLoaderEvent() {
  // Comparing with restartsSeen_ handles each restart once. A restart that leaves the boot loader
  // running only records the count.
  if (bootLoader_.restarts() == restartsSeen_) {
    return;
  }
  restartsSeen_ = bootLoader_.restarts();
  if (!FirmwareRunning()) {
    return;
  }
  // New firmware starts with the memory erased: what the sensor knew is gone.
  rewritten_ = true;
  // After the erase the sensor answers at address '0' with no type, an empty serial number and an
  // empty calibration. The second calibration survives only when it is fixed. The version becomes
  // newFirmwareVersion.
  config_.address = '0';
  config_.typeChar = 0;
  config_.serialNumber.clear();
  config_.calibration.clear();
  if (!config_.calibration2Fixed) {
    config_.calibration2.clear();
  }
  config_.version = config_.newFirmwareVersion;
}

bool Sdi12Sensor::CodeGood() const {
  // A sensor that has never been rewritten always passes. After a rewrite, corruptAfterUpdate
  // forces a failure; otherwise the flash must match the expected image when one is given.
  if (!rewritten_) {
    return true;
  }
  if (config_.corruptAfterUpdate) {
    return false;
  }
  const auto& expected = bootLoader_.options().expected;
  if (expected) {
    return CompareWithImage(bootLoader_.flash(), expected->text, expected->vectors).empty();
  }
  return true;
}

std::string Sdi12Sensor::Identification() const {
  char version[8];
  // Always three digits: 325 gives "325", 1402 gives "402" and 7 gives "007".
  std::snprintf(version, sizeof version, "%03d", config_.version % 1000);
  // Fixed-width fields: the address, "13", the vendor padded to 8, the model padded to 6 and the
  // three-digit version, followed by at most 13 characters of the serial number. For example,
  // model "7KA" is sent as "7KA" followed by three blanks.
  std::string id = std::string(1, config_.address) + "13" + Padded(config_.vendor, 8) +
                   Padded(config_.model, 6) + version;
  id += config_.serialNumber.substr(0, 13);
  return id;
}

std::string Sdi12Sensor::Value(std::string_view value) const {
  // Wh8 and Tlq9 set an empty separator, so the value follows the address directly.
  return std::string(1, config_.address) + config_.valueSeparator + std::string(value);
}

std::optional<std::string> Sdi12Sensor::Command(std::string_view command) {
  // Every command is logged, including those that get no answer.
  commands_.emplace_back(command);
  if (config_.neverAnswers || !FirmwareRunning()) {
    return std::nullopt;
  }
  // A command needs an address character and a closing '!'. "0!" passes and has an empty body.
  if (command.size() < 2 || command.back() != '!') {
    return std::nullopt;
  }
  const char to = command.front();
  // '?' addresses any sensor, but the address change below refuses it.
  if (to != '?' && to != config_.address) {
    return std::nullopt;
  }
  const std::string body(command.substr(1, command.size() - 2));
  const std::string a(1, config_.address);
  if (body.empty()) {
    return a;  // the address query, answered even while the sensor ignores other commands
  }
  // The sensor stays silent for the first silentCommands non-empty commands; each one uses up one
  // count and gets no answer.
  if (silentLeft_ > 0) {
    --silentLeft_;
    return std::nullopt;
  }
  if (body == "I") {
    return Identification();
  }
  if (body.size() == 2 && body[0] == 'A') {
    // Only the sensor at that address changes, and only to a valid address.
    const char next = body[1];
    // Only ASCII letters and digits are accepted; "0A?!" and "?A5!" get no answer and leave the
    // address unchanged.
    const bool valid = (next >= '0' && next <= '9') || (next >= 'A' && next <= 'Z') ||
                       (next >= 'a' && next <= 'z');
    if (to == '?' || !valid) {
      return std::nullopt;
    }
    config_.address = next;
    return std::string(1, next);
  }
  // Sorts the command as a write only so refuseWrites can reject it. A bare "X#" is a read, hence
  // the length check. "Xb" on a fixed second calibration is not a write and falls through to no
  // answer.
  const bool write =
      (body.starts_with("X5") && config_.hasCalibration) ||
      (body.starts_with("Xb") && config_.hasCalibration2 && !config_.calibration2Fixed) ||
      (body.starts_with("X#") && body.size() > 2);
  if (write && config_.refuseWrites) {
    return a + "ERROR";
  }
  if (body == "X4" && config_.hasCalibration) {
    return Value(config_.calibration);
  }
  if (body.starts_with("X5") && config_.hasCalibration) {
    config_.calibration = body.substr(2);  // as sent, a leading blank too
    return a + "OK";
  }
  if (body == "Xa" && config_.hasCalibration2) {
    return Value(config_.calibration2);
  }
  if (body.starts_with("Xb") && config_.hasCalibration2 && !config_.calibration2Fixed) {
    config_.calibration2 = body.substr(2);
    return a + "OK";
  }
  if (body == "X#") {
    // An empty serial number is answered with the address alone.
    return config_.serialNumber.empty() ? a : Value(config_.serialNumber);
  }
  if (body.starts_with("X#")) {
    config_.serialNumber = body.substr(2);
    return a + "OK";
  }
  if (body == "X8") {
    return config_.typeChar == 0 ? a : Value(std::string(1, config_.typeChar));
  }
  if (body.starts_with("X9")) {
    // Only the form "X9 c" is accepted: "X9 u" sets the type to 'u', while "X9u" or "X9 uv" gives
    // ERROR.
    if (body.size() != 4 || body[2] != ' ') {
      return a + "ERROR";
    }
    config_.typeChar = body[3];
    return a + "OK";
  }
  if (body == "post") {
    return a + (CodeGood() ? "Code Good" : "Code Corrupt");
  }
  if (body == "B") {
    // Once the boot loader has started, FirmwareRunning is false, so later commands get no answer
    // until the boot loader restarts the firmware.
    if (!bootLoader_.StartBootLoader()) {
      return a + "No BSL";
    }
    return a;
  }
  return std::nullopt;
}

std::string Sdi12Sensor::Describe() const {
  std::ostringstream out;
  out << "Digital sensor " << config_.kind << ": "
      << (FirmwareRunning() ? "firmware running" : "firmware not running")
      << (rewritten_ ? " (rewritten)" : "") << "\n";
  out << "  identification \"" << Identification() << "\"\n";
  out << "  address '" << config_.address << "', version " << config_.version << ", type "
      << (config_.typeChar == 0 ? std::string("none") : std::string(1, config_.typeChar)) << "\n";
  out << "  serial number \"" << config_.serialNumber << "\"\n";
  out << "  calibration \"" << config_.calibration << "\"\n";
  out << "  calibration2 \"" << config_.calibration2 << "\"\n";
  out << "  post: " << (CodeGood() ? "Code Good" : "Code Corrupt") << "\n";
  out << bootLoader_.Describe();
  return out.str();
}

SavedValues Sdi12Sensor::StoredValues() const {
  return {{std::string(kAddress), std::string(1, config_.address)},
          {std::string(kSerial), config_.serialNumber},
          {std::string(kType),
           config_.typeChar == 0 ? std::string() : std::string(1, config_.typeChar)},
          {std::string(kCalibration), config_.calibration},
          {std::string(kCalibration2), config_.calibration2},
          {std::string(kVersion), std::to_string(config_.version)},
          {std::string(kRewritten), rewritten_ ? "1" : "0"}};
}

// Restores into a copy, so an unknown name or a malformed value rejects the whole list and leaves
// the sensor unchanged. The address must be one character, and the type must be empty or one
// character.
bool Sdi12Sensor::RestoreStoredValues(const SavedValues& values) {
  Sdi12SensorConfig restored = config_;
  bool rewritten = rewritten_;
  for (const auto& [name, value] : values) {
    if (name == kAddress && value.size() == 1) {
      restored.address = value[0];
    } else if (name == kSerial) {
      restored.serialNumber = value;
    } else if (name == kType && value.size() <= 1) {
      restored.typeChar = value.empty() ? '\0' : value[0];
    } else if (name == kCalibration) {
      restored.calibration = value;
    } else if (name == kCalibration2) {
      restored.calibration2 = value;
    } else if (name == kVersion) {
      const char* end = value.data() + value.size();
      // The whole string must parse and be non-negative: "325x", "" and "-1" are all rejected.
      const auto [at, error] = std::from_chars(value.data(), end, restored.version);
      if (error != std::errc() || at != end || value.empty() || restored.version < 0) {
        return false;
      }
    } else if (name == kRewritten && (value == "0" || value == "1")) {
      rewritten = value == "1";
    } else {
      return false;
    }
  }
  config_ = std::move(restored);
  rewritten_ = rewritten;
  return true;
}

namespace {

struct SensorPreset {
  const char* name;
  const char* description;
  Sdi12SensorConfig (*make)();
};

// Every preset gets its boot loader options from the digital-sensor row. The calibration flags and
// the separator keep the defaults of Sdi12SensorConfig unless the preset changes them.
Sdi12SensorConfig Base(const char* kind, const char* model, int version, char type,
                       const char* serial) {
  Sdi12SensorConfig c;
  c.kind = kind;
  c.model = model;
  c.version = version;
  c.typeChar = type;
  c.serialNumber = serial;
  c.bootLoader = BootloaderOptionsForRow(kDigitalSensorRow);
  return c;
}

Sdi12SensorConfig Omb3() {
  return Base("omb3", "OMB-3", 325, '^', "R3-10442");
}

Sdi12SensorConfig SevenKA() {
  Sdi12SensorConfig c = Base("7ka", "7KA", 356, 'z', "7A-20318");
  c.hasCalibration = true;
  c.hasCalibration2 = true;
  // Unused channels hold -1, which newer firmware refuses; the host turns them into +0.
  c.calibration = "0.9982 -1 2.5e-1 0.00041 -1 -1";
  c.calibration2 = "1 1.44832 1.91683 2.35961 2.991";
  return c;
}

Sdi12SensorConfig SevenKB() {
  Sdi12SensorConfig c = Base("7kb", "7KB", 380, 'x', "7B-00127");
  c.hasCalibration = true;
  c.hasCalibration2 = true;
  c.calibration = "1.0031 0.0127 -1";
  c.calibration2 = "";  // never calibrated: the host fills in its default
  return c;
}

Sdi12SensorConfig Wh8() {
  Sdi12SensorConfig c = Base("wh8", "WH8", 350, 'w', "W8-3310");
  c.hasCalibration = true;
  c.hasCalibration2 = true;
  c.valueSeparator = "";
  c.calibration = "0.4471 12.08 3.5";
  c.calibration2 = "1 1.50211 1.99120 2.40177 2.9712";
  return c;
}

Sdi12SensorConfig Z9() {
  Sdi12SensorConfig c = Base("z9", "Z9DG", 331, 'u', "Z9-0788");
  c.hasCalibration = true;
  // The old firmware's nine numbers; the host keeps six of them.
  c.calibration = "0.125 412.5 3688.2 0 101.3 99.7 0 0 25.0";
  return c;
}

Sdi12SensorConfig Tlq4() {
  Sdi12SensorConfig c = Base("tlq4", "TLQ-4", 402, 'y', "T4-55120");
  c.hasCalibration = true;
  c.hasCalibration2 = true;
  c.calibration = "0.0 1.0021 0.0 0.9987";
  c.calibration2 = "25.0 0.0031 1.0";
  return c;
}

Sdi12SensorConfig Tlq9() {
  Sdi12SensorConfig c = Base("tlq9", "TLQ-9", 402, 'l', "T9-60431");
  c.hasCalibration = true;
  c.hasCalibration2 = true;
  c.valueSeparator = "";
  c.calibration = "0.0 0.9994 0.0 1.0008 0.0 1.0";
  c.calibration2 = "24.8 0.0029 1.0";
  c.calibration2Fixed = true;
  return c;
}

Sdi12SensorConfig Ypw() {
  Sdi12SensorConfig c = Base("ypw", "YPW", 345, 't', "YP-1209");
  c.hasCalibration = true;
  c.calibration = "0.250 -1.250000e+02 2.500000e-01 0.000000e+00 100.5 20.0";
  return c;
}

// Sdi12SensorKinds lists the presets in this order, and Sdi12SensorPreset returns the first entry
// whose name matches exactly.
const SensorPreset kSensorPresets[] = {
    {"omb3", "OMB-3 rain gauge 3.25 (no calibration)", Omb3},
    {"7ka", "7KA sensor 3.56 with \"-1\" calibration values", SevenKA},
    {"7kb", "7KB sensor 3.80 without a second calibration", SevenKB},
    {"wh8", "WH8 sensor 3.50", Wh8},
    {"z9", "Z9 drain gauge 3.31 with the old nine-number calibration", Z9},
    {"tlq4", "TLQ-4 sensor 4.02", Tlq4},
    {"tlq9", "TLQ-9 sensor 4.02", Tlq9},
    {"ypw", "YPW sensor 3.45", Ypw},
};

}  // namespace

std::vector<std::pair<std::string, std::string>> Sdi12SensorKinds() {
  std::vector<std::pair<std::string, std::string>> kinds;
  for (const SensorPreset& p : kSensorPresets) {
    kinds.emplace_back(p.name, p.description);
  }
  return kinds;
}

std::optional<Sdi12SensorConfig> Sdi12SensorPreset(std::string_view kind) {
  for (const SensorPreset& p : kSensorPresets) {
    if (kind == p.name) {
      return p.make();
    }
  }
  return std::nullopt;
}

}  // namespace vesk::sim
