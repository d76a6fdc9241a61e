/*
 * Holds the helpers backup and restore share. ExplainConnectFailure turns a DPConnect code into an
 * exit status and a message. KindName and SettingsTypeName name the device from the device-type
 * table or the sensor's type. SettingNames and JoinNames turn a settings bit mask into a readable
 * list. EnterPassThrough and LeavePassThrough switch a reader between SDI-12 pass-through and its
 * command line. DefaultSettingsFile builds a settings file path in the data folder.
 */
#include "cli/commands/settings_transfer.h"

#include <filesystem>

#include "bsl/device_type_table.h"
#include "cli/device_options.h"
#include "device/channel/protocol_codes.h"
#include "device/sdi12/vesk_sdi12.h"
#include "device/settings_file/settings_file.h"
#include "device/settings_file/settings_owner.h"
#include "log/data_folder.h"
#include "serial/timing.h"

namespace vesk::cli {
namespace {

// The reader's single-byte commands, and how long it needs to switch to pass-through before the
// first SDI-12 command.
constexpr char kPassThrough = '[';
constexpr char kCommandLine = '`';
constexpr uint32_t kPassThroughPauseMs = 500;

void WriteByte(Vesk_protocol& link, char byte) {
  size_t written = 0;
  DSWrite(*link.protocol, &byte, 1, written);
}

// One bit of a settings mask and its name. The tables are scanned front to back, so names come out
// in table order.
struct BitName {
  uint32_t bit;
  const char* name;
};

// Logger settings by their settings-file names.
constexpr BitName kLoggerNames[] = {
    {setting::kName, "name"},
    {setting::kSerialNumber, "sn"},
    {setting::kTrait, "trait"},
    {setting::kWake, "wake"},
    {setting::kPorts, "ports"},
    {setting::kPadc, "padc"},
    {setting::kDeviceId, "deviceid"},
    {setting::kDataParameter, "data"},
    {setting::kRmode, "rmode"},
    {setting::kRch, "rch"},
    {setting::kRsch, "rsch"},
    {setting::kDepth, "depth"},
    {setting::kSite, "site"},
    {setting::kLatitude, "lat"},
    {setting::kLongitude, "lon"},
    {setting::kTimeZone, "timezone"},
    {setting::kApn, "apn"},
    {setting::kApnUser, "user"},
    {setting::kApnPassword, "passwd"},
    {setting::kHost, "host"},
    {setting::kAuthKey, "authkey"},
    {setting::kIpPort, "ipport"},
    {setting::kReport, "report"},
    {setting::kAdc30, "ADC30 calibration"},
    {setting::kAdc15, "ADC15 calibration"},
    {setting::kBuild, "VeskBuild"},
};

// Instrument settings by the names of their commands.
constexpr BitName kInstrumentNames[] = {
    {inst::kName, "name"},
    {inst::kSerialNumber, "sn"},
    {inst::kLang, "lang"},
    {inst::kContrast, "contr"},
    {inst::kFvals, "fvals"},
    {inst::kUvals, "uvals"},
    {inst::kUnits, "units"},
    {inst::kAdc, "adc"},
    {inst::kInt, "int"},
    {inst::kAdcCal, "adccal"},
    {inst::kConfig, "config"},
    {inst::kWtOffset, "wtoffset"},
    {inst::kP1Offset, "p1offset"},
    {inst::kAuto, "auto"},
    {inst::kUsage, "usage"},
    {inst::kWtFactory, "wtfactory"},
    {inst::kAdc15, "adc15"},
    {inst::kAdc30, "adc30"},
    {inst::kSample, "sample"},
    {inst::kCalibrations, "calibrations"},
    {inst::kProfile, "p"},
    {inst::kPcUnits, "PCUnits"},
    {inst::kLocation, "location"},
    {inst::kChai, "chai"},
    {inst::kExtCal, "extCal"},
    {inst::kUserRecords, "user records"},
    {inst::kEqnRecords, "eqn records"},
    {inst::kTadj, "tadj"},
    {inst::kHadjTau, "hadj and tau"},
    {inst::kSys, "sys"},
};

}  // namespace

// Several protocol codes share one exit status. Codes from -19 to -1 are treated as port-open
// failures, with openError supplying the details. Any other unlisted code, such as -25, gives exit
// 1 and "(error -25)".
SettingsFailure ExplainConnectFailure(int code, const std::string& port,
                                      const PortError& openError) {
  // Used only by the fallback message at the end.
  const std::string error = " (error " + std::to_string(code) + ")";
  switch (code) {
    case proto::kNobodyListening:
    case proto::kNoAnswer:
    case proto::kAttemptSilent:
      return {kSettingsExitNoAnswer, "Nothing answered on " + port +
                                         ". Check the cable and that the device is switched on."};
    case proto::kBootLoaderActive:
    case proto::kBootLoaderWaiting:
      return {kSettingsExitBootLoader,
              "The VeskBSL boot loader answered on " + port +
                  " instead of the device's command line: the device waits for new firmware. "
                  "Finish the update with bsl-flash first."};
    // An unsupported device and an echoing line both end in exit 7: in both cases nothing this
    // program can talk to answered.
    case link_code::kUnsupportedDevice:
      return {kSettingsExitNotSupported,
              "The device on " + port +
                  " is not one this program supports, or its firmware version is not."};
    case proto::kEchoed:
    case proto::kRelayRepeats:
      return {kSettingsExitNotSupported, "Every command came back echoed on " + port +
                                             ": the device, or a relay, repeats what it hears."};
    case proto::kMissingArgument:
      return {kSettingsExitPort, "No port was given."};
    default:
      if (code > -20 && code < 0) {
        return {kSettingsExitPort, PortOpenFailureText(port, code, openError)};
      }
      return {kSettingsExitOther,
              "The device on " + port + " could not be connected" + error + "."};
  }
}

std::string KindName(const Vesk_protocol& link) {
  return DeviceTypeRowOf(link.deviceType).displayName;
}

// Loggers and instruments are named by their table code. Only the digital-sensor family looks at
// the sensor's own type.
std::string SettingsTypeName(const Vesk_protocol& link) {
  if (SettingsFamilyOf(link.deviceType) != SettingsFamily::kDigitalSensor) {
    return DeviceTypeRowOf(link.deviceType).code;
  }
  // Relies on link.sdi being set whenever the family is kDigitalSensor.
  const char type = link.sdi->typeChar;
  return type != 0 ? SensorTypeName(static_cast<unsigned char>(type)) : KindName(link);
}

std::vector<std::string> SettingNames(const Vesk_protocol& link, uint32_t bits) {
  std::vector<std::string> names;
  // Every family but the logger, digital sensors included, uses the instrument names.
  const bool logger = SettingsFamilyOf(link.deviceType) == SettingsFamily::kLogger;
  // Bits that no table entry names are dropped silently. For example, a logger mask holding kName
  // and kSite gives {"name", "site"}.
  auto add = [&names, bits](const auto& table) {
    for (const BitName& entry : table) {
      if ((bits & entry.bit) != 0) {
        names.emplace_back(entry.name);
      }
    }
  };
  if (logger) {
    add(kLoggerNames);
  } else {
    add(kInstrumentNames);
  }
  return names;
}

std::string JoinNames(const std::vector<std::string>& names) {
  if (names.empty()) {
    return "nothing";
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      // For {"a","b","c"}: i=1 adds ", " and i=2 is the last, so it adds " and ", giving "a, b and
      // c". Two names give "a and b", and one name gives just "a".
      text += i + 1 == names.size() ? " and " : ", ";
    }
    text += names[i];
  }
  return text;
}

void EnterPassThrough(Vesk_protocol& link) {
  WriteByte(link, kPassThrough);
  // Returns only after the 500 ms pause, so a caller may send its first SDI-12 command right away.
  DelayMs(kPassThroughPauseMs, link.pump());
}

void LeavePassThrough(Vesk_protocol& link) {
  // No pause follows: the byte is sent and the function returns.
  WriteByte(link, kCommandLine);
}

std::string DefaultSettingsFile(const std::string& typeCode, const std::string& serialNumber) {
  // Typecode "BR4" with an empty serial number gives "BR4-unknown.settings.txt", placed in
  // DataFolder(".").
  const std::string name = SafeFileWord(typeCode) + "-" +
                           (serialNumber.empty() ? "unknown" : SafeFileWord(serialNumber)) +
                           ".settings.txt";
  return (std::filesystem::path(DataFolder(".")) / name).string();
}

}  // namespace vesk::cli
