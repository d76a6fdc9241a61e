/*
 * Maps the command line's device-kind codes to display names and answer words, and works out what
 * each kind can do at a given firmware version. One table indexed by code holds both strings: the
 * lookups by code guard the range, and the lookup by word scans the table. SupportedMaskFor starts
 * from a fixed base mask per kind. For Rvan, Keldrum and Rvak it also adds the bits of every
 * version step the firmware has reached. CapabilityNames turns such a mask back into readable
 * words.
 */
#include "device/record/protocol_device_type.h"

#include <array>

#include "device/record/device_info.h"

namespace vesk {
namespace {

struct TypeRow {
  const char* name;
  const char* word;  // "" for the kinds no device names itself as
};

// The row index is the device_type code, so rows must stay in the order of the codes 0..12.
constexpr std::array<TypeRow, device_type::kCount> kTypes = {{
    {"Unknown", ""},
    {"Unknown Logger", ""},
    {"Rva", "RVA"},
    {"Rvan", "RVAN"},
    {"Keldrum", "KD"},
    {"Keldwave", "KW"},
    {"Rvak", "RVAK"},
    {"Generic", ""},
    {"QUORL Comm Dev", "QCD"},
    {"QUORL Calibrator", "QUORL_CAL"},
    {"Pelmirat", "PL"},
    {"gX2", "GX2"},
    {"OVT9", "OVT"},
}};

// Bits a kind gains from a firmware version on.
struct VersionStep {
  int32_t from;
  uint32_t bits;
};

// Steps add up. Each step whose version threshold has been reached contributes its bits, so the
// order of the rows does not change the result.
constexpr std::array<VersionStep, 8> kRvanSteps = {{{105, 0x80},
                                                    {108, 0x40},
                                                    {112, 0x8800},
                                                    {114, 0x70000},
                                                    {118, 0xC00000},
                                                    {119, 0x200000},
                                                    {200, 0x1000000},
                                                    {202, 0x4000000}}};
constexpr std::array<VersionStep, 2> kKeldrumSteps = {{{105, 0x80}, {109, 0x20000}}};
constexpr std::array<VersionStep, 1> kRvakSteps = {{{204, 0x40000}}};

// For example, an Rvan at version 114 gets its base mask plus the bits of the steps at 105, 108,
// 112 and 114. At version 104 it gets the base mask alone.
template <size_t N>
uint32_t WithSteps(uint32_t base, const std::array<VersionStep, N>& steps, int32_t version) {
  for (const VersionStep& step : steps) {
    if (version >= step.from) {
      base |= step.bits;
    }
  }
  return base;
}

}  // namespace

const char* ProtocolDeviceTypeName(int typeCode) {
  if (typeCode < 0 || typeCode >= device_type::kCount) {
    // An out-of-range code gets row 0's name, "Unknown", rather than an empty string.
    return kTypes[0].name;
  }
  return kTypes[static_cast<size_t>(typeCode)].name;
}

const char* ProtocolDeviceTypeWord(int typeCode) {
  // Unlike the name lookup, an out-of-range code yields "" here.
  if (typeCode < 0 || typeCode >= device_type::kCount) {
    return "";
  }
  return kTypes[static_cast<size_t>(typeCode)].word;
}

int8_t ProtocolDeviceTypeOfWord(std::string_view word) {
  for (size_t code = 0; code < kTypes.size(); ++code) {
    // Rows with an empty word are skipped, so an empty input never matches Unknown or Generic. The
    // comparison is exact and case-sensitive, and the first match wins.
    if (kTypes[code].word[0] != '\0' && word == kTypes[code].word) {
      return static_cast<int8_t>(code);
    }
  }
  return device_type::kUnknown;
}

uint32_t SupportedMaskFor(int typeCode, bool verKnown, int32_t version) {
  switch (typeCode) {
    case device_type::kRva:
      // The Rva ignores the version number; verKnown alone picks one of two fixed masks.
      return verKnown ? 0x371F : 0x331C;
    case device_type::kRvan:
      return WithSteps(0x7737, kRvanSteps, version);
    case device_type::kKeldrum:
      return WithSteps(0x4503, kKeldrumSteps, version);
    case device_type::kRvak:
      return WithSteps(0x74BE, kRvakSteps, version);
    case device_type::kCommDev:
      return 0x3007;
    case device_type::kCalibrator:
      return 0x10026;
    case device_type::kPelmirat:
      return 0x1D3083;
    case device_type::kGx2:
      return 0x5E3FFF7;
    case device_type::kOvt9:
      return 0x7C3F6F7;
    default:
      // This covers Unknown, Unknown Logger, Keldwave, Generic and any code outside the switch.
      return 0x1005;
  }
}

std::vector<std::string> CapabilityNames(uint32_t supportedMask) {
  struct Named {
    uint32_t bit;
    const char* words;
  };
  // Only these fourteen bits are named. Other set bits are left out, and words come out in table
  // order.
  static constexpr std::array<Named, 14> kNamed = {{
      {capability::kChangesBaud, "baud rate change"},
      {capability::kWakeAndPadc, "measurement interval and PADC"},
      {capability::kPorts, "ports"},
      {capability::kAnswersTrait, "trait"},
      {capability::kRadio, "radio"},
      {capability::kRadioMode, "radio mode"},
      {capability::kClock, "clock"},
      {capability::kAdcCalibration, "ADC calibration"},
      {capability::kDataParameter, "data parameter"},
      {capability::kBuildInfo, "build information"},
      {capability::kClockInSeconds, "clock in VeskSeconds"},
      {capability::kShortAdcCalibration, "short ADC calibration"},
      {capability::kLoggerIdentity, "device ID, report mode, depths, site and time zone"},
      {capability::kPosition, "latitude and longitude"},
  }};
  std::vector<std::string> names;
  for (const Named& named : kNamed) {
    if ((supportedMask & named.bit) != 0) {
      names.emplace_back(named.words);
    }
  }
  return names;
}

}  // namespace vesk
