/*
 * Implements the info subcommand. Run connects over the serial line at the default speed with
 * three attempts and reads the identity, name and serial number, plus the trait with --settings.
 * With --settings it then reads every further setting the device supports, disconnects, and prints
 * text or JSON. Failures go through the explain lambda. It maps result codes to exit statuses and,
 * for answers that look like nonsense, probes the line for a boot loader. A device identified but
 * only partly read still prints what was read and exits with kInfoExitPartial.
 */
#include "cli/commands/info_command.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "bsl/build_constants.h"
#include "cli/command_failure.h"
#include "cli/commands/info_report.h"
#include "cli/device_options.h"
#include "cli/line_probe.h"
#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
#include "device/record/settings_support.h"
#include "serial/platform_serial_backend.h"

namespace vesk::cli {
namespace {

// Passed as serialRetries to the protocol options.
constexpr uint32_t kAttempts = 3;
constexpr const char* kCliTag = "veskbsl-cli";

using Failure = CommandFailure;

// Not a device result: what the line probe found after the command line failed.
constexpr int kBootLoaderConnectedFound = -1080;

// The device identity ConnectDevice and the first settings read found; a later read that fails
// partway must not take it away.
void KeepIdentity(DeviceInfo& record, const DeviceInfo& first, uint32_t firstRead) {
  // The identity fields are always restored; name, serial number and trait are restored only when
  // the first read got them, so a field the first read missed can still come from the second read.
  record.typeCode = first.typeCode;
  record.typeName = first.typeName;
  record.verKnown = first.verKnown;
  record.versionText = first.versionText;
  record.version = first.version;
  record.supportedMask = first.supportedMask;
  if ((firstRead & setting::kName) != 0) {
    record.name = first.name;
  }
  if ((firstRead & setting::kSerialNumber) != 0) {
    record.sn = first.sn;
  }
  if ((firstRead & setting::kTrait) != 0) {
    record.trait = first.trait;
  }
}

// Results the protocol itself produces; Explain and explain treat every other code as a failure to
// open the port.
bool IsDeviceResult(int code) {
  switch (code) {
    case proto::kNotSupported:
    case proto::kMissingArgument:
    case proto::kOutOfRange:
    case proto::kRefusedSetting:
    case proto::kNotAvailable:
    case proto::kNobodyListening:
    case proto::kNoAnswer:
    case proto::kAttemptSilent:
    case proto::kRadioModemFailed:
    case proto::kBadAnswer:
    case proto::kEmptyAnswer:
    case proto::kEchoed:
    case proto::kRelayRepeats:
    case proto::kRefused:
    case proto::kPartlyFailed:
    case proto::kEmptyName:
    case proto::kCancelled:
    case proto::kOutOfMemory:
    case proto::kBootLoaderActive:
    case proto::kBootLoaderWaiting:
      return true;
    default:
      return false;
  }
}

// The words and exit status for a connection or identification that failed with `code`.
Failure Explain(int code, const std::string& port) {
  const std::string error = " (error " + std::to_string(code) + ")";
  // Silence, boot-loader states, echoes and old firmware each get their own exit status; any other
  // code is split below into port errors and unexpected answers.
  switch (code) {
    case proto::kNobodyListening:
    case proto::kNoAnswer:
    case proto::kAttemptSilent:
      return {kInfoExitNoAnswer, "Nothing answered on " + port +
                                     ". Check the cable and that the device is switched on."};
    case proto::kBootLoaderActive:
      return {kInfoExitBootLoader,
              "The VeskBSL boot loader answered on " + port +
                  " instead of the device's command line: the device waits for new firmware. "
                  "Finish the update with bsl-flash."};
    case kBootLoaderConnectedFound:
      return {kInfoExitBootLoader,
              "A VeskBSL boot loader is active on " + port +
                  " instead of the device's command line: an interrupted update left it "
                  "connected, and the device waits for new firmware. Finish the update with "
                  "bsl-flash."};
    case proto::kBootLoaderWaiting:
      return {kInfoExitBootLoader,
              "The VeskBSL boot loader is waiting for a connection on " + port +
                  ": the device waits for new firmware. Finish the update with bsl-flash."};
    case proto::kEchoed:
    case proto::kRelayRepeats:
      return {kInfoExitNotUnderstood, "Every command came back echoed on " + port +
                                          ": the device, or a relay, repeats what it hears."};
    case proto::kNotAvailable:
      return {kInfoExitTooOld, "The device on " + port +
                                   " runs firmware older than 1.10, which this program cannot "
                                   "read."};
    case proto::kOutOfMemory:
      return {kInfoExitOther, "Out of memory" + error + "."};
    default:
      if (!IsDeviceResult(code)) {
        return {kInfoExitPort, "Cannot open " + port + error + "."};
      }
      return {kInfoExitNotUnderstood, "Something answered on " + port +
                                          ", but not as a Norquil device's command line does" +
                                          error + "."};
  }
}

}  // namespace

CLI::App* InfoCommand::Register(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "info",
      "Identify the logger, reader or communication device on a port over its command line "
      "(9600 baud): its type, name, serial number, firmware version and capabilities, and with "
      "--settings every setting it has. Nothing on the device is changed.");
  AddPortOption(*sub, port_);
  sub->add_flag("--settings", settings_,
                "Also read every setting the device supports (one command each)");
  sub->add_flag("--show-secrets", showSecrets_,
                "With --settings, show the APN password and the authentication key instead of "
                "********");
  sub->add_flag("--json", json_,
                "Print one JSON object: type, typeCode, versionText, version, name, "
                "serialNumber, supportedMask, capabilities, and with --settings a settings "
                "object keyed by the settings file's names (only the settings that were read)");
  AddLogOption(*sub, logPath_);
  sub->footer(
      "Exit status: 0 the device was identified (and with --settings every setting read); 1 "
      "another failure; 3 the device's firmware is too old for this program; 4 the port could "
      "not be opened; 5 nothing answered; 6 a boot loader answered instead of the device; 7 "
      "something answered, but not as a device's command line does; 8 identified, but some "
      "details or settings could not be read; 100 and above: the command line could not be "
      "read.");
  return sub;
}

