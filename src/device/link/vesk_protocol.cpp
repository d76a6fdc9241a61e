// The device link: connecting, the service login, power-on test, battery, clock, erase and
// disconnecting.
#include "device/link/vesk_protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "device/channel/answer_parsing.h"
#include "device/channel/protocol_codes.h"
#include "device/sdi12/vesk_sdi12.h"
#include "serial/timing.h"

namespace vesk {
namespace {

// Every exchange in this file keeps at most 31 characters of answer (the capacity minus one). Has
// below sees only what was kept, so the texts it looks for must fall within that span.
constexpr size_t kAnswerCapacity = 32;
// DPLogin waits this long once, before its first attempt. The pause below comes after each typed
// character and once more before the line end.
constexpr uint32_t kLoginFirstPauseMs = 300;
constexpr uint32_t kLoginCharacterPauseMs = 10;
// Each attempt may wait the full 6000 ms for its answer. A device that never answers therefore
// keeps DPLogin busy for at least 18 s, plus the typing pauses, before -25 comes back.
constexpr int kLoginAttempts = 3;
constexpr uint32_t kLoginTimeoutMs = 6000;
// How long the prompt that answers the login's last carriage return may lag behind the first.
constexpr uint32_t kLoginSecondPromptMs = 250;
constexpr uint32_t kLogoutTimeoutMs = 2000;
constexpr uint32_t kBatteryTimeoutMs = 2000;
constexpr uint32_t kPostTimeoutMs = 7000;
constexpr uint32_t kEraseTimeoutMs = 17000;
constexpr uint32_t kSetSecondsTimeoutMs = 20000;
constexpr uint32_t kAfterDisconnectMs = 100;

// A case-sensitive substring search, so a text counts wherever it appears in the answer.
bool Has(const std::string& answer, const char* text) {
  return answer.find(text) != std::string::npos;
}

// Turns elapsed times into the int that the log formats' %d slots take.
int Ms(uint32_t ms) {
  return static_cast<int>(ms);
}

}  // namespace

// Members are built in declaration order, so protocol exists before sdi receives its raw pointer.
// Destruction runs in reverse, so sdi goes first and never holds a dangling pointer.
Vesk_protocol::Vesk_protocol(SerialBackend& backend, VeskLog* logIn, MessagePump& pump,
                             const WallClock& clock)
    : protocol(std::make_unique<QUORL_Protocol>(backend, logIn, pump, clock)),
      sdi(std::make_unique<VeskSDI12>(logIn, protocol.get())),
      log(logIn),
      pump_(&pump),
      clock_(&clock) {}

// Defaulted here rather than in the header, because unique_ptr<VeskSDI12> needs the complete type
// to delete it and the header only forward-declares it.
Vesk_protocol::~Vesk_protocol() = default;

// fileProblems, collectResult, unreadMask, instrumentSent and instrumentFailed are not reset here.
void Vesk_protocol::ClearForNewRun() {
  device = DeviceInfo{};
  instrument = InstrumentSettings{};
  descriptor = DeviceDescriptor{};
  deviceType = 0;
  settingsValid = 0;
  savedMask = 0;
  userRecords = RecordList{};
  eqnRecords = RecordList{};
}

void Vesk_protocol::LogAt(uint32_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogWriteV(log, level, kLinkLogSource, format, args);
  va_end(args);
}

int Vesk_protocol::Exchange(const char* command, uint32_t timeoutMs, size_t capacity,
                            std::string& answer, uint32_t* elapsedMs) {
  // A zero-filled buffer of the full capacity. `length` goes in as that size, and the answer
  // string is then built from exactly the `length` characters DeviceCommand reports, without
  // relying on a terminator.
  std::vector<char> buffer(capacity, '\0');
  size_t length = capacity;
  uint32_t ms = 0;
  const int rc = protocol->DeviceCommand(command, '>', timeoutMs, buffer.data(), &length, &ms);
  answer.assign(buffer.data(), length);
  if (elapsedMs != nullptr) {
    *elapsedMs = ms;
  }
  return rc;
}

int Vesk_protocol::DPConnect(std::string_view portName, int8_t baudIndex, uint32_t serialRetries,
                             DeviceDescriptor* out) {
  if (portName.empty() || out == nullptr) {
    return proto::kMissingArgument;
  }
  // Radio retries, the progress hook, echo mode and extra wait are all switched off; only the
  // serial retry count comes from the caller.
  ProtocolOptions options;
  options.keepPortOpen = 0;
  options.serialRetries = serialRetries;
  options.radioRetries = 0;
  options.progressHookOn = 0;
  options.echoMode = 0;
  options.extraWait = 0;
  int rc = protocol->ConfigureProtocol(&options, true);
  if (rc < 0) {
    LogAt(kLogFailure, "DPConnect received error %d trying to configure QUORL_Prototcol", rc);
    return rc;
  }

  ConnectionParams params{};
  CopyTruncated(params.portName, portName);
  params.kind = connection_kind::kSerial;
  params.baudIndex = baudIndex;
  rc = protocol->ConnectDevice(&params);
  DeviceInfo found{};
  // Each step runs only after a positive result, so rc ends up holding the first failure, which
  // the checks below classify.
  if (rc > 0) {
    uint32_t mask = 0;
    rc = protocol->DeviceSettings(&found, &mask, kModeGet);
  }
  if (rc > 0) {
    // DetectDeviceType works from the version text that DeviceSettings just read into `found`, and
    // fills *out.
    rc = DetectDeviceType(found.versionText.data(), out);
  }

  // Only reached with a positive rc, so an unsupported firmware is reported as -120 even though
  // the exchange itself worked.
  if (rc > 0 && !out->supported) {
    LogAt(kLogFailure, "DPConnect this firmware version is not supported");
    return link_code::kUnsupportedDevice;
  }
  if (rc == proto::kNobodyListening) {
    LogAt(kLogResult, "DPConnect couldn't connect.");
    return rc;
  }
  if (rc == proto::kBootLoaderActive || rc == proto::kBootLoaderWaiting) {
    LogAt(kLogResult, "DPConnect found the VeskBSL listening (%d)", rc);
    return rc;
  }
  // An answer in an unexpected form and an echoed command are both reported as an unsupported
  // device, not as a link error.
  if (rc == proto::kBadAnswer || rc == proto::kEchoed) {
    LogAt(kLogFailure, "DPConnect this device must not be supported");
    return link_code::kUnsupportedDevice;
  }
  if (rc < 0) {
    LogAt(kLogFailure, "DPConnect received error %d trying to connect to device", rc);
    return rc;
  }

  // The object's state changes only after every check has passed. A failed connect leaves device,
  // deviceType and descriptor as they were.
  device.verKnown = 1;
  device.typeCode = found.typeCode;
  device.version = found.version;
  device.versionText = found.versionText;
  // DPEraseData and DPSetTime choose their path from this table row.
  deviceType = static_cast<int8_t>(out->typeRow);
  descriptor = *out;
  LogAt(kLogResult, "DPConnect successfully connected to device");
  return rc;
}

int Vesk_protocol::DPLogin() {
  DelayMs(kLoginFirstPauseMs, *pump_);
  char login[16];
  // The 16-byte buffer takes "login " and the access code; snprintf would cut a longer text rather
  // than write past the buffer.
  std::snprintf(login, sizeof login, "login %s", kAccessCode);
  int result = 0;
  uint32_t ms = 0;
  for (int attempt = 0; attempt < kLoginAttempts; ++attempt) {
    // Purging before each attempt drops whatever a previous attempt left unread, so it cannot be
    // taken as this attempt's answer.
    DSPurge(*protocol, 1);
    // The service level reads the access code a character at a time; a burst can lose some.
    for (const char* c = login; *c != '\0'; ++c) {
      size_t written = 0;
      DSWrite(*protocol, c, 1, written);
      DelayMs(kLoginCharacterPauseMs, *pump_);
    }
    DelayMs(kLoginCharacterPauseMs, *pump_);
    std::string answer;
    // One try of the line end: sent again on its own, without the login text before it, it
    // would only bring the prompt an empty line gets, and a refused code would pass for a login.
    // The attempts of this loop type the whole login again instead.
    const uint32_t retries = protocol->retries;
    // Restored right after the exchange, so later commands keep the caller's retry count.
    protocol->retries = 1;
    result = Exchange("\r\n\r", kLoginTimeoutMs, kAnswerCapacity, answer, &ms);
    protocol->retries = retries;
    // A login needs both a positive result and one of the accepted texts. A positive result whose
    // answer holds neither starts another attempt.
    if (result > 0 && (Has(answer, "OK") || Has(answer, "7319"))) {
      result = proto::kOk;
      AwaitSecondLoginPrompt(answer);
      break;
    }
    // "ERROR" is the device's answer to a wrong code: typing the same code again only makes the
    // user wait through the remaining attempts for the same refusal.
    if (result == proto::kRefused) {
      break;
    }
  }
  // `result` is the last attempt's result. Only a negative one becomes -25, including the kRefused
  // that ended the loop early.
  if (result < 0) {
    LogAt(kLogFailure, "DPConnect couldn't log into the device (%d ms)", Ms(ms));
    return link_code::kLoginRefused;
  }
  LogAt(kLogFailure, "DPConnect successfully logged into the device (%d ms)", Ms(ms));
  return result;
}

void Vesk_protocol::AwaitSecondLoginPrompt(const std::string& answer) {
  // "\r\n\r" ends the login line and then sends an empty one, which the device answers with its
  // prompt again. That prompt can still be on its way when the first answer is read; left there,
  // it would stand in for the answer to the next command.
  if (std::count(answer.begin(), answer.end(), '>') < 2) {
    DSWait(*protocol, kLoginSecondPromptMs, '>');
    // The purge runs whether the second prompt arrived or the wait ran out, since DSWait's result
    // is not looked at.
    DSPurge(*protocol, 1);
  }
}

int Vesk_protocol::DPDisconnect(bool sendLogout) {
  // needsAccessLogin comes from the descriptor DPConnect stored. The logout's result and answer
  // are ignored, so the port is closed even when logout fails.
  if (descriptor.needsAccessLogin && sendLogout) {
    std::string answer;
    Exchange("logout\r", kLogoutTimeoutMs, kAnswerCapacity, answer);
  }
  const int rc = protocol->DisconnectDevice(false);
  // A 100 ms pause after closing; the close's own result is what gets returned.
  DelayMs(kAfterDisconnectMs, *pump_);
  return rc;
}

int Vesk_protocol::DPCheckFirmware(bool withInit) {
  std::string answer;
  const int rc =
      Exchange(withInit ? "post -init\r" : "post\r", kPostTimeoutMs, kAnswerCapacity, answer);
  // A result of 0 counts as a failure here too and is passed back unchanged.
  if (rc <= 0) {
    LogAt(kLogFailure, "DPCheckFirmware can't determine firmware code status (error %d)", rc);
    return rc;
  }
  // An answer holding neither text gives -30.
  if (Has(answer, "Code Good!")) {
    LogAt(kLogResult, "DPCheckFirmware: Device reports good firmware code!");
    return proto::kOk;
  }
  if (Has(answer, "Code Corrupt!")) {
    LogAt(kLogFailure, "DPCheckFirmware: Device reports corrupt firmware code!");
    return link_code::kCorruptFirmware;
  }
  LogAt(kLogFailure, "DPCheckFirmware can't determine firmware code status");
  return proto::kBadAnswer;
}

int Vesk_protocol::DPEraseData() {
  // The first group of rows erases through the command line's own EraseData. The second group is
  // erased by confirming with "yes" below. Any other row, including 0 before a connect, gets -13.
  switch (deviceType) {
    case 2:
    case 3:
    case 4:
    case 18:
    case 19:
      return protocol->EraseData();
    case 7:
    case 8:
    case 9:
    case 11:
    case 14:
    case 15:
    case 16:
    case 22:
    case 23:
      break;
    default:
      return proto::kNotAvailable;
  }
  std::string answer;
  uint32_t ms = 0;
  int rc = Exchange("yes\r", kEraseTimeoutMs, kAnswerCapacity, answer, &ms);
  if (rc > 0) {
    // "OK" is tested first, so an answer holding both texts counts as an erase.
    rc = Has(answer, "OK")               ? proto::kOk
         : Has(answer, "DataFlash FAIL") ? proto::kDataFlashBroken
                                         : proto::kBadAnswer;
  }
  if (rc > 0) {
    LogAt(kLogResult, "DPEraseData erased device data (%d ms)", Ms(ms));
  } else if (rc == proto::kDataFlashBroken) {
    LogAt(kLogFailure, "DPEraseData failed due to a broken DataFlash (%d ms)", Ms(ms));
  } else {
    LogAt(kLogFailure, "DPEraseData failed with error %d (%d ms)", rc, Ms(ms));
  }
  return rc;
}

int Vesk_protocol::DPCheckBattery(int32_t* percent) {
  if (percent == nullptr) {
    return proto::kMissingArgument;
  }
  std::string answer;
  uint32_t ms = 0;
  const int rc = Exchange("get -batt\r", kBatteryTimeoutMs, kAnswerCapacity, answer, &ms);
  // Both a failed exchange and a result of 0 leave -1 in *percent. A parse failure further down
  // leaves *percent untouched.
  if (rc <= 0) {
    *percent = -1;
    return rc;
  }
  const std::optional<int32_t> value = ReadInt(answer.c_str());
  if (!value) {
    LogAt(kLogFailure, "DPCheckBattery failed to parse battery power (%d ms)", Ms(ms));
    return proto::kBadAnswer;
  }
  *percent = *value;
  LogAt(kLogResult, "DPCheckBattery: %d%% battery (%d ms)", *percent, Ms(ms));
  return proto::kOk;
}

int Vesk_protocol::DPSetTime() {
  if (!descriptor.setsClock) {
    return proto::kNotAvailable;
  }
  int64_t seconds = 0;
  int result;
  uint32_t ms = 0;
  // The listed rows take the clock as a second count through "set -sec". Every other row goes
  // through the command line's DeviceTime.
  switch (deviceType) {
    case 8:
    case 11:
    case 15:
    case 16:
    case 21:
    case 22:
    case 23: {
      const std::optional<std::time_t> now = clock_->Now();
      if (!now) {
        LogAt(kLogFailure, "DPSetTime failed to get system time with error %d", errno);
        return proto::kBadAnswer;
      }
      // The device counts local seconds from its own epoch. For example, now = kVeskEpoch + 1000
      // with an offset of 3600 gives 4600.
      seconds = LocalTimeOffset(*now) + static_cast<int64_t>(*now) - kVeskEpoch;
      char command[40];
      // 40 bytes hold "set -sec ", any long's digits, a sign, the carriage return and the
      // terminator.
      std::snprintf(command, sizeof command, "set -sec %ld\r", static_cast<long>(seconds));
      std::string answer;
      result = Exchange(command, kSetSecondsTimeoutMs, kAnswerCapacity, answer, &ms);
      if (result > 0) {
        result = Has(answer, "OK") ? proto::kOk : proto::kBadAnswer;
      }
      break;
    }
    default: {
      // DeviceTime reports no time of its own; the whole call is what the line shows.
      const uint32_t start = TickMs();
      result = protocol->DeviceTime(&seconds, kModeSet);
      // Unsigned subtraction gives the right duration even when TickMs wraps between the two
      // reads.
      ms = TickMs() - start;
      break;
    }
  }
  if (result > 0) {
    // On the DeviceTime path, `seconds` is whatever DeviceTime left in it.
    LogAt(kLogDetail, "DPSetTime set the time to: %ld", static_cast<long>(seconds));
  } else {
    LogAt(kLogDetail, "DPSetTime got error %d (%d ms)", result, Ms(ms));
  }
  return result;
}

}  // namespace vesk
