/*
 * Implements `sensor`, which reads the SDI-12 sensor behind a reader. It connects to the reader
 * through QUORL_Protocol and accepts only a Pelmirat or a QUORL communication device. Then it
 * sends the pass-through byte, waits 500 ms, lets VeskSDI12 read everything, sends the
 * command-line byte and disconnects. Only after that is the result printed, as JSON or as text.
 * Connection failures go through ExplainConnection and sensor failures through their own messages,
 * and every failure is reported by ReportFailure under the sensor exit statuses.
 */
#include "cli/commands/sensor_command.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/command_failure.h"
#include "cli/commands/sensor_report.h"
#include "cli/device_options.h"
#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
#include "device/record/protocol_device_type.h"
#include "device/sdi12/vesk_sdi12.h"
#include "serial/platform_serial_backend.h"
#include "serial/timing.h"

namespace vesk::cli {
namespace {

// The serial retries configured for the protocol.
constexpr uint32_t kAttempts = 3;
constexpr const char* kCliTag = "veskbsl-cli";
// The reader's single-byte commands.
constexpr char kPassThrough = '[';
// Sent after every sensor read, successful or not, to return the reader to its command line.
constexpr char kCommandLine = '`';
// The reader needs this long to switch to pass-through before the first SDI-12 command.
constexpr uint32_t kPassThroughPauseMs = 500;

using Failure = CommandFailure;

// The words and exit status for a connection to the reader that failed with `code`.
Failure ExplainConnection(int code, const std::string& port, const PortError& openError) {
  // Appended only to the messages where the code helps, not to the no-answer or boot-loader texts.
  const std::string error = " (error " + std::to_string(code) + ")";
  switch (code) {
    case proto::kNobodyListening:
    case proto::kNoAnswer:
    case proto::kAttemptSilent:
      // Both "no answer" forms and a port with nobody listening count as silence.
      return {kSensorExitNoAnswer,
              "Nothing answered on " + port +
                  ". Check the cable and that the Pelmirat or QUORL communication device is "
                  "switched on."};
    case proto::kBootLoaderActive:
    case proto::kBootLoaderWaiting:
      return {kSensorExitBootLoader,
              "The VeskBSL boot loader answered on " + port +
                  " instead of the reader's command line: a device there waits for new "
                  "firmware."};
    case proto::kOutOfMemory:
      return {kSensorExitOther, "Out of memory" + error + "."};
    case proto::kNotSupported:
    case proto::kNotAvailable:
    // All of these mean bytes came back that were not a usable reader answer.
    case proto::kBadAnswer:
    case proto::kEmptyAnswer:
    case proto::kEchoed:
    case proto::kRelayRepeats:
    case proto::kRefused:
    case proto::kPartlyFailed:
    case proto::kEmptyName:
      return {kSensorExitNotUnderstood, "Something answered on " + port +
                                            ", but not as a reader's command line does" + error +
                                            "."};
    default:
      // The serial layer's own failures: the port would not open or work.
      return {kSensorExitPort, PortOpenFailureText(port, code, openError)};
  }
}

// The byte count and the write result are not checked; a failed write shows up in the next step
// instead.
void WriteByte(QUORL_Protocol& protocol, char byte) {
  size_t written = 0;
  DSWrite(protocol, &byte, 1, written);
}

}  // namespace

CLI::App* SensorCommand::Register(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "sensor",
      "Read the SDI-12 digital sensor plugged into a Pelmirat reader or QUORL communication "
      "device on a port: its address, identity, firmware version, type, serial number and "
      "calibrations. The reader goes to SDI-12 pass-through and back to its command line; "
      "nothing on the sensor is changed.");
  AddPortOption(*sub, port_);
  sub->add_flag("--json", json_,
                "Print one JSON object: reader {type, version} and sensor {address, identity, "
                "version, typeChar, typeName, serialNumber, calibration, calibration2}; versions "
                "as numbers (326 for 3.26)");
  AddLogOption(*sub, logPath_);
  sub->footer(
      "Exit status: 0 the sensor was read; 1 another failure; 4 the port could not be opened; "
      "5 nothing answered; 6 a boot loader answered instead of the reader; 7 something "
      "answered, but not as a reader's command line does; 9 the device is neither a Pelmirat "
      "nor a QUORL communication device; 10 the sensor did not answer through the reader; 100 "
      "and above: the command line could not be read.");
  return sub;
}

int SensorCommand::Run() {
  const std::string logPath = LogPathOrDefault(logPath_);
  VeskLog log(logPath.c_str(), kLogDetail, false);
  PlatformSerialBackend backend;
  QUORL_Protocol protocol(backend, &log);

  auto fail = [&](const Failure& failure, int code) {
    return ReportFailure(log, "sensor", json_, failure, code);
  };

  // The retries must be configured before ConnectDevice, which uses them.
  ConnectionParams params;
  params.portName = port_;
  ProtocolOptions options;
  options.serialRetries = kAttempts;
  protocol.ConfigureProtocol(&options, true);
  params.kind = connection_kind::kSerial;
  params.baudIndex = kDefaultBaudIndex;
  LogWrite(&log, kLogResult, kCliTag, "sensor on %s", port_.c_str());

  const int connected = protocol.ConnectDevice(&params);
  if (connected < 0) {
    return fail(ExplainConnection(connected, port_, protocol.lastOpenError), connected);
  }
  // A copy is taken so the reader's details stay available for the messages and the report after
  // the disconnect.
  const DeviceInfo reader = protocol.info;
  if (reader.typeCode != device_type::kPelmirat && reader.typeCode != device_type::kCommDev) {
    protocol.DisconnectDevice(false);
    // When the reader answered without a type name, the message says "is a device".
    const std::string found =
        reader.typeName[0] != '\0' ? std::string(TextOf(reader.typeName)) : std::string("device");
    return fail({kSensorExitNotAReader,
                 "The device on " + port_ + " is a " + found +
                     ", not a Pelmirat reader or QUORL communication device. Plug the sensor "
                     "into one of those and connect that to the port."},
                proto::kBadAnswer);
  }

  WriteByte(protocol, kPassThrough);
  // The pause is waited out through the protocol's pump before the first SDI-12 command.
  DelayMs(kPassThroughPauseMs, *protocol.pump);
  VeskSDI12 sensor(&log, &protocol);
  const int read = sensor.SDIGetAll();
  // Whatever happened, the reader goes back to its own command line.
  WriteByte(protocol, kCommandLine);
  // The port is released before any output or failure report.
  protocol.DisconnectDevice(false);

  if (read < 0) {
    // Only silence from the sensor gets its own exit status; every other negative code falls
    // through to the generic failure.
    if (read == sdi::kNoAnswer || read == sdi::kAttemptSilent) {
      return fail(
          {kSensorExitSensorSilent,
           "The sensor did not answer through the " + std::string(TextOf(reader.typeName)) +
               " on " + port_ + ". Check that it is plugged in firmly, and try again (error " +
               std::to_string(read) + ")."},
          read);
    }
    return fail({kSensorExitOther, "The sensor could not be read (error " + std::to_string(read) +
                                       "); the log has the details: " + logPath},
                read);
  }

  if (json_) {
    std::cout << SensorJson(reader, sensor).dump(2) << "\n";
  } else {
    std::cout << SensorText(reader, sensor);
  }
  // The identity and version are logged as C strings taken from their buffers.
  LogWrite(&log, kLogResult, kCliTag, "sensor read \"%s\" through %s on %s", sensor.identity.data(),
           reader.versionText.data(), port_.c_str());
  return 0;
}

}  // namespace vesk::cli
