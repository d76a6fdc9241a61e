// The named settings of an instrument (InstrumentSettings) and its lists of "user" and "eqn"
// records (RecordList), as the settings engine collects them before a firmware update and sends
// them back afterwards.
//
// Plain data: a value-initialised record is the cleared one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bsl/fixed_text.h"

namespace vesk {

// Bits of InstrumentSettings::mask and of the request masks of GetInstInfo and SetInstInfo.
namespace inst {
inline constexpr uint32_t kName = 0x1;
inline constexpr uint32_t kSerialNumber = 0x2;
inline constexpr uint32_t kFromFile = 0x4;  // the settings file matched this kind; no command
inline constexpr uint32_t kLang = 0x8;
inline constexpr uint32_t kContrast = 0x10;
inline constexpr uint32_t kFvals = 0x20;
inline constexpr uint32_t kUvals = 0x40;
inline constexpr uint32_t kUnits = 0x80;
inline constexpr uint32_t kAdc = 0x100;
inline constexpr uint32_t kInt = 0x200;
inline constexpr uint32_t kAdcCal = 0x400;
inline constexpr uint32_t kConfig = 0x800;
inline constexpr uint32_t kWtOffset = 0x1000;
inline constexpr uint32_t kP1Offset = 0x2000;
inline constexpr uint32_t kAuto = 0x4000;
inline constexpr uint32_t kUsage = 0x8000;  // "cal7" and "calA" on a PALTRIX
inline constexpr uint32_t kUnused10000 = 0x10000;
inline constexpr uint32_t kWtFactory = 0x20000;
inline constexpr uint32_t kAdc15 = 0x40000;
inline constexpr uint32_t kAdc30 = 0x80000;
inline constexpr uint32_t kSample = 0x100000;
inline constexpr uint32_t kCalibrations = 0x200000;
inline constexpr uint32_t kProfile = 0x400000;  // "-p" (and "-pv" on a KTP)
inline constexpr uint32_t kPcUnits = 0x800000;
inline constexpr uint32_t kLocation = 0x1000000;
inline constexpr uint32_t kChai = 0x2000000;
inline constexpr uint32_t kExtCal = 0x4000000;
inline constexpr uint32_t kUserRecords = 0x8000000;
inline constexpr uint32_t kEqnRecords = 0x10000000;
inline constexpr uint32_t kTadj = 0x20000000;
inline constexpr uint32_t kHadjTau = 0x40000000;
inline constexpr uint32_t kSys = 0x80000000;
}  // namespace inst

inline constexpr size_t kCalibrationSlots = 20;

struct InstrumentSettings {
  uint32_t mask = 0;  // inst:: bits of the settings held
  int8_t kind = 0;    // device-type code the settings belong to
  FixedText<16> sn{};
  FixedText<15> name{};
  FixedText<129> location{};
  FixedText<19> buildInfo{};  // written to the settings file; nothing fills it
  int32_t lang = 0;
  int32_t contr = 0;
  int32_t units = 0;
  int32_t intValue = 0;
  // On a Brinel 4 (and its TDL) a decimal number that includes the sum of the serial number's
  // character codes.
  FixedText<65> config{};
  FixedText<64> autosec{};
  FixedText<129> calprefs{};  // written to the settings file; nothing fills it
  FixedText<129> pcUnits{};
  FixedText<129> sample{};
  FixedText<17> chai{};
  FixedText<129> fvals{};
  FixedText<129> uvals{};
  FixedText<17> adc{};
  FixedText<64> adccal{};
  FixedText<64> wtoffset{};
  FixedText<64> wtfactory{};
  FixedText<64> p1offset{};
  FixedText<129> sys{};
  FixedText<129> adc15{};
  FixedText<129> adc30{};
  FixedText<17> extCal{};
  FixedText<129> tadj{};
  FixedText<129> hadj{};
  int32_t tau = 0;
  FixedText<129> usage{};
  std::array<FixedText<129>, kCalibrationSlots> cal{};
};

// Record kinds, and the word the command line uses for each.
namespace record_kind {
inline constexpr int kEqn = 1;
inline constexpr int kUser = 2;
}  // namespace record_kind

struct SettingRecord {
  FixedText<33> name{};   // sort key, taken from the text (ExtractNames)
  FixedText<101> text{};  // as the device holds it
};

// An instrument's records in list order. Empty when the device has none.
struct RecordList {
  std::vector<SettingRecord> records;
  int count() const { return static_cast<int>(records.size()); }
};

// "eqn" for 1, "user" for 2, nullptr for any other kind.
const char* RecordWord(int kind);

}  // namespace vesk
