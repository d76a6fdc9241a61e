// What `veskbsl-cli sensor` shows: the reader the sensor is plugged into and what the sensor
// holds, as text for people or as one JSON object.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "device/record/device_info.h"
#include "device/sdi12/vesk_sdi12.h"

namespace vesk::cli {

// {"reader": {"type", "version"}, "sensor": {"address", "identity", "version", "typeChar",
//  "typeName", "serialNumber", "calibration", "calibration2"}}. Versions are numbers (326 for
// 3.26); a sensor without a type has "" as typeChar and typeName.
nlohmann::json SensorJson(const DeviceInfo& reader, const VeskSDI12& sensor);

// The same for people: one "Label: value" line each.
std::string SensorText(const DeviceInfo& reader, const VeskSDI12& sensor);

}  // namespace vesk::cli
