/*
 * Formats what `sensor` read as JSON or text, from the reader's DeviceInfo and the sensor's
 * VeskSDI12 record. SensorJson keeps versions as raw numbers; SensorText turns them into dotted
 * text with VersionText. Both take the type through the same two helpers, so a typeChar of 0 gives
 * empty strings in JSON and "none" in text.
 */
#include "cli/commands/sensor_report.h"

#include <cstdio>
#include <sstream>

namespace vesk::cli {
namespace {

// 326 as "3.26".
std::string VersionText(int32_t version) {
  char text[24];
  // The last two digits become the part after the dot, padded to two places: 326 gives "3.26",
  // 1207 gives "12.07".
  std::snprintf(text, sizeof text, "%d.%02d", version / 100, version % 100);
  return text;
}

std::string TypeCharText(const VeskSDI12& sensor) {
  // A typeChar of 0 means the sensor told no type; without this check std::string(1, 0) would put
  // a NUL character into the output.
  return sensor.typeChar == 0 ? std::string() : std::string(1, sensor.typeChar);
}

std::string TypeNameText(const VeskSDI12& sensor) {
  // The cast passes a byte above 0x7F as a positive value instead of a negative char.
  return sensor.typeChar == 0 ? std::string()
                              : SensorTypeName(static_cast<unsigned char>(sensor.typeChar));
}

}  // namespace

nlohmann::json SensorJson(const DeviceInfo& reader, const VeskSDI12& sensor) {
  return nlohmann::json{
      {"reader", {{"type", std::string(TextOf(reader.typeName))}, {"version", reader.version}}},
      {"sensor",
       {{"address", std::string(1, sensor.address)},
        {"identity", std::string(TextOf(sensor.identity))},
        {"version", sensor.sensorVersion},
        {"typeChar", TypeCharText(sensor)},
        {"typeName", TypeNameText(sensor)},
        {"serialNumber", std::string(TextOf(sensor.sn))},
        {"calibration", std::string(TextOf(sensor.calibration))},
        {"calibration2", std::string(TextOf(sensor.calibration2))}}}};
}

std::string SensorText(const DeviceInfo& reader, const VeskSDI12& sensor) {
  std::ostringstream out;
  out << "Reader:             " << TextOf(reader.typeName) << " " << VersionText(reader.version)
      << "\n";
  out << "Sensor address:     " << sensor.address << "\n";
  out << "Identity:           " << TextOf(sensor.identity) << "\n";
  // The version is shown twice, dotted and raw: 326 prints "3.26 (326)".
  out << "Firmware version:   " << VersionText(static_cast<int32_t>(sensor.sensorVersion)) << " ("
      << sensor.sensorVersion << ")\n";
  out << "Type:               "
      << (sensor.typeChar == 0 ? std::string("none")
                               : TypeCharText(sensor) + " (" + TypeNameText(sensor) + ")")
      << "\n";
  out << "Serial number:      " << TextOf(sensor.sn) << "\n";
  out << "Calibration:        " << TextOf(sensor.calibration) << "\n";
  out << "Second calibration: " << TextOf(sensor.calibration2) << "\n";
  return out.str();
}

}  // namespace vesk::cli
