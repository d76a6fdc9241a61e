/*
 * Builds the ready-made configurations of the command-line instruments. Each preset function
 * passes its kind, version word, version number, settings and clock style to Make, then sets the
 * fields only that instrument has. Make gives every preset the same starting clock, marks it an
 * instrument with a boot loader and no radio, and derives the firmware defaults from the settings
 * it was given. kPresets ties each name to a description and a factory: InstrumentKinds lists them
 * in table order, and InstrumentPreset builds a fresh configuration on every call. UserRecord
 * encodes the records that the Br4 and Ktp presets hold.
 */
#include "models/instrument_kinds.h"

#include <cstdint>

namespace vesk::sim {
namespace {

// 2016-05-01 12:00:00 on the device's clock.
constexpr int64_t kStartClock = 515419200;

using Settings = std::map<std::string, std::string>;

// Standard Base64 with '=' padding. Each group of three input bytes becomes four characters, so a
// 4-byte input gives 8 characters ending in "==", and an empty input gives an empty string.
std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast through unsigned char keeps bytes of 0x80 and above from sign-extending into the
    // upper bits of the group.
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) {
      group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    }
    if (i + 2 < bytes.size()) {
      group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 2]));
    }
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    // Input bytes missing from the last group are written as '=' rather than taken from the zero
    // bits of the group.
    text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return text;
}

CommandLineDeviceConfig Make(std::string kind, std::string word, std::string version,
                             Settings settings, DeviceClock clock) {
  CommandLineDeviceConfig config;
  config.kind = std::move(kind);
  config.versionWord = std::move(word);
  config.versionNumber = std::move(version);
  config.settings = std::move(settings);
  config.clock = clock;
  config.clockSeconds = kStartClock;
  config.instrument = true;
  config.hasBootLoader = true;
  config.radioFitted = false;
  // New firmware knows the same settings, with nothing in them but a zero for the numbers.
  for (const auto& [key, value] : config.settings) {
    // Only these five keys count as numbers and default to "0"; every other key defaults to "".
    // For example, Rp's "contr" gets "0" and its "sn" gets "". Keys added to settings after Make
    // returns receive no default here.
    const bool number =
        key == "contr" || key == "units" || key == "lang" || key == "tau" || key == "sensor";
    config.defaults[key] = number ? "0" : "";
  }
  return config;
}

CommandLineDeviceConfig Rp() {
  return Make("rp", "RP", "1.12",
              {{"sn", "RP40177"},
               {"contr", "12"},
               {"units", "2"},
               {"adc", "512 1024"},
               {"sample", "60 10 3 avg"}},
              DeviceClock::kTimeAndDate);
}

CommandLineDeviceConfig Qk37() {
  return Make("qk37", "QK37", "2.10",
              {{"sn", "QK37-0815"},
               {"contr", "9"},
               {"config", "3 1 0 4"},
               {"adccal", "1.0021 -0.0032"},
               {"loc", "Upper meadow, plot 7"},
               {"x", "0.9981"},
               {"ext", "12.5 0.25"}},
              DeviceClock::kSeconds);
}

CommandLineDeviceConfig Sx() {
  return Make("sx", "SX", "1.20",
              {{"sn", "SX20031"}, {"contr", "7"}, {"fvals", "1.5 2.5 3.5"}, {"units", "1"}},
              DeviceClock::kTimeAndDate);
}

CommandLineDeviceConfig Hyig() {
  return Make("hyig", "HYIG", "1.05",
              {{"sn", "HY11002"},
               {"adccal", "0.9975 0.0011"},
               {"wtoffset", "-0.42"},
               {"p1offset", "0.17"},
               {"auto", "3600"},
               {"wtfactory", "1.0003"},
               {"sys", "mode 2 rate 5"}},
              DeviceClock::kSeconds);
}

CommandLineDeviceConfig Pl() {
  auto config = Make("pl", "PL", "1.35",
                     {{"sn", "PL88120"},
                      {"i", "PELMI1"},
                      {"contr", "5"},
                      {"adc15", "14 2 16"},
                      {"adc30", "12 3 15"},
                      {"cal 0", "0.1 0.2 0.3"},
                      {"cal 1", "1.1 1.2 1.3"},
                      {"cal 2", "2.1 2.2 2.3"}},
                     DeviceClock::kSeconds);
  // The slots new firmware does not fill are still there, empty.
  for (int i = 3; i < 20; ++i) {
    // Adds the 17 slots "cal 3" to "cal 19". They are added after Make, so each one needs its
    // default set here.
    const std::string slot = "cal " + std::to_string(i);
    config.settings[slot] = "";
    config.defaults[slot] = "";
  }
  config.hardwareRevision = 'C';
  return config;
}

