/*
 * Implements the backup subcommand: Register binds the port, file, sensor, JSON and log options to
 * fields, and Run reads a device's settings into a settings file. Run connects and checks that the
 * device keeps settings (with --sensor, that a reader is in front of the sensor). It logs in when
 * the descriptor asks for it, then saves through DPSaveInfo, with pass-through around the save for
 * a sensor. Without --file the save goes to a name built with "reading", which is renamed once the
 * serial number is known. Every failure goes through ReportFailure with a settings exit status,
 * and a save with unread settings still reports the file but exits with kSettingsExitPartial.
 */
#include "cli/commands/backup_command.h"

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/command_failure.h"
#include "cli/commands/settings_transfer.h"
#include "cli/device_options.h"
#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/record/protocol_device_type.h"
#include "device/settings_file/settings_file.h"
#include "serial/platform_serial_backend.h"

namespace vesk::cli {
namespace {

// Handed to DPConnect as its attempt count.
constexpr uint32_t kAttempts = 3;
constexpr const char* kCliTag = "veskbsl-cli";

// Takes the serial number from the record that matches the settings family: the logger's device
// record, the instrument record, or SensorSerialNumber for any other family. Run calls it only
// after DPSaveInfo has read the settings.
std::string SerialNumberOf(const Vesk_protocol& link) {
  switch (SettingsFamilyOf(link.deviceType)) {
    case SettingsFamily::kLogger:
      return std::string(TextOf(link.device.sn));
    case SettingsFamily::kInstrument:
      return std::string(TextOf(link.instrument.sn));
    default:
      return SensorSerialNumber(link);
  }
}

}  // namespace

// CLI11 writes the parsed values into the fields that Run reads.
CLI::App* BackupCommand::Register(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "backup",
      "Save the settings of the logger or instrument on a port (or with --sensor of the digital "
      "sensor behind the reader on the port) to a settings file, as an update does before it "
      "replaces the firmware. Nothing on the device is changed.");
  AddPortOption(*sub, port_);
  sub->add_option("--file", file_,
                  "The settings file to write (default: <type>-<serial number>.settings.txt in "
                  "the data folder ~/.local/share/Norquil/VeskBSL); an existing file is replaced "
                  "only once the new one is complete")
      ->type_name("FILE");
  sub->add_flag("--sensor", sensor_,
                "Save the digital sensor plugged into the Pelmirat reader or QUORL communication "
                "device on the port");
  sub->add_flag("--json", json_,
                "Print one JSON object: file, type, kind, deviceType, serialNumber, saved (the "
                "names of the settings saved) and complete");
  AddLogOption(*sub, logPath_);
  sub->footer(kSettingsExitFooter);
  return sub;
}

