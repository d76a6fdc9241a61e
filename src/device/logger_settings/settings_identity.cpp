// Settings that say which logger this is and where it stands: name, device ID, serial number,
// site, report mode, time zone, port depths and position.
#include <cmath>

#include "device/channel/answer_parsing.h"
#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
#include "device/logger_settings/setting_rows.h"
#include "serial/timing.h"
#include "text/c_numbers.h"

namespace vesk {
namespace {

// A timezone of -2 passed to TimeZoneCommand in set mode means "use this computer's local offset".
constexpr int kTimeZoneOfHost = -2;
// Logger time zones are counted in quarter hours. For example, UTC+5:30 is 19800 s, which divides
// to 22.
constexpr int32_t kSecondsPerQuarterHour = 900;
constexpr uint8_t kUnknownDepth = 255;

}  // namespace

// In set mode, the name is checked with CheckDeviceName and sent only if legal. In get mode, the
// first word after the answer's first carriage return (at most 8 characters) is taken as the name.
int QUORL_Protocol::NameCommand(FixedText<9>* name, int mode) {
  if (name == nullptr) {
    return proto::kMissingArgument;
  }
  Exchange ex(32);
  int rc;
  if (mode == kModeSet) {
    const int valid = CheckDeviceName(TextOf(*name));
    if (valid != proto::kOk) {
      LogFailure("NameCommand: \"%s\" is an illegal device name (error %d)", name->data(), valid);
      return valid;
    }
    rc = SendSetting(ex, Confirm::kOkOrOldPrompt, Refusal::kRefused, "set -i %s\r", name->data());
    if (rc > 0) {
      LogDetail("NameCommand set device name to \"%s\" (%d ms)", name->data(), Ms(ex.ms));
    }
  } else {
    rc = Ask(ex, "get -i\r");
    // An empty answer returns kEmptyName straight away, without a failure log.
    if (rc == proto::kEmptyAnswer) {
      return proto::kEmptyName;
    }
    if (rc > 0) {
      const std::string_view word = ReadWord(AfterFirstCR(ex.answer), 8);
      // A lone prompt is no name.
      if (!word.empty() && word[0] != '>') {
        CopyTruncated(*name, word);
        LogDetail("NameCommand found device named \"%s\" (%d ms)", name->data(), Ms(ex.ms));
        rc = proto::kOk;
      } else {
        LogDetail("NameCommand couldn't find device name (%d ms)", Ms(ex.ms));
        // kBadAnswer is negative, so the failure is also logged below.
        rc = proto::kBadAnswer;
      }
    }
  }
  if (rc < 0) {
    LogFailure("NameCommand failed with error %d (%d ms)", rc, Ms(ex.ms));
  }
  return rc;
}

int QUORL_Protocol::DeviceIDCommand(FixedText<9>* deviceid, int mode) {
  return SettingCommand(SettingRowOf("devid"), TextValue(deviceid), mode);
}

int QUORL_Protocol::SNCommand(FixedText<16>* sn, int mode) {
  if (sn == nullptr) {
    return proto::kMissingArgument;
  }
  Exchange ex(32);
  int rc = proto::kBadAnswer;
  if (mode == kModeSet) {
    // Old firmware cannot have its serial number written, so nothing is sent.
    if (OldFirmware()) {
      return proto::kNotSupported;
    }
    rc = SendSetting(ex, Confirm::kOk, Refusal::kTextRefused, "set -sn %s\r", sn->data());
    if (rc > 0) {
      LogDetail("SNCommand set device serial number to \"%s\" (%d ms)", sn->data(), Ms(ex.ms));
    }
  } else {
    // Serial numbers come from a slow store on some devices; ask again until one is read.
    for (uint32_t attempt = 0; attempt < retries; ++attempt) {
      // A failed or empty answer just moves to the next try. After the last try, its code is what
      // is returned.
      rc = Ask(ex, "get -sn\r");
      if (rc <= 0) {
        continue;
      }
      // The line after the first carriage return is read, at most 15 characters, which fits
      // FixedText<16>.
      const TextRead read = ReadLineAfterCR(ex.answer, 15);
      rc = read.code;
      if (rc > 0) {
        CopyTruncated(*sn, read.text);
        LogDetail("SNCommand found device serial number \"%s\" (%d ms)", sn->data(), Ms(ex.ms));
        break;
      }
    }
  }
  if (rc < 0) {
    LogFailure("SNCommand failed with error %d (%d ms)", rc, Ms(ex.ms));
  }
  return rc;
}

int QUORL_Protocol::SiteCommand(FixedText<32>* site, int mode) {
  return SettingCommand(SettingRowOf("site"), TextValue(site), mode);
}

int QUORL_Protocol::ReportCommand(int32_t* report, int mode) {
  return SettingCommand(SettingRowOf("report"), NumberValue(report), mode);
}

int QUORL_Protocol::TimeZoneCommand(int32_t* timezone, int mode) {
  // The replacement happens only when setting with -2 on a logger that holds the setting.
  // *timezone is overwritten, so the caller sees the number actually sent.
  if (timezone != nullptr && mode == kModeSet && *timezone == kTimeZoneOfHost &&
      Can(capability::kLoggerIdentity)) {
    const std::optional<std::time_t> now = clock_->Now();
    // The clock's time is used when it gives one; otherwise LocalTimeOffset is called without a
    // time.
    const int32_t offset = now ? LocalTimeOffset(*now) : LocalTimeOffset();
    *timezone = offset / kSecondsPerQuarterHour;
  }
  return SettingCommand(SettingRowOf("tz"), NumberValue(timezone), mode);
}

int QUORL_Protocol::DepthCommand(Ports* depth, int mode) {
  return PortListCommand(PortList{"DepthCommand", "depth", capability::kLoggerIdentity,
                                  kUnknownDepth, "depths", "port depths"},
                         depth, mode);
}

int QUORL_Protocol::LatitudeCommand(double* lat, int mode) {
  return PositionCommand("LatitudeCommand", "lat", "latitude", lat, mode);
}

// Latitude and longitude share this code. A set sends the value with 5 decimals, and a get parses
// a floating-point number from the answer.
int QUORL_Protocol::PositionCommand(const char* command, const char* word, const char* what,
                                    double* value, int mode) {
  if (value == nullptr) {
    return proto::kMissingArgument;
  }
  if (!Can(capability::kPosition)) {
    return proto::kNotSupported;
  }
  Exchange ex(32);
  int rc;
  if (mode == kModeSet) {
    if (!std::isfinite(*value)) {
      rc = proto::kOutOfRange;  // "nan" or "inf" is no position a device can hold; send nothing
    } else if (*value == 0) {
      rc = SendSetting(ex, Confirm::kOk, Refusal::kRefused, "set -%s \r", word);  // clears it
    } else {
      rc = SendSetting(ex, Confirm::kOk, Refusal::kRefused, "set -%s %s\r", word,
                       FormatFixed(*value, 5, true).c_str());
    }
    if (rc > 0) {
      // The log shows the value formatted the same way it was sent.
      LogDetail("%s set %s to %s (%d ms)", command, what, FormatFixed(*value, 5, true).c_str(),
                Ms(ex.ms));
    }
  } else {
    rc = AskFormatted(ex, '>', kSettingTimeoutMs, "get -%s\r", word);
    if (rc > 0) {
      if (const auto read = ReadDouble(ex.answer)) {
        *value = *read;
        LogDetail("%s found device %s %s (%d ms)", command, what,
                  FormatFixed(*value, 5, true).c_str(), Ms(ex.ms));
        rc = proto::kOk;
      } else {
        LogDetail("%s could not find device %s (%d ms)", command, what, Ms(ex.ms));
        // An answer without a number is reported as kEmptyAnswer and logged as a failure below.
        rc = proto::kEmptyAnswer;
      }
    }
  }
  if (rc < 0) {
    LogFailure("%s failed with error %d (%d ms)", command, rc, Ms(ex.ms));
  }
  return rc;
}

int QUORL_Protocol::LongitudeCommand(double* lon, int mode) {
  return PositionCommand("LongitudeCommand", "long", "longitude", lon, mode);
}

}  // namespace vesk