CommandLineDeviceConfig Br4() {
  auto config = Make("br4", "BR4", "2.10",
                     {{"sn", "BR40123"},
                      // The configuration number includes the serial number's character sum.
                      {"config", "1423"},
                      {"pvuser", "4 0.25 1.5"},
                      {"tadj", "0.5 0.1"},
                      {"sensor", "0"}},
                     DeviceClock::kSeconds);
  // User records are built with UserRecord, so they hold the same encoded form the device stores.
  // Eqn records are kept as plain text.
  config.userRecords =
      std::vector<std::string>{UserRecord("Alder", "0.12 0.44"), UserRecord("Birch", "0.10 0.40"),
                               UserRecord("cedar", "0.15 0.47")};
  config.eqnRecords =
      std::vector<std::string>{"Clay_Loam 0.1*x+0.02", "Sand`Fine 0.08*x+0.01", "Soil_Water2 x*x"};
  config.setNeedsServiceLogin = true;
  return config;
}

CommandLineDeviceConfig Ktp() {
  auto config = Make("ktp", "KTP", "1.30",
                     {{"sn", "KT10042"},
                      {"config", "2 0 1"},
                      {"tadj", "0.2 0.0"},
                      {"p", "10 20 30"},
                      {"pv", "0.5 0.6 0.7"}},
                     DeviceClock::kSeconds);
  config.userRecords =
      std::vector<std::string>{UserRecord("Clay", "0.3 0.6"), UserRecord("Loam", "0.2 0.5")};
  config.crLfAnswers = true;
  return config;
}

CommandLineDeviceConfig Paltrix() {
  return Make("paltrix", "PALTRIX", "1.00",
              {{"sn", "PX00077"}, {"cal7", "7.25 0.5"}, {"calA", "10.75 0.25"}},
              DeviceClock::kSeconds);
}

CommandLineDeviceConfig Tri() {
  auto config = Make("tri", "TRI", "1.10",
                     {{"sn", "TR30009"},
                      {"usage", "field ring 2"},
                      {"contr", "8"},
                      {"tadj", "0.1 0.3"},
                      {"p", "5 10 15 20"},
                      {"units", "cm/h"}},
                     DeviceClock::kSeconds);
  config.crLfAnswers = true;
  return config;
}

CommandLineDeviceConfig Siphorax() {
  return Make("siphorax", "SIPHORAX", "1.00", {{"sn", "SP00501"}}, DeviceClock::kNone);
}

// InstrumentPreset calls make on every lookup, so each caller gets its own configuration to
// change.
struct Preset {
  const char* name;
  const char* description;
  CommandLineDeviceConfig (*make)();
};

// InstrumentKinds reports the presets in this order. A lookup returns the first entry whose name
// matches.
const Preset kPresets[] = {
    {"rp", "RJ8 Pro 1.12", Rp},
    {"qk37", "Solvane QK-37 2.10", Qk37},
    {"sx", "Stomavex 1.20", Sx},
    {"hyig", "Hygrelle IG 1.05", Hyig},
    {"pl", "Pelmirat 1.35 holding calibration slots", Pl},
    {"br4", "Brinel 4 2.10 with user and eqn records (service login for settings)", Br4},
    {"ktp", "Brinel KTP 1.30 with user records", Ktp},
    {"paltrix", "paltrix 1.00", Paltrix},
    {"tri", "Twinring Infiltrometer 1.10", Tri},
    {"siphorax", "Siphorax 1.00", Siphorax},
};

}  // namespace

// The record is three fixed fields followed by the name and the body, all separated by tabs, so
// the name is the fourth field; the whole string is then encoded.
std::string UserRecord(std::string_view name, std::string_view body) {
  std::string fields = "1\t0\t3\t";
  fields.append(name).append("\t").append(body);
  return Base64(fields);
}

std::vector<std::pair<std::string, std::string>> InstrumentKinds() {
  std::vector<std::pair<std::string, std::string>> kinds;
  for (const Preset& preset : kPresets) {
    kinds.emplace_back(preset.name, preset.description);
  }
  return kinds;
}

// The comparison is exact and case-sensitive, so "RP" finds nothing and gives nullopt.
std::optional<CommandLineDeviceConfig> InstrumentPreset(std::string_view name) {
  for (const Preset& preset : kPresets) {
    if (name == preset.name) {
      return preset.make();
    }
  }
  return std::nullopt;
}

}  // namespace vesk::sim
