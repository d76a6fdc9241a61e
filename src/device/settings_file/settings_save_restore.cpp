// DPSaveInfo and DPRestoreInfo: a device's settings collected before a firmware update and sent
// back after it, through memory or the settings file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/record/settings_support.h"
#include "device/settings_file/settings_file.h"

namespace vesk {
namespace {

// How long to wait for the answer to the sensor-type command sent before collecting a type-15
// instrument's settings.
constexpr uint32_t kSensorTimeoutMs = 2000;
constexpr size_t kSensorAnswerCapacity = 32;
// Longest serial number sent back on restore: a longer newSerialNumber is cut to its first 15
// characters.
constexpr size_t kSerialNumberChars = 15;

// Every logger setting except the radio's own version.
constexpr uint32_t kRvanGenerationMask = 0x7ffefff;
constexpr uint32_t kRvakMask = 0x8000077;
constexpr uint32_t kKeldrumMask = 0xd07;

constexpr uint32_t kBrinel4Mask = 0x38000802;
constexpr uint32_t kBrinel4PvuserMask = 0x38000842;  // firmware 2.05 on has "pvuser"
// Compared with the link's device.version in InstrumentMask: 205 or above picks
// kBrinel4PvuserMask, which differs from kBrinel4Mask only by 0x40.
constexpr int32_t kBrinel4PvuserVersion = 205;

// What GetInstInfo collects from each instrument kind.
uint32_t InstrumentMask(int deviceType, int32_t firmwareVersion, int32_t linkVersion) {
  // An unlisted device type gets mask 0, so GetInstInfo is asked for nothing. Type 8's mask
  // depends on a firmware version of 200 or above, and type 15's on the link version.
  switch (deviceType) {
    case 6:
      return 0x4000007a;
    case 7:
      return 0x100192;
    case 8:
      return firmwareVersion >= 200 ? 0x7000c12 : 0x7000400;
    case 9:
      return 0xb2;
    case 11:
      return 0x80027402;
    case 12:
      return 0xc00;
    case 13:
      return 0x3;
    case 14:
      return 0x2c0013;
    case 15:
      return linkVersion >= kBrinel4PvuserVersion ? kBrinel4PvuserMask : kBrinel4Mask;
    case 16:
      return 0x28400802;
    case 17:
    case 20:
      return 0x802;
    case 21:
      return 0x8002;
    case 22:
      return kBrinel4Mask;
    case 23:
      return 0x20c08012;
    case 24:
      return 0x2;
    default:
      return 0;
  }
}

// Only types 2 and 4 have their own masks; every other logger type uses kRvanGenerationMask.
uint32_t LoggerMask(int deviceType) {
  switch (deviceType) {
    case 2:
      return kRvakMask;
    case 4:
      return kKeldrumMask;
    default:
      return kRvanGenerationMask;
  }
}

// Bytes are added as unsigned values; for example, "AB" gives 65 + 66 = 131.
long CharacterSum(std::string_view text) {
  long sum = 0;
  for (char c : text) {
    sum += static_cast<unsigned char>(c);
  }
  return sum;
}

}  // namespace

// Writes only after a successful collection; if collecting fails, its error is returned and no
// file is written.
int Vesk_protocol::DPSaveInfo(const std::string& path, bool leaveDeviceUnchanged) {
  const int collected = DPCollectInfo(leaveDeviceUnchanged);
  if (collected < 0) {
    return collected;
  }
  return DPWriteInfo(path);
}

// collectResult and unreadMask are reset first, so a failure does not leave an earlier device's
// values behind. On success, settingsValid becomes 1 and savedMask holds the mask the family
// reported; DPRestoreInfo restores from these.
int Vesk_protocol::DPCollectInfo(bool leaveDeviceUnchanged) {
  collectResult = 0;
  unreadMask = 0;
  int rc = proto::kNotAvailable;
  uint32_t mask = 0;
  switch (SettingsFamilyOf(deviceType)) {
    case SettingsFamily::kLogger:
      mask = LoggerMask(deviceType);
      // mask goes in as the settings wanted and is read back afterwards as the ones obtained.
      rc = protocol->DeviceSettings(&device, &mask, kModeGet);
      // An empty name marks an uninitialized logger. Clearing settingsValid makes a later
      // DPRestoreInfo read the file instead of settings left in memory.
      if (rc == proto::kEmptyName) {
        settingsValid = 0;
        savedMask = 0;
        LogAt(kLogResult, "DPSaveInfo does not save data for an uninitialized device");
        return rc;
      }
      // A setting this kind does not have (a gX2's cellular modem, an OVT9's missing radio) is
      // no failure; one it has and did not give is.
      unreadMask = LoggerMask(deviceType) & ~mask & SettingsSupportedBy(device);
      // A partial read whose only gaps are settings this kind lacks counts as full success.
      if (rc == proto::kPartlyFailed && unreadMask == 0) {
        rc = proto::kOk;
      }
      if (unreadMask != 0) {
        LogAt(kLogFailure, "DPSaveInfo could not read the device's settings 0x%x",
              static_cast<unsigned>(unreadMask));
      }
      break;
    case SettingsFamily::kDigitalSensor:
      rc = CollectSensorSettings(*this);
      break;
    case SettingsFamily::kInstrument: {
      // Skipped when the caller asks to leave the device unchanged, because the command changes
      // the sensor type. A failure here is only logged, and collection goes on.
      if (deviceType == 15 && !leaveDeviceUnchanged) {
        // The sensor type goes to 0 before the settings are read, as the firmware expects.
        std::string answer;
        uint32_t ms = 0;
        int set = Exchange("set -sensor 0\r", kSensorTimeoutMs, kSensorAnswerCapacity, answer, &ms);
        // A positive result whose answer lacks "OK" is turned into kBadAnswer.
        if (set > 0 && answer.find("OK") == std::string::npos) {
          set = proto::kBadAnswer;
        }
        if (set > 0) {
          LogAt(kLogResult, "DPSaveInfo set BRS4 sensor type to '0' (%d ms)", static_cast<int>(ms));
        } else {
          LogAt(kLogResult, "DPSaveInfo received error %d setting BRS4 sensor type to '0' (%d ms)",
                set, static_cast<int>(ms));
        }
      }
      // descriptor.deviceVersion chooses type 8's mask and device.version chooses type 15's.
      rc = GetInstInfo(InstrumentMask(deviceType, descriptor.deviceVersion, device.version));
      mask = instrument.mask;
      break;
    }
    case SettingsFamily::kNone:
      break;
  }
  // A partly failed collection still counts as saved. The call returns kOk, while collectResult
  // keeps kPartlyFailed for the caller to inspect.
  if (rc < 0 && rc != proto::kPartlyFailed) {
    LogAt(kLogFailure, "DPSaveInfo received error %d trying to collect device settings", rc);
    return rc;
  }
  collectResult = rc < 0 ? rc : proto::kOk;
  settingsValid = 1;
  savedMask = mask;
  return proto::kOk;
}

int Vesk_protocol::DPWriteInfo(const std::string& path) {
  const int rc = WriteInfoFile(*this, path);
  if (rc < 0) {
    LogAt(kLogFailure, "DPSaveInfo received error %d trying to save device settings to a temp file",
          rc);
    return rc;
  }
  LogAt(kLogResult, "DPSaveInfo successfully retrieved and saved device settings to a temp file");
  return proto::kOk;
}

// If nothing was collected in this session (settingsValid 0), the settings are first read from the
// file at `path`. Then savedMask becomes the set of logger settings to send.
int Vesk_protocol::DPRestoreInfo(const std::string& path, const char* newSerialNumber) {
  const SettingsFamily family = SettingsFamilyOf(deviceType);
  if (family == SettingsFamily::kNone) {
    return proto::kNotAvailable;
  }
  if (settingsValid == 0) {
    const int rc = ReadInfoFile(*this, path);
    if (rc < 0) {
      LogAt(kLogFailure, "DPRestoreInfo received error %d trying to read device settings from %s",
            rc, path.c_str());
      return rc;
    }
    settingsValid = 1;
    device.validMask = savedMask;
  }

  int result = proto::kNotAvailable;
  switch (family) {
    case SettingsFamily::kLogger: {
      // A new serial number replaces the saved one, cut to kSerialNumberChars, and is marked for
      // sending.
      if (newSerialNumber != nullptr) {
        CopyTruncated(device.sn,
                      std::string_view(newSerialNumber)
                          .substr(0, std::min(kSerialNumberChars, std::strlen(newSerialNumber))));
        device.validMask |= setting::kSerialNumber;
      }
      if ((device.validMask & setting::kDeviceId) != 0) {
        // A logger whose device id is restored keeps the serial number it has.
        device.validMask &= ~setting::kSerialNumber;
      }
      // A file's line for a setting this kind does not have is not sent back.
      device.validMask &= SettingsSupportedBy(device) | setting::kSerialNumber;
      result = protocol->DeviceSettings(&device, &device.validMask, kModeSet);
      // The restore fails on any error other than a partial failure, and also when validMask,
      // which DeviceSettings receives by pointer, comes back 0.
      if (!((result >= 0 || result == proto::kPartlyFailed) && device.validMask != 0)) {
        LogAt(kLogFailure, "DPRestoreInfo received error %d trying to upload device settings",
              result);
        return result;
      }
      break;
    }
    case SettingsFamily::kDigitalSensor:
      result = SendSensorSettings(*this);
      break;
    case SettingsFamily::kInstrument: {
      if (newSerialNumber != nullptr) {
        const std::string_view fresh =
            std::string_view(newSerialNumber)
                .substr(0, std::min(kSerialNumberChars, std::strlen(newSerialNumber)));
        if (deviceType == 15 || deviceType == 22) {
          // The configuration number includes the serial number's character sum.
          const long config = std::strtol(instrument.config.data(), nullptr, 10);
          // For example, config 1000, old serial "A1" (65 + 49 = 114) and new serial "B2" (66 + 50
          // = 116) give 1000 − 114 + 116 = 1002.
          const long adjusted = config - CharacterSum(TextOf(instrument.sn)) + CharacterSum(fresh);
          char text[24];
          std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(adjusted));
          CopyTruncated(instrument.config, text);
          instrument.mask |= inst::kConfig;
        }
        // The serial number is replaced only after the old one's sum has been taken; doing these
        // in the other order would subtract the new sum instead.
        CopyTruncated(instrument.sn, fresh);
        instrument.mask |= inst::kSerialNumber;
      }
      // The file's own marker has no command; sending it would fail a restore that succeeded.
      result = SetInstInfo(instrument.mask & ~inst::kFromFile);
      break;
    }
    case SettingsFamily::kNone:
      break;
  }
  // result is returned unchanged; a sensor's kPartlyFailed comes back without the success line
  // being logged.
  if (result >= 0) {
    LogAt(kLogResult, "DPRestoreInfo successfully restored device setting");
  }
  return result;
}

}  // namespace vesk
