// The digital-sensor family of the settings file: a sensor reached through a reader.
#include "device/protocol_codes.h"
#include "device/settings_file.h"
#include "device/vesk_protocol.h"

namespace vesk {

// Placeholder until the SDI-12 layer lands: the family is not available yet.
int CollectSensorSettings(Vesk_protocol& /*link*/) {
  return proto::kNotAvailable;
}
int SendSensorSettings(Vesk_protocol& /*link*/) {
  return proto::kNotAvailable;
}
std::string SensorSerialNumber(const Vesk_protocol& /*link*/) {
  return {};
}
std::string WriteSensorInfo(const Vesk_protocol& /*link*/) {
  return std::string(kSettingsFileHeader);
}
int ReadSensorInfo(Vesk_protocol& /*link*/, std::string_view /*text*/) {
  return proto::kNotAvailable;
}

}  // namespace vesk
