// Settings that shape how a logger measures and reports: interval, PADC, ports, radio mode,
// data parameter and build information.
#include "device/channel/answer_parsing.h"
#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
#include "device/logger_settings/setting_rows.h"
#include "device/record/protocol_device_type.h"

namespace vesk {
namespace {

// Old firmware answers "hertz" from this version on.
constexpr int32_t kOldestPadcVersion = 165;
// A gX2 always runs its radio in this mode and has no command for it.
constexpr int32_t kGx2RadioMode = 16;

}  // namespace

// Like RmodeCommand, DataParameterCommand and VeskBuildCommand, this goes through the row-driven
// SettingCommand; only the row key and the value wrapper differ.
int QUORL_Protocol::WakeCommand(int32_t* wake, int mode) {
  return SettingCommand(SettingRowOf("w"), NumberValue(wake), mode);
}

// The checks run in order: a null pointer, then the capability, then the old-firmware version.
// Each returns before anything is sent.
int QUORL_Protocol::PADCCommand(int32_t* padc, int mode) {
  if (padc == nullptr) {
    return proto::kMissingArgument;
  }
  if (!Can(capability::kWakeAndPadc)) {
    return proto::kNotSupported;
  }
  // Old firmware below version 165 gets *padc set to -1 even when the call is a set, so the
  // caller's value is overwritten. At version 165 the call goes ahead.
  if (OldFirmware() && info.version < kOldestPadcVersion) {
    *padc = -1;
    return proto::kNotSupported;
  }
  Exchange ex(32);
  int rc;
  if (mode == kModeSet) {
    // A negative rate is refused without sending anything; zero is sent.
    if (*padc < 0) {
      rc = proto::kOutOfRange;
    } else if (OldFirmware()) {
      // Old firmware takes the short "-p" word, and its confirmation may be the old prompt instead
      // of an OK.
      rc = SendSetting(ex, Confirm::kOkOrOldPrompt, Refusal::kRefused, "set -p %d\r", *padc);
    } else {
      rc = SendSetting(ex, Confirm::kOk, Refusal::kRefused, "set -padc %d\r", *padc);
    }
    if (rc > 0) {
      LogDetail("PADCCommand set device PADC %d Hz (%d ms)", *padc, Ms(ex.ms));
    }
  } else {
    rc = Ask(ex, OldFirmware() ? "hertz\r" : "get -padc\r");
    if (rc > 0) {
      // When no number is found, a successful exchange becomes kBadAnswer and *padc keeps its
      // previous value.
      if (const auto value = ReadIntAfterCR(ex.answer)) {
        *padc = *value;
        LogDetail("PADCCommand found device PADC %d Hz (%d ms)", *padc, Ms(ex.ms));
        rc = proto::kOk;
      } else {
        LogDetail("PADCCommand could not find device PADC value (%d ms)", Ms(ex.ms));
        rc = proto::kBadAnswer;
      }
    }
  }
  // The early returns above skip this failure log.
  if (rc < 0) {
    LogFailure("PADCCommand failed with error %d (%d ms)", rc, Ms(ex.ms));
  }
  return rc;
}

int QUORL_Protocol::PortsCommand(Ports* ports, int mode) {
  // Set and get both use the "ports" command word. On an unsupported get, each of the five entries
  // is filled with 0.
  return PortListCommand(PortList{"PortsCommand", "ports", capability::kPorts, 0, "ports", "ports"},
                         ports, mode);
}

int QUORL_Protocol::PortListCommand(const PortList& list, Ports* ports, int mode) {
  if (ports == nullptr) {
    return proto::kMissingArgument;
  }
  if (!Can(list.capability)) {
    // A get on an unsupported device overwrites all five entries with list.unknown; a set leaves
    // the array alone.
    if (mode != kModeSet) {
      ports->fill(list.unknown);
    }
    return proto::kNotSupported;
  }
  Exchange ex(32);
  int rc;
  // p refers to *ports, so after the assignment below the log prints the values just read.
  const Ports& p = *ports;
  if (mode == kModeSet) {
    rc = SendSetting(ex, Confirm::kOk, Refusal::kRefused, "set -%s %d %d %d %d %d\r", list.word,
                     p[0], p[1], p[2], p[3], p[4]);
    if (rc > 0) {
      LogDetail("%s set %s to %d %d %d %d %d (%d ms)", list.command, list.plural, p[0], p[1], p[2],
                p[3], p[4], Ms(ex.ms));
    }
  } else {
    rc = AskFormatted(ex, '>', kSettingTimeoutMs, "get -%s\r", list.word);
    if (rc > 0) {
      const FiveInts read = ReadFiveInts(ex.answer);
      // All five numbers must be read. If only four are found, the log says "only found 4 of 5",
      // *ports is left unchanged and the result is kBadAnswer.
      if (read.count == 5) {
        *ports = read.values;
        LogDetail("%s: %s are %d %d %d %d %d (%d ms)", list.command, list.plural, p[0], p[1], p[2],
                  p[3], p[4], Ms(ex.ms));
        rc = proto::kOk;
      } else {
        LogDetail("%s only found %d of %d %s (%d ms)", list.command, read.count, 5, list.what,
                  Ms(ex.ms));
        rc = proto::kBadAnswer;
      }
    }
  }
  if (rc < 0) {
    LogFailure("%s failed with error %d (%d ms)", list.command, rc, Ms(ex.ms));
  }
  return rc;
}

int QUORL_Protocol::RmodeCommand(int32_t* rmode, int mode) {
  // A gX2 with the radio-mode capability is answered locally: a get reports 16 and a set succeeds
  // without sending anything. A null pointer falls through to SettingCommand.
  if (rmode != nullptr && Can(capability::kRadioMode) && info.typeCode == device_type::kGx2) {
    if (mode != kModeSet) {
      *rmode = kGx2RadioMode;
    }
    LogDetail("RmodeCommand found an gX2 that is always mode %d", kGx2RadioMode);
    return proto::kOk;
  }
  return SettingCommand(SettingRowOf("r"), NumberValue(rmode), mode);
}

int QUORL_Protocol::DataParameterCommand(int32_t* data, int mode) {
  return SettingCommand(SettingRowOf("data"), NumberValue(data), mode);
}

int QUORL_Protocol::VeskBuildCommand(FixedText<20>* build, int mode) {
  return SettingCommand(SettingRowOf("build"), TextValue(build), mode);
}

}  // namespace vesk
