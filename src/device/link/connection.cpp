// Connecting, logging in, agreeing the baud rate and disconnecting.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "device/channel/answer_parsing.h"
#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
#include "serial/timing.h"

namespace vesk {
namespace {

// Rate the host port is opened at and returned to. Logins start at it and disconnects end at it.
constexpr uint32_t kHostBaud = 9600;
constexpr uint32_t kSettleAfterOpenMs = 100;
constexpr uint32_t kSetBaudTimeoutMs = 1500;
// Extra wait after a silent set-baud attempt made while the host is already at 9600.
constexpr uint32_t kSetBaudSilencePauseMs = 1500;
constexpr uint32_t kAfterSetBaudMs = 100;
constexpr uint32_t kLogoutPauseMs = 100;
// Most bytes read back after the logout probe. The terminator is then written at index got.
constexpr size_t kLogoutReadBytes = 31;
// Retry count used only while ConnectDevice configures the radio modem.
constexpr uint32_t kRadioSetupRetries = 3;

// Known connection kinds that are refused. ConnectDevice reports kNotAvailable for these and
// kMissingArgument for any other unlisted kind.
bool RefusedKind(uint8_t kind) {
  return kind == 20 || kind == 40 || kind == 100 || kind == 110 || kind == 120;
}

}  // namespace

// Validates params and opens the port at 9600 only when no connection is open. Over the radio it
// may configure the modem, then it logs in. The name and baud index the login settled on are
// copied back into params. Every check before the open returns without touching the port.
int QUORL_Protocol::ConnectDevice(ConnectionParams* params) {
  if (params == nullptr) {
    return proto::kMissingArgument;
  }
  // Both buffers must exist before any exchange or read.
  if (!answerBuffer_ || !portBuffer_) {
    return proto::kOutOfMemory;
  }
  // Identity from an earlier device is forgotten before the new login fills it in.
  info = DeviceInfo{};
  resets = 0;

  switch (params->kind) {
    case connection_kind::kSerial:
      retries = options.serialRetries;
      break;
    case connection_kind::kRadio:
      retries = options.radioRetries;
      break;
    case connection_kind::kNone:
      return proto::kOutOfRange;
    default:
      return RefusedKind(params->kind) ? proto::kNotAvailable : proto::kMissingArgument;
  }
  // Zero means the default: baudIndex 0 becomes kDefaultBaudIndex before the range check.
  if (params->baudIndex == 0) {
    params->baudIndex = kDefaultBaudIndex;
  }
  // Only the table's indexes mean a rate; anything else would pick a rate nobody asked for.
  if (params->baudIndex < 0 || static_cast<size_t>(params->baudIndex) >= kBaudTable.size()) {
    return proto::kOutOfRange;
  }

  // An already open port is reused without reopening, which is how a kept-open port serves the
  // next connection.
  if (connection.kind == connection_kind::kNone) {
    const int rc = DSOpen(*this, std::string(TextOf(params->portName)), kHostBaud);
    if (rc < 0) {
      return rc;
    }
  }
  // The whole struct is stored before the settle delay, because OverRadio and the login below read
  // `connection`.
  connection = *params;
  DelayMs(kSettleAfterOpenMs, *pump);

  // Pushes the radio channel and sub-channel to the modem with three tries. On failure the port is
  // closed unless keepPortOpen is set.
  if (OverRadio() && connection.configureRadio != 0) {
    retries = kRadioSetupRetries;
    uint32_t mask = setting::kRch | setting::kRsch;
    const int rc =
        Wq3Config(&connection.radioChannel, &connection.radioSubChannel, nullptr, kModeSet, &mask);
    if (rc != proto::kOk) {
      if (options.keepPortOpen == 0) {
        connection.kind = connection_kind::kNone;
        DSClose(*this);
      }
      return proto::kRadioModemFailed;
    }
    // Restores the caller's radio retry count for the login.
    retries = options.radioRetries;
  }

  // The login may change the name and the baud index, so both are copied back even when it fails.
  const int rc = DeviceLogin(&connection.deviceName, &connection.baudIndex);
  params->deviceName = connection.deviceName;
  params->baudIndex = connection.baudIndex;
  // A failed login closes the port unless keepPortOpen is set. Resetting the kind makes the next
  // ConnectDevice reopen it.
  if (rc < 0 && options.keepPortOpen == 0) {
    DSClose(*this);
    connection.kind = connection_kind::kNone;
  }
  return rc;
}

// Over serial, returns the device to 9600. Over the radio, it logs out unless skipLogout is set.
// It then forgets the device and either closes the port or drops the host back to 9600 to keep the
// port open. The result stays kAttemptSilent when the logout was skipped or the device still
// answered after every retry.
int QUORL_Protocol::DisconnectDevice(bool skipLogout) {
  if (connection.kind == connection_kind::kNone) {
    return proto::kNothingDone;
  }
  int result = proto::kAttemptSilent;
  if (!OverRadio()) {
    if (baudRate != kHostBaud) {
      SetBaudCommand(kHostBaud);  // the device may already be back at 9600; either way we go on
    }
    result = proto::kOk;
  } else if (!skipLogout) {
    char login[32];
    std::snprintf(login, sizeof login, "login %s\r", info.name.data());
    for (uint32_t attempt = 0; attempt < retries; ++attempt) {
      // Each try starts from emptied input and an empty answer buffer, so an earlier reply is not
      // mistaken for this one.
      DSPurge(*this, 1);
      answerBuffer_[0] = '\0';
      size_t written = 0;
      DSWrite(*this, "logout\r", 7, written);
      Echo(2, "logout\r");
      DelayMs(kLogoutPauseMs, *pump);
      // A logged-out device ignores a login by name, so silence here means it has gone.
      DSWrite(*this, login, std::strlen(login), written);
      Echo(2, login);
      size_t got = 0;
      DSRead(*this, answerBuffer_.get(), kLogoutReadBytes, got);
      // No bytes back means the device ignored the login and has logged out.
      if (got == 0) {
        result = proto::kOk;
        break;
      }
      answerBuffer_[got] = '\0';
      Echo(1, std::string_view(answerBuffer_.get(), got));
      LogDetail("DisconnectDevice: Device didn't disconnect, retrying");
    }
  }

  info = DeviceInfo{};
  resets = 0;
  // A kept port is returned to 9600 so the next connect starts at the rate it expects. If that
  // fails, the port is closed anyway.
  if (options.keepPortOpen != 0) {
    const int rc = DSHostBaud(*this, kHostBaud);
    if (rc < 0) {
      DSClose(*this);
      connection.kind = connection_kind::kNone;
      LogFailure("DisconnectDevice: Error setting host baud rate; can't keep port open (error %d)",
                 rc);
    }
  } else {
    DSClose(*this);
    connection.kind = connection_kind::kNone;
  }
  if (result > 0) {
    LogDetail("DisconnectDevice successful");
  }
  return result;
}

// Asks the device to switch with "set -baud <code>", retrying on silence or a prompt-only answer
// and stopping on "OK" or any other answer. A rate without a code falls back to code 0, which the
// log calls 9600. The host side is not changed here; DeviceLoginSerial follows only after success.
int QUORL_Protocol::SetBaudCommand(uint32_t rate) {
  if (OldFirmware()) {
    LogDetail("SetBaudCommand: device (%s) can't change baud rate", info.name.data());
    return proto::kNotSupported;
  }
  std::optional<int> code = BaudRateCode(rate);
  if (!code) {
    LogDetail("SetBaudCommand: unsupported baud rate %d, using 9600", static_cast<int>(rate));
    code = 0;
  }
  int result = proto::kNoAnswer;
  Exchange ex(32);
  for (uint32_t attempt = 0; attempt < retries; ++attempt) {
    const int rc = AskFormatted(ex, 'K', kSetBaudTimeoutMs, "set -baud %d\r", *code);
    // Silence while returning to 9600 is taken as success. Otherwise silence is retried, after an
    // extra pause when the host is at 9600.
    if (rc == proto::kNoAnswer) {
      if (rate == kHostBaud) {
        result = proto::kOk;  // the device already left the faster rate
        break;
      }
      result = rc;
      if (baudRate == kHostBaud) {
        DelayMs(kSetBaudSilencePauseMs, *pump);
      }
      continue;
    }
    if (rc < 0) {
      result = rc;
      continue;
    }
    if (ex.Has("OK")) {
      LogDetail("SetBaudCommand set device baud rate to %d (%d ms)", static_cast<int>(rate),
                static_cast<int>(ex.ms));
      result = proto::kOk;
      break;
    }
    // Only the prompt came back, so the command was not taken and is sent again.
    if (ex.Has("\r>")) {
      result = proto::kBadAnswer;
      LogDetail("SetBaudCommand failed (heard prompt): trying again (%d ms)",
                static_cast<int>(ex.ms));
      continue;
    }
    // Any other answer ends the attempts as a bad answer.
    LogDetail("SetBaudCommand failed: heard: %s (%d ms)", ex.answer, static_cast<int>(ex.ms));
    result = proto::kBadAnswer;
    break;
  }
  if (result < 0) {
    LogFailure("SetBaudCommand failed with error %d (%d ms)", result, static_cast<int>(ex.ms));
  }
  // The pause follows every outcome, before any further exchange at the new rate.
  DelayMs(kAfterSetBaudMs, *pump);
  return result;
}

// Both outputs are required. The host is returned to 9600 first because both login paths start
// talking at that rate. The connection kind then picks the serial or radio path.
int QUORL_Protocol::DeviceLogin(FixedText<9>* name, int8_t* baudIndex) {
  if (name == nullptr || baudIndex == nullptr) {
    return proto::kMissingArgument;
  }
  if (baudRate != kHostBaud) {
    const int rc = DSHostBaud(*this, kHostBaud);
    if (rc < 0) {
      LogDetail("DeviceLogin: host reports it can't change baud (error %d)", rc);
      return proto::kNobodyListening;
    }
  }
  return OverRadio() ? DeviceLoginRadio(name, baudIndex) : DeviceLoginSerial(baudIndex);
}

// Identifies the device with VerCommand. If the device can change rate and the wanted rate has a
// code, both ends move to the rate at *baudIndex. An index of 0 or out of range asks for 9600;
// when baudRate is already 9600, no command is sent and *baudIndex becomes the default.
int QUORL_Protocol::DeviceLoginSerial(int8_t* baudIndex) {
  const int rc = VerCommand(true);
  if (rc == proto::kNoAnswer) {
    LogDetail("DeviceLogin: nothing is listening over the serial port");
    return proto::kNobodyListening;
  }
  if (rc < 0) {
    LogDetail("DeviceLogin failed with error %d", rc);
    return rc;
  }
  const bool validIndex = *baudIndex > 0 && static_cast<size_t>(*baudIndex) < kBaudTable.size();
  const uint32_t wanted = validIndex ? kBaudTable[static_cast<size_t>(*baudIndex)] : kHostBaud;
  // A rate the devices have no code for (1200) would leave the two ends at different speeds, so
  // such a connection stays at 9600.
  if (Can(capability::kChangesBaud) && wanted != baudRate && BaudRateCode(wanted)) {
    // The device switches first, and the host follows only after the device confirmed.
    const int set = SetBaudCommand(wanted);
    if (set > 0) {
      const int host = DSHostBaud(*this, wanted);
      if (host < 0) {
        LogFailure("DeviceLogin: host reports it can't change baud (error %d)", host);
        return proto::kNobodyListening;
      }
    } else {
      // The connection stays at its current rate, and the index reported back becomes the default.
      LogDetail("DeviceLogin: device didn't change baud rate (error %d)", set);
      *baudIndex = kDefaultBaudIndex;
    }
  } else {
    *baudIndex = kDefaultBaudIndex;
  }
  LogDetail("DeviceLogin communicating with a device running %s at %d baud",
            info.versionText.data(), static_cast<int>(baudRate));
  return proto::kOk;
}

// Loops at most twice. It queries for a name if none is known, logs in by name, and if neither
// answered it sends the wake sequence and tries once more. Silence becomes kNobodyListening and an
// echoed exchange becomes kRelayRepeats.
int QUORL_Protocol::DeviceLoginRadio(FixedText<9>* name, int8_t* baudIndex) {
  int result = proto::kOk;
  bool wakeSent = false;
  for (;;) {
    if (TextOf(*name).empty()) {
      FixedText<9> heard{};
      const int rc = QueryCommand(&heard);
      if (rc > 0) {
        *name = heard;
      } else if (rc == proto::kCancelled) {
        return rc;
      } else if (rc != proto::kNoAnswer && rc != proto::kAttemptSilent) {
        result = rc;
        break;
      }
    }
    if (!TextOf(*name).empty()) {
      const int rc = LoginCommand(TextOf(*name));
      if (rc > 0) {
        CopyTruncated(info.name, TextOf(*name));
        result = proto::kOk;
        break;
      }
      // Any login failure other than silence ends the loop with that code.
      if (rc != proto::kNoAnswer) {
        result = rc;
        break;
      }
    }
    if (wakeSent) {
      break;
    }
    if (SendWake() == proto::kCancelled) {
      return proto::kCancelled;
    }
    wakeSent = true;
  }

  if (result == proto::kNoAnswer || result == proto::kAttemptSilent) {
    LogDetail("DeviceLogin: nothing is listening over the radio");
    return proto::kNobodyListening;
  }
  if (result == proto::kEchoed) {
    LogFailure("DeviceLogin thinks a relay must be active");
    return proto::kRelayRepeats;
  }
  if (result < 0) {
    LogDetail("DeviceLogin failed with error %d", result);
    return result;
  }
  // Success also needs info.name, which only a successful login fills here.
  if (TextOf(info.name).empty()) {
    LogDetail("DeviceLogin: nothing is listening over the radio");
    return proto::kNobodyListening;
  }
  *baudIndex = kDefaultBaudIndex;
  LogDetail("DeviceLogin communicating with a device running %s at %d baud",
            info.versionText.data(), static_cast<int>(baudRate));
  return proto::kOk;
}

}  // namespace vesk
