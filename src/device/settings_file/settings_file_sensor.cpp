// The digital-sensor family of the settings file: a sensor reached through a reader.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/sdi12/vesk_sdi12.h"
#include "device/settings_file/settings_file.h"
#include "device/settings_file/settings_owner.h"

namespace vesk {
namespace {

constexpr const char* kSensorType = "Digital Sensor";
constexpr size_t kCalibrationCapacity = 257;
constexpr size_t kSerialNumberCapacity = 32;
// The characters the sensor's fields hold (their size less the terminating NUL).
constexpr size_t kCalibrationChars = sizeof(VeskSDI12::calibration) - 1;
constexpr size_t kSerialNumberChars = sizeof(VeskSDI12::sn) - 1;

struct TextKey {
  const char* key;
  size_t maxChars;
};
// The text settings a sensor's file carries back, in the order they are written.
constexpr TextKey kSensorTextKeys[] = {
    {"calibration", kCalibrationChars},
    {"calibration2", kCalibrationChars},
    {"sn", kSerialNumberChars},
};

bool SensorAddress(long value) {
  return (value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') ||
         (value >= 'a' && value <= 'z');
}

// Why `value` cannot go into a sensor field of `maxChars` characters, or nullopt.
std::optional<std::string> TextProblem(std::string_view value, size_t maxChars) {
  for (char c : value) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '!') {
      return std::string("holds '!', which would end the SDI-12 command inside the value");
    }
    if (code < 0x20 || code > 0x7e) {
      return "holds the character " + std::to_string(code) +
             ", which an SDI-12 command cannot carry (printable characters only)";
    }
  }
  if (value.size() > maxChars) {
    return std::to_string(value.size()) + " characters, more than the sensor's " +
           std::to_string(maxChars);
  }
  return std::nullopt;
}

}  // namespace

int CollectSensorSettings(Vesk_protocol& link) {
  return link.sdi->SDIGetAll();
}

int SendSensorSettings(Vesk_protocol& link) {
  VeskSDI12& sensor = *link.sdi;
  if (sensor.typeChar == 0) {
    // Settings from a file carry no type, and only the type says whether the second calibration
    // goes back; a sensor that still knows its type tells it. Asking may read the sensor's
    // identification, which records the address the sensor has now: the address to send back
    // is the saved one.
    const char savedAddress = sensor.address;
    sensor.SDIGetSensorType();
    sensor.address = savedAddress;
  }
  const int result = sensor.SDISetAll();
  // The serial number's write counts too: a sensor that kept the new firmware's blank serial
  // number has not got its settings back.
  if (result >= 0 && !sensor.notWritten.empty()) {
    return proto::kPartlyFailed;
  }
  return result;
}

std::string SensorSerialNumber(const Vesk_protocol& link) {
  return std::string(TextOf(link.sdi->sn));
}

std::string WriteSensorInfo(const Vesk_protocol& link) {
  const VeskSDI12& s = *link.sdi;
  std::string out(kSettingsFileHeader);
  out += "type=\"Digital Sensor\"\r\n";
  AppendKeyLine(out, "identity", "%s", s.identity.data());
  AppendKeyLine(out, "address", "%c", s.address);
  AppendKeyLine(out, "addressInt", "%i", static_cast<int>(s.address));
  AppendKeyLine(out, "calibration", "%s", s.calibration.data());
  AppendKeyLine(out, "calibration2", "%s", s.calibration2.data());
  AppendKeyLine(out, "sn", "%s", s.sn.data());
  return out;
}

std::vector<std::string> SensorInfoProblems(std::string_view text) {
  std::vector<std::string> problems;
  auto whole = [&](const char* key) -> std::optional<std::string_view> {
    const std::optional<RawValue> raw = FindRawValue(text, key);
    if (!raw) {
      problems.push_back(std::string(key) + ": missing");
      return std::nullopt;
    }
    if (!raw->whole) {
      problems.push_back(std::string(key) + ": cut short (the line ends before its closing quote)");
      return std::nullopt;
    }
    return raw->value;
  };
  if (const std::optional<std::string_view> address = whole("addressInt")) {
    const std::string digits(*address);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0' || !SensorAddress(value)) {
      problems.push_back("addressInt: \"" + digits +
                         "\" is not the code of an SDI-12 address (0-9, A-Z or a-z)");
    }
  }
  for (const TextKey& key : kSensorTextKeys) {
    if (const std::optional<std::string_view> value = whole(key.key)) {
      if (const std::optional<std::string> problem = TextProblem(*value, key.maxChars)) {
        problems.push_back(std::string(key.key) + ": " + *problem);
      }
    }
  }
  return problems;
}

std::optional<std::string> SensorSerialNumberProblem(std::string_view sn) {
  return TextProblem(sn, kSerialNumberChars);
}

int ReadSensorInfo(Vesk_protocol& link, std::string_view text) {
  link.fileProblems.clear();
  if (!FileTypeIs(text, kSensorType)) {
    return proto::kBadAnswer;
  }
  // Refused as a whole before anything reaches the sensor: half a file's settings would leave
  // the sensor with some of its own values and some new firmware's defaults.
  link.fileProblems = SensorInfoProblems(text);
  if (!link.fileProblems.empty()) {
    for (const std::string& problem : link.fileProblems) {
      LogWrite(link.log, kLogFailure, kLinkLogSource, "ReadSensorInfo refused the file: %s",
               problem.c_str());
    }
    return link_code::kFileRefused;
  }
  VeskSDI12& s = *link.sdi;
  int32_t address = 0;
  if (FindLongValue(text, "addressInt", &address)) {
    s.address = static_cast<char>(address & 0xFF);
  }
  FindTextValue(text, "calibration", s.calibration, kCalibrationCapacity);
  FindTextValue(text, "calibration2", s.calibration2, kCalibrationCapacity);
  FindTextValue(text, "sn", s.sn, kSerialNumberCapacity);
  // The type the sensor had when it was saved decides which calibrations go back; a sensor
  // resumed from its boot loader no longer knows it.
  const int savedType = ReadSettingsOwner(text).sensorType;
  if (savedType != 0) {
    s.typeChar = static_cast<char>(savedType);
  }
  return proto::kOk;
}

}  // namespace vesk
