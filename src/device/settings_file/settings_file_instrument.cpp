// The instrument family of the settings file.
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "bsl/device_type_table.h"
#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/record/instrument_settings.h"
#include "device/settings_file/settings_file.h"

namespace vesk {
namespace {

constexpr int kPl = 14;
constexpr int kPaltrix = 21;
constexpr int kKtp = 16;
constexpr size_t kCalText = 129;

// Which kinds read which keys. `readBits` names the settings read back from a file: the keys of
// each kind's own list, and every key of a setting that the kind's save collects, so that a
// restore from the file sends what a restore from memory would.
struct KindFile {
  int code;
  const char* word;     // the type line this program writes: the table's code
  const char* oldWord;  // what older files of the kind say instead (nullptr: nothing else)
  uint32_t readBits;
};

// clang-format off
constexpr KindFile kKinds[] = {
  {6,  "BLITE",    nullptr, 0x4000007a},
  {7,  "RP",       nullptr, 0x00100192},
  {8,  "QK37",     nullptr, 0x07000c12},
  {9,  "SX",       "SV",    0x000000b2},
  {11, "HYIG",     nullptr, 0x80027402},
  {12, "BR3",      nullptr, 0x00000c00},
  {13, "QCD",      nullptr, 0x00000003},
  {14, "PL",       nullptr, 0x002c0013},
  {15, "BR4",      nullptr, 0x78000842},
  {16, "KTP",      nullptr, 0x28400802},
  {17, "HN7D",     nullptr, 0x00000802},
  {20, "BRP",      nullptr, 0x00000802},
  {21, "PALTRIX",  "TKRW",  0x00008002},
  {22, "BR4TDL",   nullptr, 0x78000842},
  {23, "TRI",      nullptr, 0x20c08012},
  {24, "SIPHORAX", nullptr, 0x00000002},
};
// clang-format on

const KindFile* KindFileOf(int code) {
  for (const KindFile& kind : kKinds) {
    if (kind.code == code) {
      return &kind;
    }
  }
  return nullptr;
}

// A key holding one text field (capacity) or number (capacity 0), read when its bit is wanted.
struct KeyRow {
  uint32_t bit;
  const char* key;
  size_t capacity;
  char* (*text)(InstrumentSettings&);
  int32_t* (*number)(InstrumentSettings&);
};

#define TEXT(member) [](InstrumentSettings& s) { return s.member.data(); }, nullptr
#define NUMBER(member) nullptr, [](InstrumentSettings& s) { return &s.member; }

// clang-format off
const KeyRow kKeys[] = {
  {inst::kSerialNumber, "sn",        16,  TEXT(sn)},
  {inst::kName,         "name",       9,  TEXT(name)},
  {inst::kLang,         "lang",       0,  NUMBER(lang)},
  {inst::kContrast,     "contr",      0,  NUMBER(contr)},
  {inst::kFvals,        "fvals",    129,  TEXT(fvals)},
  {inst::kUvals,        "uvals",    129,  TEXT(uvals)},
  {inst::kUnits,        "units",      0,  NUMBER(units)},
  {inst::kAdc,          "adc",       17,  TEXT(adc)},
  {inst::kAdcCal,       "adccal",    64,  TEXT(adccal)},
  {inst::kConfig,       "config",    65,  TEXT(config)},
  {inst::kSample,       "sample",   129,  TEXT(sample)},
  {inst::kAdc15,        "adc15",    129,  TEXT(adc15)},
  {inst::kAdc30,        "adc30",    129,  TEXT(adc30)},
  {inst::kLocation,     "location", 129,  TEXT(location)},
  {inst::kChai,         "chai",      17,  TEXT(chai)},
  {inst::kExtCal,       "extCal",    17,  TEXT(extCal)},
  {inst::kTadj,         "tadj",     129,  TEXT(tadj)},
  {inst::kPcUnits,      "PCUnits",  129,  TEXT(pcUnits)},
  {inst::kWtOffset,     "wtoffset",  64,  TEXT(wtoffset)},
  {inst::kWtFactory,    "wtfactory", 64,  TEXT(wtfactory)},
  {inst::kP1Offset,     "p1offset",  64,  TEXT(p1offset)},
  {inst::kSys,          "sys",      129,  TEXT(sys)},
  {inst::kAuto,         "auto",      64,  TEXT(autosec)},
};
// clang-format on

#undef TEXT
#undef NUMBER

// Settings that only a Hygrelle collects; their lines follow the common ones, and only when held.
constexpr uint32_t kExtraLineBits =
    inst::kWtOffset | inst::kWtFactory | inst::kP1Offset | inst::kSys | inst::kAuto;

// A number's line: empty when the number was not collected (a QK37 below 2.00 has no contrast),
// so that a restore from the file never sends a 0 nobody saved.
void NumberLine(std::string& out, const char* key, const InstrumentSettings& s, uint32_t bit,
                int32_t value) {
  if ((s.mask & bit) != 0) {
    AppendKeyLine(out, key, "%ld", static_cast<long>(value));
  } else {
    AppendKeyLine(out, key, "%s", "");
  }
}

bool ReadKey(std::string_view text, const KeyRow& row, InstrumentSettings& s) {
  if (row.capacity == 0) {
    // An empty number was never saved.
    const std::optional<RawValue> raw = FindRawValue(text, row.key);
    return raw && !raw->value.empty() && FindLongValue(text, row.key, row.number(s));
  }
  return FindTextValue(text, row.key, row.text(s), row.capacity);
}

// cal<first>.. into cal[0..count-1], stopping at the first missing one. True when one was found.
bool ReadCalibrations(std::string_view text, int first, int count, InstrumentSettings& s) {
  int found = 0;
  for (; found < count; ++found) {
    char key[16];
    std::snprintf(key, sizeof key, "cal%02d", first + found);
    if (!FindTextValue(text, key, s.cal[static_cast<size_t>(found)], kCalText)) {
      break;
    }
  }
  return found > 0;
}

void WriteRecords(std::string& out, const char* word, const RecordList& list) {
  for (size_t i = 0; i < list.records.size(); ++i) {
    const SettingRecord& record = list.records[i];
    if (record.text[0] == '\0') {
      break;
    }
    char key[16];
    std::snprintf(key, sizeof key, "%s%02d", word, static_cast<int>(i));
    AppendKeyLine(out, key, "%s", record.text.data());
  }
}

}  // namespace

std::string WriteInstrumentInfo(const Vesk_protocol& link) {
  const InstrumentSettings& s = link.instrument;
  std::string out(kSettingsFileHeader);
  AppendKeyLine(out, "type", "%s", DeviceTypeRowOf(link.deviceType).code);
  AppendKeyLine(out, "name", "%s", s.name.data());
  AppendKeyLine(out, "sn", "%s", s.sn.data());
  NumberLine(out, "lang", s, inst::kLang, s.lang);
  AppendKeyLine(out, "VeskBuild", "%s", s.buildInfo.data());
  NumberLine(out, "contr", s, inst::kContrast, s.contr);
  AppendKeyLine(out, "config", "%s", s.config.data());
  AppendKeyLine(out, "fvals", "%s", s.fvals.data());
  AppendKeyLine(out, "uvals", "%s", s.uvals.data());
  NumberLine(out, "units", s, inst::kUnits, s.units);
  AppendKeyLine(out, "adc", "%s", s.adc.data());
  AppendKeyLine(out, "adccal", "%s", s.adccal.data());
  AppendKeyLine(out, "calprefs", "%s", s.calprefs.data());
  AppendKeyLine(out, "PCUnits", "%s", s.pcUnits.data());
  AppendKeyLine(out, "sample", "%s", s.sample.data());
  AppendKeyLine(out, "usage", "%s", s.usage.data());
  AppendKeyLine(out, "adc15", "%s", s.adc15.data());
  AppendKeyLine(out, "adc30", "%s", s.adc30.data());
  AppendKeyLine(out, "location", "%s", s.location.data());
  AppendKeyLine(out, "chai", "%s", s.chai.data());
  AppendKeyLine(out, "extCal", "%s", s.extCal.data());
  AppendKeyLine(out, "tadj", "%s", s.tadj.data());
  AppendKeyLine(out, "tau", "%ld", static_cast<long>(s.tau));
  AppendKeyLine(out, "hadj", "%s", s.hadj.data());
  // These were collected but had no line, so a restore from the file lost them.
  for (const KeyRow& row : kKeys) {
    if ((row.bit & kExtraLineBits & s.mask) != 0) {
      AppendKeyLine(out, row.key, "%s", row.text(const_cast<InstrumentSettings&>(s)));
    }
  }
  if (link.deviceType == kPl || link.deviceType == kPaltrix) {
    const bool paltrix = link.deviceType == kPaltrix;
    const size_t slots = paltrix ? 2 : kCalibrationSlots;
    for (size_t i = 0; i < slots && s.cal[i][0] != '\0'; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "cal%02d", static_cast<int>(i) + (paltrix ? 1 : 0));
      AppendKeyLine(out, key, "%s", s.cal[i].data());
    }
  }
  WriteRecords(out, "user", link.userRecords);
  WriteRecords(out, "eqn", link.eqnRecords);
  return out;
}

