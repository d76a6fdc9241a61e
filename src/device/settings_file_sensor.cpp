// The digital-sensor family of the settings file: a sensor reached through a reader.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "device/protocol_codes.h"
#include "device/settings_file.h"
#include "device/settings_owner.h"
#include "device/vesk_protocol.h"
#include "device/vesk_sdi12.h"

namespace vesk {
namespace {

constexpr const char* kSensorType = "Digital Sensor";
constexpr size_t kCalibrationCapacity = 257;
constexpr size_t kSerialNumberCapacity = 32;

void Line(std::string& out, const char* key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void Line(std::string& out, const char* key, const char* format, ...) {
  char value[300];
  va_list args;
  va_start(args, format);
  std::vsnprintf(value, sizeof value, format, args);
  va_end(args);
  out.append(key).append("=\"").append(value).append("\"\r\n");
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
  return sensor.SDISetAll();
}

std::string SensorSerialNumber(const Vesk_protocol& link) {
  return std::string(TextOf(link.sdi->sn));
}

std::string WriteSensorInfo(const Vesk_protocol& link) {
  const VeskSDI12& s = *link.sdi;
  std::string out(kSettingsFileHeader);
  out += "type=\"Digital Sensor\"\r\n";
  Line(out, "identity", "%s", s.identity.data());
  Line(out, "address", "%c", s.address);
  Line(out, "addressInt", "%i", static_cast<int>(s.address));
  Line(out, "calibration", "%s", s.calibration.data());
  Line(out, "calibration2", "%s", s.calibration2.data());
  Line(out, "sn", "%s", s.sn.data());
  return out;
}

int ReadSensorInfo(Vesk_protocol& link, std::string_view text) {
  if (!FileTypeIs(text, kSensorType)) {
    return proto::kBadAnswer;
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
