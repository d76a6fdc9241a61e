/*
 * Implements `restore`: it sends a settings file to the device on a port and reports what was
 * restored. The work runs in a fixed order, and all state is shared through one Vesk_protocol
 * link. The steps are: connect, then decide the settings family, where --sensor switches the link
 * to the sensor behind a reader. Next, load the file into the link and validate any
 * --serial-number, all before anything is sent. Then log in where needed and, unless --force is
 * given, compare the file's owner with the device. Last come working out which logger settings to
 * expect, sending them with DPRestoreInfo, and disconnecting. Restored and failed names come from
 * masks or lists the link fills in, and these decide the exit status.
 */
#include "cli/commands/restore_command.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/command_failure.h"
#include "cli/commands/restore_identity.h"
#include "cli/commands/settings_transfer.h"
#include "cli/device_options.h"
#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/record/protocol_device_type.h"
#include "device/record/settings_support.h"
#include "device/sdi12/vesk_sdi12.h"
#include "device/settings_file/settings_file.h"
#include "serial/platform_serial_backend.h"
#include "update/device_settings_file.h"

namespace vesk::cli {
namespace {

// The number of attempts DPConnect makes.
constexpr uint32_t kAttempts = 3;
constexpr size_t kDeviceSerialNumberChars = 15;  // a logger's or instrument's serial number
// The tag on this command's log lines.
constexpr const char* kCliTag = "veskbsl-cli";

// Used only to name the other device's type in a refusal message. Only the first 4096 bytes are
// searched, so a "type" line beyond them is not found. A file that cannot be opened, or that has
// no type value, yields an empty string.
std::string FileType(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return {};
  }
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  char type[64];
  return FindTextValue(text, "type", type, sizeof type) ? std::string(type) : std::string();
}

// Joins with "; ", e.g. {"a", "b"} gives "a; b"; an empty vector gives an empty string.
std::string JoinProblems(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) {
    text += (text.empty() ? "" : "; ") + problem;
  }
  return text;
}

// Every case has the same exit status; only the wording differs, and unknown codes carry their
// number.
SettingsFailure ExplainFileFailure(int code, const std::string& path) {
  switch (code) {
    case link_code::kFileNotFound:
      return {kSettingsExitFile, "There is no settings file " + path + "."};
    case link_code::kFileAccessDenied:
      return {kSettingsExitFile, "You are not allowed to read " + path + "."};
    default:
      return {kSettingsExitFile, "The settings file " + path + " could not be read (error " +
                                     std::to_string(code) + ")."};
  }
}

}  // namespace

CLI::App* RestoreCommand::Register(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "restore",
      "Send the settings in a settings file back to the logger or instrument on a port (or with "
      "--sensor to the digital sensor behind the reader on the port), as an update does after "
      "the new firmware started, and say what was restored and what failed. A file of another "
      "kind of device is refused before anything is sent.");
  AddPortOption(*sub, port_);
  // A missing --file is rejected by the option parser, before Run.
  sub->add_option("--file", file_, "The settings file to restore (as written by backup)")
      ->required()
      ->type_name("FILE");
  sub->add_flag("--sensor", sensor_,
                "Restore the digital sensor plugged into the Pelmirat reader or QUORL "
                "communication device on the port");
  sub->add_option("--serial-number", serialNumber_,
                  "Give the device this serial number (at most 15 characters) instead of the "
                  "file's; a logger whose file holds a device id keeps its own")
      ->type_name("SN");
  sub->add_flag("--force", force_,
                "Send the settings even when the file names another device than the one "
                "connected (another kind, or another serial number)");
  sub->add_flag("--json", json_,
                "Print one JSON object: file, type, kind, deviceType, restored and failed (the "
                "names of the settings), result and complete");
  AddLogOption(*sub, logPath_);
  sub->footer(kSettingsExitFooter);
  return sub;
}

