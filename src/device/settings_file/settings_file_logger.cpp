// The logger family of the settings file: Rvak, Rvan, Keldrum, gX2 and OVT9.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/record/device_info.h"
#include "device/record/protocol_device_type.h"
#include "device/record/settings_support.h"
#include "device/settings_file/settings_file.h"
#include "text/c_numbers.h"

namespace vesk {
namespace {

// A latitude or longitude that is no place on earth (an edited or damaged file) is not restored:
// no logger holds it, and written back it would not even read the same.
bool FindDegrees(std::string_view text, std::string_view key, double limit, double* out) {
  double value = 0;
  if (!FindDoubleValue(text, key, &value)) {
    return false;
  }
  const bool onEarth = std::fabs(value) <= limit;
  *out = onEarth ? value : 0;
  return onEarth;
}

constexpr uint32_t kRadioScheduleMarker = 0x4001;
constexpr uint32_t kRvanSupported = 0x707fff7;
constexpr uint32_t kRvakSupported = 0x474be;
constexpr uint32_t kKeldrumSupported = 0x24583;

void FivePorts(std::string& out, const char* key, const Ports& p) {
  AppendKeyLine(out, key, "%u %u %u %u %u", p[0], p[1], p[2], p[3], p[4]);
}

// Five "%u" numbers of a text value; true when all five were read.
bool ReadFive(std::string_view text, const char* key, Ports& out) {
  char value[64];
  if (!FindTextValue(text, key, value, sizeof value)) {
    return false;
  }
  unsigned n[5] = {};
  if (std::sscanf(value, "%u %u %u %u %u", &n[0], &n[1], &n[2], &n[3], &n[4]) != 5) {
    return false;
  }
  for (size_t i = 0; i < 5; ++i) {
    out[i] = static_cast<uint8_t>(n[i]);
  }
  return true;
}

bool Calibrated(uint8_t slope, uint8_t offset) {
  return slope != 0 && slope != 255 && offset != 0 && offset != 255;
}

// The type names a file of the Rvan generation may carry: the older files' words, and the names
// this program writes for each kind of that generation (an OVT9's file says "OVT9").
bool IsRvanGenerationFile(std::string_view text) {
  return FileTypeIs(text, "Rvan") || FileTypeIs(text, "gX2") ||
         FileTypeIs(text, ProtocolDeviceTypeName(device_type::kRvan)) ||
         FileTypeIs(text, ProtocolDeviceTypeName(device_type::kGx2)) ||
         FileTypeIs(text, ProtocolDeviceTypeName(device_type::kOvt9));
}

void ReadRvanGeneration(std::string_view text, DeviceInfo& d, uint32_t& mask) {
  int32_t number = 0;
  if (FindTextValue(text, "deviceid", d.deviceid, 9)) {
    mask |= setting::kDeviceId;
  }
  if (FindTextValue(text, "name", d.name, 9)) {
    mask |= setting::kName;
  }
  if (FindTextValue(text, "sn", d.sn, 16)) {
    mask |= setting::kSerialNumber;
  }
  if (FindLongValue(text, "trait", &number)) {
    d.trait = static_cast<uint32_t>(number);
    mask |= setting::kTrait;
  }
  if (FindLongValue(text, "wake", &d.wake)) {
    mask |= setting::kWake;
  }
  if (FindLongValue(text, "padc", &d.padc)) {
    mask |= setting::kPadc;
  }
  if (ReadFive(text, "ports", d.ports)) {
    mask |= setting::kPorts;
  }
  if (ReadFive(text, "depth", d.depth)) {
    mask |= setting::kDepth;
  }
  ReadFive(text, "ADC15 slopes", d.adc15Slopes);
  if (ReadFive(text, "ADC15 offsets", d.adc15Offsets) &&
      Calibrated(d.adc15Slopes[0], d.adc15Offsets[0])) {
    mask |= setting::kAdc15;
  }
  ReadFive(text, "ADC30 slopes", d.adc30Slopes);
  if (ReadFive(text, "ADC30 offsets", d.adc30Offsets) &&
      Calibrated(d.adc30Slopes[0], d.adc30Offsets[0])) {
    mask |= setting::kAdc30;
  }
  if (FindTextValue(text, "VeskBuild", d.VeskBuild, 17)) {
    mask |= setting::kBuild;
  }
  if (FindLongValue(text, "data", &d.data)) {
    mask |= setting::kDataParameter;
  }
  if (FindLongValue(text, "rmode", &d.rmode)) {
    mask |= setting::kRmode;
  }
  if (FindLongValue(text, "rch", &d.rch)) {
    mask |= setting::kRch;
  }
  if (FindLongValue(text, "rsch", &d.rsch)) {
    mask |= setting::kRsch;
  }
  // A radio schedule needs the trait to say so; the trait read above keeps its own bits. A logger
  // whose trait says it has no radio, with no schedule, keeps its trait as it was: every file
  // carries "rsch", and marking it would tell the device a radio is fitted.
  const bool traitSaysRadio = (mask & setting::kTrait) != 0 && (d.trait & kTraitRadioFitted) != 0;
  const bool holdsSchedule = (mask & setting::kRsch) != 0 && d.rsch != 0;
  if (traitSaysRadio || holdsSchedule) {
    mask |= setting::kTrait;
    d.trait |= kRadioScheduleMarker;
  }
  if (FindTextValue(text, "site", d.site, 26)) {
    mask |= setting::kSite;
  }
  if (FindDegrees(text, "lat", 90, &d.lat)) {
    mask |= setting::kLatitude;
  }
  if (FindDegrees(text, "lon", 180, &d.lon)) {
    mask |= setting::kLongitude;
  }
  if (FindLongValue(text, "timezone", &d.timezone)) {
    mask |= setting::kTimeZone;
  }
  // The report mode and the IP port are written unsigned: a negative number is none this program
  // wrote, nor one a device holds, and would come back as another number.
  if (FindLongValue(text, "report", &number) && number >= 0) {
    d.report = number;
    mask |= setting::kReport;
  }
  if (FindTextValue(text, "apn", d.apn, 36)) {
    mask |= setting::kApn;
  }
  if (FindTextValue(text, "user", d.user, 36)) {
    mask |= setting::kApnUser;
  }
  if (FindTextValue(text, "passwd", d.passwd, 36)) {
    mask |= setting::kApnPassword;
  }
  if (FindTextValue(text, "host", d.host, 64)) {
    mask |= setting::kHost;
  }
  if (FindTextValue(text, "authkey", d.authkey, 33)) {
    mask |= setting::kAuthKey;
  }
  if (FindLongValue(text, "ipport", &number) && number >= 0) {
    d.ipport = number;
    mask |= setting::kIpPort;
  }
  d.supportedMask = kRvanSupported;
}

void ReadRvak(std::string_view text, DeviceInfo& d, uint32_t& mask, VeskLog* log) {
  if (FindTextValue(text, "name", d.name, 9)) {
    mask |= setting::kName;
  }
  if (FindTextValue(text, "sn", d.sn, 16)) {
    mask |= setting::kSerialNumber;
  }
  if (FindLongValue(text, "wake", &d.wake)) {
    mask |= setting::kWake;
  }
  if (FindLongValue(text, "padc", &d.padc)) {
    mask |= setting::kPadc;
  }
  int32_t port5 = 0;
  bool anyPortKey = false;
  for (int i = 0; i < 5; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Port number=\"%d\" value", i + 1);
    // Files that hold these keys may put them anywhere on a line (several on one); each key
    // is long enough that it cannot stand inside another.
    const std::optional<RawValue> raw = FindRawValue(text, key, true);
    if (raw) {
      const int32_t value =
          static_cast<int32_t>(std::strtol(std::string(raw->value).c_str(), nullptr, 10));
      anyPortKey = true;
      d.ports[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
      if (i == 4) {
        port5 = value;
      }
    }
  }
  if (!anyPortKey && text.find("Port number") != std::string_view::npos) {
    LogWrite(log, kLogFailure, kLinkLogSource,
             "ReadLoggerInfo found \"Port number\" keys it could not read; the ports are not "
             "restored");
  }
  if (anyPortKey) {
    if (port5 > 0) {
      mask |= setting::kPorts;
    }
  } else if (ReadFive(text, "ports", d.ports)) {
    // This program writes an Rvak's ports on one line, as for every logger.
    mask |= setting::kPorts;
  }
  if (FindTextValue(text, "VeskBuild", d.VeskBuild, 17)) {
    mask |= setting::kBuild;
  }
  d.supportedMask = kRvakSupported;
}

void ReadKeldrum(std::string_view text, DeviceInfo& d, uint32_t& mask) {
  if (FindTextValue(text, "name", d.name, 9)) {
    mask |= setting::kName;
  }
  if (FindTextValue(text, "sn", d.sn, 16)) {
    mask |= setting::kSerialNumber;
  }
  if (FindLongValue(text, "rch", &d.rch)) {
    mask |= setting::kRch;
  }
  // A Keldrum always has its radio, as reading its trait from the device says too: the marker
  // tells the radio settings so. Its trait is no setting it takes ("set -trait" needs a capability
  // it lacks), so it is not sent back.
  d.trait = kRadioScheduleMarker;
  if (FindLongValue(text, "rsch", &d.rsch)) {
    mask |= setting::kRsch;
  }
  if (FindLongValue(text, "data", &d.data)) {
    mask |= setting::kDataParameter;
  }
  d.supportedMask = kKeldrumSupported;
}

}  // namespace

std::string WriteLoggerInfo(const DeviceInfo& d) {
  std::string out(kSettingsFileHeader);
  AppendKeyLine(out, "type", "%s", d.typeName.data());
  AppendKeyLine(out, "deviceid", "%s", d.deviceid.data());
  AppendKeyLine(out, "name", "%s", d.name.data());
  AppendKeyLine(out, "sn", "%s", d.sn.data());
  AppendKeyLine(out, "trait", "%d", static_cast<int>(d.trait));
  AppendKeyLine(out, "wake", "%d", d.wake);
  AppendKeyLine(out, "padc", "%d", d.padc);
  FivePorts(out, "ports", d.ports);
  FivePorts(out, "depth", d.depth);
  if ((d.validMask & setting::kAdc15) != 0) {
    FivePorts(out, "ADC15 slopes", d.adc15Slopes);
    FivePorts(out, "ADC15 offsets", d.adc15Offsets);
  }
  if ((d.validMask & setting::kAdc30) != 0) {
    FivePorts(out, "ADC30 slopes", d.adc30Slopes);
    FivePorts(out, "ADC30 offsets", d.adc30Offsets);
  }
  AppendKeyLine(out, "rmode", "%d", d.rmode);
  AppendKeyLine(out, "rch", "%d", d.rch);
  AppendKeyLine(out, "rsch", "%d", d.rsch);
  AppendKeyLine(out, "data", "%d", d.data);
  AppendKeyLine(out, "site", "%s", d.site.data());
  AppendKeyLine(out, "lat", "%s", FormatFixed(d.lat, 5, true).c_str());
  AppendKeyLine(out, "lon", "%s", FormatFixed(d.lon, 5, true).c_str());
  AppendKeyLine(out, "timezone", "%d", d.timezone);
  AppendKeyLine(out, "report", "%u", static_cast<unsigned>(d.report));
  AppendKeyLine(out, "apn", "%s", d.apn.data());
  AppendKeyLine(out, "user", "%s", d.user.data());
  AppendKeyLine(out, "passwd", "%s", d.passwd.data());
  AppendKeyLine(out, "host", "%s", d.host.data());
  AppendKeyLine(out, "authkey", "%s", d.authkey.data());
  AppendKeyLine(out, "ipport", "%u", static_cast<unsigned>(d.ipport));
  if ((d.validMask & setting::kBuild) != 0) {
    AppendKeyLine(out, "VeskBuild", "%s", d.VeskBuild.data());
  }
  return out;
}

int ReadLoggerInfo(Vesk_protocol& link, std::string_view text) {
  uint32_t mask = 0;
  switch (link.deviceType) {
    case 3:
    case 18:
    case 19:
      if (!IsRvanGenerationFile(text)) {
        return proto::kBadAnswer;
      }
      ReadRvanGeneration(text, link.device, mask);
      break;
    case 2:
      if (!FileTypeIs(text, "Rvak")) {
        return proto::kBadAnswer;
      }
      ReadRvak(text, link.device, mask, link.log);
      break;
    case 4:
      if (!FileTypeIs(text, "Keldrum")) {
        return proto::kBadAnswer;
      }
      ReadKeldrum(text, link.device, mask);
      break;
    default:
      return proto::kNotAvailable;
  }
  // Every file carries the radio and cellular lines. A logger whose trait says it has no radio,
  // or no modem, has none of those settings to take back: sending them could only fail.
  if (TraitHasRadio(link.device) == 0) {
    mask &= ~setting::kRadio;
  }
  const uint32_t trait = link.device.trait;
  if ((trait & kTraitKnown) != 0 && (trait & kTraitCellularFitted) == 0) {
    mask &= ~(setting::kApn | setting::kApnUser | setting::kApnPassword | setting::kHost |
              setting::kAuthKey | setting::kIpPort);
  }
  link.savedMask = mask;
  return proto::kOk;
}

}  // namespace vesk