int ReadInstrumentInfo(Vesk_protocol& link, std::string_view text) {
  const KindFile* kind = KindFileOf(link.deviceType);
  if (kind == nullptr) {
    return proto::kNotAvailable;
  }
  if (!FileTypeIs(text, kind->word) &&
      (kind->oldWord == nullptr || !FileTypeIs(text, kind->oldWord))) {
    return proto::kBadAnswer;
  }
  InstrumentSettings& s = link.instrument;
  s.kind = static_cast<int8_t>(link.deviceType);
  s.mask |= inst::kFromFile;
  const uint32_t wanted = kind->readBits;
  for (const KeyRow& row : kKeys) {
    if ((wanted & row.bit) != 0 && ReadKey(text, row, s)) {
      s.mask |= row.bit;
    }
  }
  if ((wanted & inst::kProfile) != 0) {
    if (FindTextValue(text, "fvals", s.fvals)) {
      s.mask |= inst::kProfile;
    }
    if (link.deviceType == kKtp && FindTextValue(text, "uvals", s.uvals)) {
      s.mask |= inst::kProfile;
    }
  }
  if ((wanted & inst::kUsage) != 0) {
    if (link.deviceType == kPaltrix) {
      if (ReadCalibrations(text, 1, 2, s)) {
        s.mask |= inst::kUsage;
      }
    } else if (FindTextValue(text, "usage", s.usage)) {
      s.mask |= inst::kUsage;
    }
  }
  if ((wanted & inst::kCalibrations) != 0 &&
      ReadCalibrations(text, 0, static_cast<int>(kCalibrationSlots), s)) {
    s.mask |= inst::kCalibrations;
  }
  if ((wanted & inst::kHadjTau) != 0) {
    const bool tau = FindLongValue(text, "tau", &s.tau);
    if (FindTextValue(text, "hadj", s.hadj) && tau) {
      s.mask |= inst::kHadjTau;
    }
  }
  if ((wanted & inst::kUserRecords) != 0 &&
      link.GetRecords_File(link.userRecords, record_kind::kUser, text) > 0) {
    s.mask |= inst::kUserRecords;
  }
  if ((wanted & inst::kEqnRecords) != 0 &&
      link.GetRecords_File(link.eqnRecords, record_kind::kEqn, text) > 0) {
    s.mask |= inst::kEqnRecords;
  }
  link.savedMask = s.mask;
  return proto::kOk;
}

}  // namespace vesk