int BackupCommand::Run() {
  const std::string logPath = LogPathOrDefault(logPath_);
  VeskLog log(logPath.c_str(), kLogDetail, false);
  PlatformSerialBackend backend;
  Vesk_protocol link(backend, &log);

  // Every failure in Run passes through here, so one message reaches the log, standard error and
  // the JSON output; the result is the exit status Run returns.
  auto fail = [&](const SettingsFailure& failure, int code) {
    return ReportFailure(log, "backup", json_, failure, code);
  };

  LogWrite(&log, kLogResult, kCliTag, "backup on %s%s", port_.c_str(),
           sensor_ ? " of the sensor" : "");
  DeviceDescriptor found;
  // A negative rc is a connection failure; ExplainConnectFailure turns it and the port's last open
  // error into the message and exit status, and the raw rc becomes the JSON code.
  int rc = link.DPConnect(port_, kDefaultBaudIndex, kAttempts, &found);
  if (rc < 0) {
    return fail(ExplainConnectFailure(rc, port_, link.protocol->lastOpenError), rc);
  }
  if (sensor_) {
    // Only a Pelmirat or a QUORL communication device can carry a sensor; anything else is refused
    // and disconnected before any settings are read.
    if (link.device.typeCode != device_type::kPelmirat &&
        link.device.typeCode != device_type::kCommDev) {
      const std::string kind = KindName(link);
      link.DPDisconnect(false);
      return fail({kSettingsExitNoSettings, "The " + kind + " on " + port_ +
                                                " is not a reader: --sensor needs a Pelmirat or a "
                                                "QUORL communication device with the sensor "
                                                "plugged in."},
                  proto::kNotAvailable);
    }
    // From here on the link stands for the sensor, so the family check, the type code of the file
    // name and the serial number all follow the sensor's device type rather than the reader's.
    link.deviceType = static_cast<int8_t>(kDigitalSensorDeviceType);
  }
  // A device type without a settings family has nothing to back up; this check comes before any
  // login, so such a device is only connected and disconnected.
  if (SettingsFamilyOf(link.deviceType) == SettingsFamily::kNone) {
    const std::string kind = KindName(link);
    link.DPDisconnect(false);
    return fail({kSettingsExitNoSettings,
                 "The " + kind + " on " + port_ + " keeps no settings this program saves."},
                proto::kNotAvailable);
  }
  // The DPDisconnect after the save is passed the same needsAccessLogin flag.
  if (link.descriptor.needsAccessLogin) {
    rc = link.DPLogin();
    if (rc < 0) {
      link.DPDisconnect(false);
      return fail({kSettingsExitOther,
                   "The " + KindName(link) + " on " + port_ + " refused the service login."},
                  rc);
    }
  }

  // Without --file the name carries the serial number, known only once the settings are read.
  const std::string typeCode = DeviceTypeRowOf(link.deviceType).code;
  // The "reading" name is temporary: after a successful read the file is renamed to the name with
  // the serial number.
  const std::string path = file_.empty() ? DefaultSettingsFile(typeCode, "reading") : file_;
  if (sensor_) {
    // The reader must relay the sensor's traffic, so pass-through covers only the save.
    EnterPassThrough(link);
  }
  rc = link.DPSaveInfo(path, true);
  if (sensor_) {
    LeavePassThrough(link);  // whatever happened, the reader goes back to its command line
  }
  // The disconnect comes before any result is judged, so every outcome below leaves the device
  // disconnected.
  link.DPDisconnect(link.descriptor.needsAccessLogin);
  // kEmptyName is negative too, so it must be tested before the general rc < 0 cases to get its
  // own message.
  if (rc == proto::kEmptyName) {
    return fail({kSettingsExitNoSettings, "The " + KindName(link) + " on " + port_ +
                                              " has no name: it is not set up, so there is "
                                              "nothing to save."},
                rc);
  }
  // settingsValid separates a failed write from a failed read: when the settings were read, a
  // negative rc is blamed on the file, and -rc is shown, so rc -5 prints "error 5".
  if (rc < 0 && link.settingsValid != 0) {
    return fail({kSettingsExitFile, "The settings were read, but " + path +
                                        " could not be written (error " + std::to_string(-rc) +
                                        "). The log has the details: " + logPath},
                rc);
  }
  if (rc < 0) {
    // No answer at all, or a silent attempt, gets the no-answer status; any other read error gets
    // kSettingsExitOther.
    const bool silent = rc == proto::kNoAnswer || rc == proto::kAttemptSilent;
    return fail(
        {silent ? kSettingsExitNoAnswer : kSettingsExitOther,
         "The settings of the " + KindName(link) + " on " + port_ + " could not be read (error " +
             std::to_string(rc) + "). The log has the details: " + logPath},
        rc);
  }

  const std::string serialNumber = SerialNumberOf(link);
  std::string saved = path;
  if (file_.empty()) {
    saved = DefaultSettingsFile(typeCode, serialNumber);
    std::error_code error;
    // std::filesystem::rename replaces an existing target, so an earlier file with the same name
    // is replaced only here, after the new one is complete; the error_code overload reports
    // failure instead of throwing.
    std::filesystem::rename(path, saved, error);
    // The settings stay under the temporary name, and the JSON code is the negated system error
    // value.
    if (error) {
      return fail({kSettingsExitFile, "The settings were saved to " + path +
                                          ", but it could not "
                                          "be renamed to " +
                                          saved + ": " + error.message()},
                  -error.value());
    }
  }
  // A collectResult of zero or below means some settings went unread; the file is still reported
  // as saved, and the run ends with kSettingsExitPartial below.
  const bool complete = link.collectResult > 0;
  const std::vector<std::string> names = SettingNames(link, link.savedMask);
  if (json_) {
    std::cout << nlohmann::json{{"file", saved},
                                {"type", SettingsTypeName(link)},
                                {"kind", KindName(link)},
                                {"deviceType", link.deviceType},
                                {"serialNumber", serialNumber},
                                {"saved", names},
                                {"complete", complete}}
                     .dump(2)
              << "\n";
  } else {
    std::cout << "Saved the settings of the " << KindName(link) << " "
              << (serialNumber.empty() ? std::string("without a serial number")
                                       : "with serial number " + serialNumber)
              << " on " << port_ << " to " << saved << "\n";
    // A digital sensor's setting names are left out of the text output; the JSON above still
    // carries them.
    if (SettingsFamilyOf(link.deviceType) != SettingsFamily::kDigitalSensor) {
      std::cout << "Saved: " << JoinNames(names) << "\n";
    }
  }
  LogWrite(&log, kLogResult, kCliTag, "backup saved %s", saved.c_str());
  // The warning goes straight to the log and standard error instead of through ReportFailure, so
  // with --json no error object follows the result already printed.
  if (!complete) {
    const std::vector<std::string> unread = SettingNames(link, link.unreadMask);
    // When unreadMask gives no names, a general sentence takes their place.
    const std::string message =
        (unread.empty() ? std::string("Some settings could not be read")
                        : "These settings could not be read: " + JoinNames(unread)) +
        "; the file holds the rest. The log has the details: " + logPath;
    LogWrite(&log, kLogFailure, "ErrorOK Told User:", "%s", message.c_str());
    std::cerr << "veskbsl-cli backup: " << message << "\n";
    return kSettingsExitPartial;
  }
  return 0;
}

}  // namespace vesk::cli