int RestoreCommand::Run() {
  // The log is opened before connecting so that connection failures are logged too.
  const std::string logPath = LogPathOrDefault(logPath_);
  VeskLog log(logPath.c_str(), kLogDetail, false);
  PlatformSerialBackend backend;
  Vesk_protocol link(backend, &log);

  // Every failure report goes through ReportFailure with this command's name and the --json
  // choice.
  auto fail = [&](const SettingsFailure& failure, int code) {
    return ReportFailure(log, "restore", json_, failure, code);
  };

  LogWrite(&log, kLogResult, kCliTag, "restore %s on %s%s", file_.c_str(), port_.c_str(),
           sensor_ ? " to the sensor" : "");
  DeviceDescriptor found;
  // On failure nothing is connected, so the plain `fail` is used without a disconnect.
  int rc = link.DPConnect(port_, kDefaultBaudIndex, kAttempts, &found);
  if (rc < 0) {
    return fail(ExplainConnectFailure(rc, port_, link.protocol->lastOpenError), rc);
  }
  // From here on, early returns must close the connection first; `false` is passed because no
  // service login has happened yet.
  auto refuse = [&](const SettingsFailure& failure, int code) {
    link.DPDisconnect(false);
    return fail(failure, code);
  };
  // Only a Pelmirat or a QUORL communication device can pass commands on to a sensor.
  if (sensor_) {
    if (link.device.typeCode != device_type::kPelmirat &&
        link.device.typeCode != device_type::kCommDev) {
      return refuse({kSettingsExitNoSettings, "The " + KindName(link) + " on " + port_ +
                                                  " is not a reader: --sensor needs a Pelmirat "
                                                  "or a QUORL communication device with the "
                                                  "sensor plugged in."},
                    proto::kNotAvailable);
    }
    // From here on the link treats the sensor as the device, so the family lookup and the file
    // reading below work on sensor settings.
    link.deviceType = static_cast<int8_t>(kDigitalSensorDeviceType);
  }
  const SettingsFamily family = SettingsFamilyOf(link.deviceType);
  // Devices whose type maps to no settings family are refused before the file is even read.
  if (family == SettingsFamily::kNone) {
    return refuse({kSettingsExitNoSettings, "The " + KindName(link) + " on " + port_ +
                                                " keeps no settings this program restores."},
                  proto::kNotAvailable);
  }

  // The file is read, and its kind checked, before a single command that changes something.
  rc = ReadInfoFile(link, file_);
  // A kBadAnswer from reading the file is taken to mean the file belongs to another kind of
  // device. The file is opened again here only to name its type.
  if (rc == proto::kBadAnswer) {
    const std::string type = FileType(file_);
    return refuse({kSettingsExitWrongFile,
                   file_ + " holds the settings of " +
                       (type.empty() ? std::string("no device this program knows")
                                     : "a device of type " + type) +
                       ", not of the " + KindName(link) + " on " + port_ + ". Nothing was sent."},
                  rc);
  }
  // ReadInfoFile collects the reasons it refuses a file in link.fileProblems.
  if (rc == link_code::kFileRefused) {
    return refuse(
        {kSettingsExitPartial,
         file_ + " cannot be restored: " + JoinProblems(link.fileProblems) + ". Nothing was sent."},
        rc);
  }
  // Any other negative code is a file-system failure (missing, no access, or other).
  if (rc < 0) {
    return refuse(ExplainFileFailure(rc, file_), rc);
  }
  // The settings loaded from the file become the link's current settings, so `requested` below
  // starts from exactly what the file holds.
  link.settingsValid = 1;
  link.device.validMask = link.savedMask;
  // A sensor's serial number is checked by SensorSerialNumberProblem and is not subject to the
  // 15-character rule of the else branch.
  if (family == SettingsFamily::kDigitalSensor && !serialNumber_.empty()) {
    if (const std::optional<std::string> problem = SensorSerialNumberProblem(serialNumber_)) {
      return refuse(
          {kSettingsExitOther, "The serial number \"" + serialNumber_ +
                                   "\" cannot be given: " + *problem + ". Nothing was sent."},
          proto::kOutOfRange);
    }
    // Stored with the file's sensor data so that DPRestoreInfo sends it with the rest.
    CopyTruncated(link.sdi->sn, serialNumber_);  // the sensor takes its number with the rest
  } else if (serialNumber_.size() > kDeviceSerialNumberChars) {
    // The device would get the first 15 characters: a serial number nobody gave it.
    return refuse(
        {kSettingsExitOther, "The serial number \"" + serialNumber_ + "\" has " +
                                 std::to_string(serialNumber_.size()) + " characters; the " +
                                 KindName(link) + " holds at most 15. Nothing was sent."},
        proto::kOutOfRange);
  }

  // The login comes before the identity check and the restore, both of which talk to the device.
  if (link.descriptor.needsAccessLogin) {
    rc = link.DPLogin();
    if (rc < 0) {
      return refuse({kSettingsExitOther,
                     "The " + KindName(link) + " on " + port_ + " refused the service login."},
                    rc);
    }
  }
  // The result of reading the file's owner is not checked; an empty reason means the restore goes
  // on.
  if (!force_) {
    SavedSettingsFile saved;
    ReadSavedSettingsFile(file_, &saved);
    const std::string reason =
        OtherDeviceReason(saved.owner, AskDeviceWhoItIs(link, sensor_), file_);
    if (!reason.empty()) {
      // This disconnect passes needsAccessLogin, unlike `refuse`, because a login may have
      // happened by now.
      link.DPDisconnect(link.descriptor.needsAccessLogin);
      return fail({kSettingsExitWrongFile, reason}, proto::kBadAnswer);
    }
  }

  // Only loggers compute a requested mask; for the other families it stays 0 and their results
  // come from the link instead.
  uint32_t requested = 0;
  if (family == SettingsFamily::kLogger) {
    // The file's lines for settings this kind does not have are neither sent nor failures.
    requested = link.device.validMask & ~setting::kIdentity &
                (SettingsSupportedBy(link.device) | setting::kSerialNumber);
    // --serial-number requests the number even when the file has none.
    if (!serialNumber_.empty()) {
      requested |= setting::kSerialNumber;
    }
    if ((requested & setting::kDeviceId) != 0) {
      requested &= ~setting::kSerialNumber;  // a logger with a device id keeps its number
    }
  }
  // The reader is switched to pass-through only around the restore itself.
  if (sensor_) {
    EnterPassThrough(link);
  }
  // A null second argument makes DPRestoreInfo use the file's serial number.
  rc = link.DPRestoreInfo(file_, serialNumber_.empty() ? nullptr : serialNumber_.c_str());
  if (sensor_) {
    LeavePassThrough(link);  // whatever happened, the reader goes back to its command line
  }
  // Disconnecting happens before any output, so the port is released whatever the result.
  link.DPDisconnect(link.descriptor.needsAccessLogin);

  uint32_t restored = 0;
  uint32_t failed = 0;
  if (family == SettingsFamily::kLogger) {
    // E.g. with wake and ports requested and only wake still valid after the restore, restored is
    // wake and failed is ports.
    restored = link.device.validMask & requested;
    failed = requested & ~restored;
  } else if (family == SettingsFamily::kInstrument) {
    restored = link.instrumentSent;
    failed = link.instrumentFailed;
  }
  // For sensors, restored and failed stay 0, so `complete` depends on rc alone and the names come
  // from the sensor's own lists.
  const bool sensorFamily = family == SettingsFamily::kDigitalSensor;
  const bool complete = rc >= 0 && failed == 0;
  const std::vector<std::string> restoredNames =
      sensorFamily ? link.sdi->written : SettingNames(link, restored);
  const std::vector<std::string> failedNames =
      sensorFamily ? link.sdi->notWritten : SettingNames(link, failed);
  const bool someRestored = !restoredNames.empty();
  // JSON is printed on success and on failure alike; the text lines only when rc succeeded or
  // something was restored.
  if (json_) {
    std::cout << nlohmann::json{{"file", file_},
                                {"type", SettingsTypeName(link)},
                                {"kind", KindName(link)},
                                {"deviceType", link.deviceType},
                                {"restored", restoredNames},
                                {"failed", failedNames},
                                {"result", rc},
                                {"complete", complete}}
                     .dump(2)
              << "\n";
  } else if (rc >= 0 || someRestored) {
    std::cout << "Restored the settings of " << file_ << " to the " << KindName(link) << " on "
              << port_ << "\n";
    std::cout << "Restored: " << JoinNames(restoredNames) << "\n";
    if (!failedNames.empty()) {
      std::cout << "Failed:   " << JoinNames(failedNames) << "\n";
    }
  }
  // Even a complete sensor restore is reported as partial when the sensor has no type but the file
  // carries a second calibration.
  if (complete && sensorFamily && link.sdi->typeChar == 0 && link.sdi->calibration2[0] != '\0') {
    const std::string message =
        "The sensor does not know its type, so its second calibration was not restored; set the "
        "type (an update does) and restore again.";
    LogWrite(&log, kLogFailure, "ErrorOK Told User:", "%s", message.c_str());
    std::cerr << "veskbsl-cli restore: " << message << "\n";
    return kSettingsExitPartial;
  }
  if (complete) {
    LogWrite(&log, kLogResult, kCliTag, "restore finished on %s", port_.c_str());
    return 0;
  }
  // A silent device gives kSettingsExitNoAnswer, but only when nothing was restored, because a
  // partial restore takes precedence below.
  const bool silent = rc == proto::kNoAnswer || rc == proto::kAttemptSilent;
  const std::string message = (someRestored ? "Some settings could not be restored"
                                            : "The settings could not be restored") +
                              std::string(" (error ") + std::to_string(rc) +
                              "). The log has the details: " + logPath;
  LogWrite(&log, kLogFailure, "ErrorOK Told User:", "%s", message.c_str());
  std::cerr << "veskbsl-cli restore: " << message << "\n";
  // A sensor restore that returned kPartlyFailed counts as partial even with no written names.
  if (someRestored || (sensorFamily && rc == proto::kPartlyFailed)) {
    return kSettingsExitPartial;
  }
  return silent ? kSettingsExitNoAnswer : kSettingsExitOther;
}

}  // namespace vesk::cli
