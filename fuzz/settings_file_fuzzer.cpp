// Settings files of the three families (logger, digital sensor, instrument) as a person may have
// edited them. Whatever a reader takes from a file, writing it, reading that and writing again
// must give the same text: a file this program wrote reads back as it was written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "device/link/vesk_protocol.h"
#include "device/record/protocol_device_type.h"
#include "device/settings_file/settings_file.h"
#include "support/scripted_backend.h"

namespace {

// A row of the device-type table for each family, chosen by the input.
constexpr int8_t kFamilyRows[] = {2, 3, 4, 18, 19, 10, 6, 9, 16, 20, 21, 23, 24};

// The command line's device code of a logger row, as identification sets it.
int8_t ProtocolCodeOf(int8_t row) {
  switch (row) {
    case 2:
      return vesk::device_type::kRvak;
    case 3:
      return vesk::device_type::kRvan;
    case 4:
      return vesk::device_type::kKeldrum;
    case 18:
      return vesk::device_type::kGx2;
    case 19:
      return vesk::device_type::kOvt9;
    default:
      return vesk::device_type::kUnknown;
  }
}

// The file read into a link for `row` and written out again; nothing when the reader refused it.
std::optional<std::string> ReadAndWrite(int8_t row, std::string_view text) {
  FuzzedDataProvider silent(nullptr, 0);
  vesk::fuzz::ScriptedBackend backend(silent);
  vesk::Vesk_protocol link(backend);
  link.deviceType = row;
  // A logger's file is read and written for the device the link identified.
  const int8_t code = ProtocolCodeOf(row);
  link.device.typeCode = code;
  vesk::CopyTruncated(link.device.typeName, vesk::ProtocolDeviceTypeName(code));
  switch (vesk::SettingsFamilyOf(row)) {
    case vesk::SettingsFamily::kLogger:
      if (vesk::ReadLoggerInfo(link, text) != 1) {
        return std::nullopt;
      }
      return vesk::WriteLoggerInfo(link.device);
    case vesk::SettingsFamily::kDigitalSensor:
      if (vesk::ReadSensorInfo(link, text) != 1) {
        return std::nullopt;
      }
      return vesk::WriteSensorInfo(link);
    case vesk::SettingsFamily::kInstrument:
      if (vesk::ReadInstrumentInfo(link, text) != 1) {
        return std::nullopt;
      }
      return vesk::WriteInstrumentInfo(link);
    case vesk::SettingsFamily::kNone:
      break;
  }
  return std::nullopt;
}

}  // namespace

// The first byte picks the device kind, the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const int8_t row = kFamilyRows[data[0] % std::size(kFamilyRows)];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::optional<std::string> written = ReadAndWrite(row, text);
  if (!written) {
    return 0;
  }
  const std::optional<std::string> again = ReadAndWrite(row, *written);
  if (again != written) {
    std::fprintf(stderr,
                 "property: a written settings file reads back differently\n--- first\n%s\n"
                 "--- second\n%s\n",
                 written->c_str(), again ? again->c_str() : "(refused)");
    std::abort();
  }
  return 0;
}