int InfoCommand::Run() {
  const std::string logPath = LogPathOrDefault(logPath_);
  VeskLog log(logPath.c_str(), kLogDetail, false);
  PlatformSerialBackend backend;
  QUORL_Protocol protocol(backend, &log);

  // ReportFailure receives the raw result code alongside the chosen Failure.
  auto fail = [&](const Failure& failure, int code) {
    return ReportFailure(log, "info", json_, failure, code);
  };

  // Something answered, but not as a command line: a boot loader left connected by an
  // interrupted update answers every line with "?", which reads as a refusal or as nonsense.
  // A carriage return (which changes nothing) tells.
  auto explain = [&](int code) {
    // A non-device code means the port could not be opened; lastOpenError carries the operating
    // system's detail into the message.
    if (!IsDeviceResult(code)) {
      return Failure{kInfoExitPort, PortOpenFailureText(port_, code, protocol.lastOpenError)};
    }
    const Failure failure = Explain(code, port_);
    // Only these three outcomes trigger the probe, because a boot loader answering "?" shows up as
    // one of them. The connection is dropped and closed first, and then the line is probed twice
    // at the default speed.
    if (failure.exitCode == kInfoExitNotUnderstood || failure.exitCode == kInfoExitTooOld ||
        failure.exitCode == kInfoExitOther) {
      protocol.DisconnectDevice(false);
      DSClose(protocol);
      const LineProbe probe = ProbeLine(protocol, port_, {kDefaultBaud}, 2);
      if (probe.answer == LineAnswer::kBootLoaderConnected) {
        return Explain(kBootLoaderConnectedFound, port_);
      }
      if (probe.answer == LineAnswer::kBootLoaderWaiting) {
        return Explain(proto::kBootLoaderWaiting, port_);
      }
    }
    // When the probe finds no boot loader, the first explanation stands.
    return failure;
  };

  ConnectionParams params;
  params.portName = port_;
  ProtocolOptions options;
  options.serialRetries = kAttempts;
  protocol.ConfigureProtocol(&options, true);
  params.kind = connection_kind::kSerial;
  params.baudIndex = kDefaultBaudIndex;
  LogWrite(&log, kLogResult, kCliTag, "info on %s%s", port_.c_str(),
           settings_ ? " with settings" : "");

  // A negative result means no connection, so nothing needs to be disconnected before failing.
  const int connected = protocol.ConnectDevice(&params);
  if (connected < 0) {
    return fail(explain(connected), connected);
  }

  // Identity, name and serial number first; the trait decides which radio and cellular
  // settings the device has.
  DeviceInfo record;
  // `read` goes in and out: it names the settings asked for and comes back with the ones actually
  // read, and identity must be among them. For example, without --settings it asks for kName |
  // kSerialNumber.
  uint32_t read = setting::kName | setting::kSerialNumber | (settings_ ? setting::kTrait : 0);
  int rc = protocol.DeviceSettings(&record, &read, kModeGet);
  if ((read & setting::kIdentity) == 0 || rc == proto::kNotAvailable) {
    // A non-negative rc without identity is explained as kBadAnswer, which lets explain probe for
    // a boot loader.
    const Failure failure = explain(rc < 0 ? rc : proto::kBadAnswer);
    protocol.DisconnectDevice(false);
    return fail(failure, rc);
  }
  // Only a positive rc counts as complete; zero leaves `complete` false and leads to exit 8 after
  // printing.
  bool complete = rc > 0;
  if (settings_) {
    // A snapshot taken before the second read, because a read that fails partway could overwrite
    // the identity it found.
    const DeviceInfo first = record;
    const uint32_t firstRead = read;
    // Asks only for the supported settings not read yet, so nothing is read twice.
    uint32_t more = SettingsSupportedBy(record) & ~read;
    rc = protocol.DeviceSettings(&record, &more, kModeGet);
    KeepIdentity(record, first, firstRead);
    // Merged so that the output covers the settings from both reads.
    read |= more;
    complete = complete && rc > 0;
  }
  // Disconnects before any output, on both the complete and the partial path.
  protocol.DisconnectDevice(false);

  if (json_) {
    nlohmann::json out = IdentityJson(record);
    if (settings_) {
      out["settings"] = SettingsJson(record, read, showSecrets_);
    }
    std::cout << out.dump(2) << "\n";
  } else {
    std::cout << IdentityText(record);
    if (settings_) {
      std::cout << "Settings:\n" << SettingsText(record, read, showSecrets_);
    }
  }
  // What was read has already been printed; `rc` in the message is the last DeviceSettings result,
  // and the status kInfoExitPartial marks the gap.
  if (!complete) {
    const std::string message = "Some of the device's details or settings could not be read" +
                                std::string(" (error ") + std::to_string(rc) +
                                "); the log has the details: " + logPath;
    LogWrite(&log, kLogFailure, kCliTag, "%s", message.c_str());
    std::cerr << "veskbsl-cli info: " << message << "\n";
    return kInfoExitPartial;
  }
  LogWrite(&log, kLogResult, kCliTag, "info identified %s \"%s\" on %s", record.versionText.data(),
           record.name.data(), port_.c_str());
  return 0;
}

}  // namespace vesk::cli
