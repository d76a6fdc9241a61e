// GetInstInfo and SetInstInfo: an instrument's named settings, one mask bit at a time.
//
// What each bit asks, sends, stores and logs is one row of kBitRows; both loops walk that table,
// each in its own order (getRank, setRank). Most rows are a plain "get -x" / "set -x %s\r" pair
// over one field; the few with more to them name a handler of their own.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/record/instrument_settings.h"

namespace vesk {
namespace {

constexpr uint32_t kGetTimeoutMs = 2000;
constexpr uint32_t kSetTimeoutMs = 2000;
constexpr uint32_t kSerialNumberSetTimeoutMs = 4000;
constexpr size_t kSetAnswerCapacity = 64;
constexpr int kSerialNumberAttempts = 3;

constexpr int8_t kPaltrix = 21;
constexpr int8_t kKtp = 16;

bool IsBrinel4(int kind) {
  return kind == 15 || kind == 22;
}

// A field of InstrumentSettings: text of `size` bytes, or a number.
struct Field {
  char* text = nullptr;
  size_t size = 0;
  int32_t* number = nullptr;
};
template <size_t N>
Field TextField(FixedText<N>& f) {
  return Field{f.data(), N, nullptr};
}
Field NumberField(int32_t& n) {
  return Field{nullptr, 0, &n};
}

enum class Value { kNone, kText, kLong };

struct BitRow;
using Handler = int (*)(Vesk_protocol&, const BitRow&);

struct BitRow {
  uint32_t bit;
  int getRank;  // order of the download loop; 0: no download
  int setRank;  // order of the upload loop; 0: no upload
  Value value;
  const char* option;  // "i" for "get -i" and "set -i %s\r"
  size_t maxChars;     // a text download keeps at most this many characters
  Field (*field)(InstrumentSettings&);
  const char* logName;    // "SetInstInfo set <logName> to ..."
  Handler get = nullptr;  // instead of the plain download
  Handler set = nullptr;  // instead of the plain upload
  bool getFailureIgnored = false;
};

// --- Plain rows -----------------------------------------------------------------------------

int PlainGet(Vesk_protocol& link, const BitRow& row, const char* option, Field f) {
  char command[64];
  std::snprintf(command, sizeof command, "get -%s", option);
  if (row.value == Value::kLong) {
    return link.GetValueLong(command, kGetTimeoutMs, f.number);
  }
  const size_t max = row.maxChars < f.size - 1 ? row.maxChars : f.size - 1;
  return link.GetValueString(command, kGetTimeoutMs, f.text, max);
}

// Sends "set -<option> <value>\r"; on "OK" logs the row's line. 1, or the exchange's result (a
// positive result without "OK" is not an error).
int PlainSend(Vesk_protocol& link, const char* option, const char* logName, Field f,
              uint32_t timeoutMs = kSetTimeoutMs) {
  char value[160];
  if (f.number != nullptr) {
    std::snprintf(value, sizeof value, "%ld", static_cast<long>(*f.number));
  } else {
    std::snprintf(value, sizeof value, "%s", f.text);
  }
  std::string command = "set -";
  command.append(option).append(" ").append(value).append("\r");
  std::string answer;
  uint32_t ms = 0;
  const int rc = link.Exchange(command.c_str(), timeoutMs, kSetAnswerCapacity, answer, &ms);
  if (rc > 0 && answer.find("OK") != std::string::npos) {
    link.LogAt(kLogResult, "SetInstInfo set %s to \"%s\" (%d ms)", logName, value,
               static_cast<int>(ms));
    return proto::kOk;
  }
  return rc;
}

// --- Rows with more to them -------------------------------------------------------------------

int GetSerialNumber(Vesk_protocol& link, const BitRow& row) {
  int rc = proto::kBadAnswer;
  for (int attempt = 0; attempt < kSerialNumberAttempts; ++attempt) {
    rc = PlainGet(link, row, row.option, row.field(link.instrument));
    // A device still busy with the previous command answers "OK" where the number belongs.
    if (rc > 0 && std::strstr(link.instrument.sn.data(), "OK") != nullptr) {
      rc = proto::kBadAnswer;
      continue;
    }
    if (rc > 0) {
      break;
    }
  }
  return rc;
}

int SetSerialNumber(Vesk_protocol& link, const BitRow& row) {
  int rc = proto::kBadAnswer;
  for (int attempt = 0; attempt < kSerialNumberAttempts; ++attempt) {
    rc = PlainSend(link, row.option, row.logName, row.field(link.instrument),
                   kSerialNumberSetTimeoutMs);
    if (rc == proto::kOk) {
      break;
    }
  }
  return rc == proto::kRefused ? proto::kRefusedSetting : rc;
}

const char* UvalsOption(const Vesk_protocol& link) {
  return IsBrinel4(link.deviceType) ? "pvuser" : "uvals";
}
int GetUvals(Vesk_protocol& link, const BitRow& row) {
  return PlainGet(link, row, UvalsOption(link), row.field(link.instrument));
}
int SetUvals(Vesk_protocol& link, const BitRow& row) {
  return PlainSend(link, UvalsOption(link), row.logName, row.field(link.instrument));
}

// A PALTRIX keeps two calibration values under this bit; the others their usage text.
int GetUsage(Vesk_protocol& link, const BitRow& row) {
  if (link.deviceType != kPaltrix) {
    return PlainGet(link, row, row.option, row.field(link.instrument));
  }
  const int rc = PlainGet(link, row, "cal7", TextField(link.instrument.cal[0]));
  const int rcA = PlainGet(link, row, "calA", TextField(link.instrument.cal[1]));
  return rc > 0 ? rcA : rc;
}
int SetUsage(Vesk_protocol& link, const BitRow& row) {
  if (link.deviceType != kPaltrix) {
    return PlainSend(link, row.option, row.logName, row.field(link.instrument));
  }
  const int rc = PlainSend(link, "cal7", "cal7", TextField(link.instrument.cal[0]));
  const int rcA = PlainSend(link, "calA", "calA", TextField(link.instrument.cal[1]));
  return rc < 0 ? rc : rcA;
}

// The calibration slots: "-cal1".."-cal7" on a PALTRIX, "-cal 0".."-cal 19" elsewhere.
struct CalibrationList {
  const char* prefix;
  int first;
  int count;
};
CalibrationList CalibrationListOf(int kind) {
  return kind == kPaltrix ? CalibrationList{"cal", 1, 7} : CalibrationList{"cal ", 0, 20};
}

int GetCalibrations(Vesk_protocol& link, const BitRow& row) {
  const CalibrationList list = CalibrationListOf(link.deviceType);
  int rc = proto::kOk;
  for (int i = 0; i < list.count; ++i) {
    char option[16];
    std::snprintf(option, sizeof option, "%s%d", list.prefix, list.first + i);
    FixedText<129>& slot = link.instrument.cal[static_cast<size_t>(i)];
    const int got = PlainGet(link, row, option, TextField(slot));
    if (got <= 0) {
      slot.fill('\0');
      if (i == 0) {
        rc = got;
      }
      break;
    }
  }
  return rc;
}
int SetCalibrations(Vesk_protocol& link, const BitRow& /*row*/) {
  const CalibrationList list = CalibrationListOf(link.deviceType);
  int rc = proto::kOk;
  for (int i = 0; i < list.count; ++i) {
    FixedText<129>& slot = link.instrument.cal[static_cast<size_t>(i)];
    if (slot[0] == '\0') {
      break;
    }
    char option[16];
    std::snprintf(option, sizeof option, "%s%d", list.prefix, list.first + i);
    std::string command = "set -";
    command.append(option).append(" ").append(slot.data()).append("\r");
    std::string answer;
    uint32_t ms = 0;
    const int sent = link.Exchange(command.c_str(), kSetTimeoutMs, kSetAnswerCapacity, answer, &ms);
    if (sent > 0 && answer.find("OK") != std::string::npos) {
      link.LogAt(kLogResult, "SetInstInfo set cal %d to \"%s\" (%d ms)", i, slot.data(),
                 static_cast<int>(ms));
    } else if (sent <= 0) {
      rc = sent;
    }
  }
  return rc;
}

// "-p" into fvals; a KTP also keeps "-pv" in uvals.
int GetProfile(Vesk_protocol& link, const BitRow& row) {
  const int rc = PlainGet(link, row, "p", TextField(link.instrument.fvals));
  if (rc > 0 && link.deviceType == kKtp) {
    return PlainGet(link, row, "pv", TextField(link.instrument.uvals));
  }
  return rc;
}
int SetProfile(Vesk_protocol& link, const BitRow& /*row*/) {
  const int rc = PlainSend(link, "p", "-p", TextField(link.instrument.fvals));
  if (link.deviceType != kKtp) {
    return rc;
  }
  const int pv = PlainSend(link, "pv", "-pv", TextField(link.instrument.uvals));
  return rc < 0 ? rc : pv;
}

// hadj, and tau with it. Firmware without them is no failure: the bit just stays unset.
int GetHadjTau(Vesk_protocol& link, const BitRow& row) {
  const int rc = PlainGet(link, row, "hadj", TextField(link.instrument.hadj));
  if (rc <= 0) {
    return proto::kNothingDone;
  }
  link.GetValueLong("get -tau", kGetTimeoutMs, &link.instrument.tau);
  return proto::kOk;
}
int SetHadjTau(Vesk_protocol& link, const BitRow& /*row*/) {
  const int rc = PlainSend(link, "tau", "tau", NumberField(link.instrument.tau));
  const int hadj = PlainSend(link, "hadj", "hadj", TextField(link.instrument.hadj));
  return rc < 0 ? rc : hadj;
}

RecordList& ListOf(Vesk_protocol& link, const BitRow& row) {
  return row.bit == inst::kUserRecords ? link.userRecords : link.eqnRecords;
}
int KindOf(const BitRow& row) {
  return row.bit == inst::kUserRecords ? record_kind::kUser : record_kind::kEqn;
}
int GetRecords(Vesk_protocol& link, const BitRow& row) {
  return link.GetRecords_Serial(ListOf(link, row), KindOf(row));
}
int SetRecords(Vesk_protocol& link, const BitRow& row) {
  // The device appends what it is sent; its own list goes first so nothing is doubled.
  link.CommandUntilOK(row.bit == inst::kUserRecords ? "reset -users\r" : "reset -eqn\r");
  return link.SetRecords_Serial(ListOf(link, row), KindOf(row));
}

// --- The table -------------------------------------------------------------------------------

#define TEXT(member) [](InstrumentSettings& s) { return TextField(s.member); }
#define NUMBER(member) [](InstrumentSettings& s) { return NumberField(s.member); }
#define NO_FIELD [](InstrumentSettings&) { return Field{}; }

// clang-format off
const BitRow kBitRows[] = {
  // bit                 get set  value         option      max  field             log name
  {inst::kLang,           1,  2, Value::kLong, "lang",       0, NUMBER(lang),     "device language"},
  {inst::kSerialNumber,   2,  1, Value::kText, "sn",        15, TEXT(sn),         "device serial number",
   GetSerialNumber, SetSerialNumber},
  {inst::kContrast,       3,  3, Value::kLong, "contr",      0, NUMBER(contr),    "device contrast"},
  {inst::kConfig,         4,  5, Value::kText, "config",    64, TEXT(config),     "config"},
  {inst::kFvals,          5,  4, Value::kText, "fvals",    128, TEXT(fvals),      "fvals"},
  {inst::kUvals,          6,  6, Value::kText, "uvals",    128, TEXT(uvals),      "uvals/pvuser",
   GetUvals, SetUvals},
  {inst::kUnits,          7,  7, Value::kLong, "units",      0, NUMBER(units),    "device units"},
  {inst::kAdc,            8,  8, Value::kText, "adc",       16, TEXT(adc),        "adc"},
  {inst::kSample,         9,  9, Value::kText, "sample",   128, TEXT(sample),     "sample",
   nullptr, nullptr, true},
  {inst::kUsage,         10, 10, Value::kText, "usage",    128, TEXT(usage),      "usage",
   GetUsage, SetUsage},
  {inst::kInt,           11,  0, Value::kLong, "int",        0, NUMBER(intValue), ""},
  {inst::kAdcCal,        12, 11, Value::kText, "adccal",    63, TEXT(adccal),     "adccal"},
  {inst::kWtOffset,      13, 12, Value::kText, "wtoffset",  63, TEXT(wtoffset),   "wtoffset"},
  {inst::kWtFactory,     14, 13, Value::kText, "wtfactory", 63, TEXT(wtfactory),  "wtfactory"},
  {inst::kP1Offset,      15, 14, Value::kText, "p1offset",  63, TEXT(p1offset),   "p1offset"},
  {inst::kSys,           16, 15, Value::kText, "sys",      128, TEXT(sys),        "sys"},
  {inst::kAuto,          17, 16, Value::kText, "auto",      63, TEXT(autosec),    "autosec"},
  {inst::kPcUnits,       18, 17, Value::kText, "units",    128, TEXT(pcUnits),    "pcUnits"},
  {inst::kName,          19, 18, Value::kText, "i",          8, TEXT(name),       "name"},
  {inst::kAdc15,         20, 19, Value::kText, "adc15",    128, TEXT(adc15),      "adc15"},
  {inst::kAdc30,         21, 20, Value::kText, "adc30",    128, TEXT(adc30),      "adc30"},
  {inst::kCalibrations,  22, 21, Value::kText, "cal ",     128, NO_FIELD,         "cal",
   GetCalibrations, SetCalibrations},
  {inst::kLocation,      23, 22, Value::kText, "loc",      128, TEXT(location),   "location"},
  {inst::kChai,          24, 23, Value::kText, "x",         16, TEXT(chai),       "chai"},
  {inst::kExtCal,        25, 24, Value::kText, "ext",       16, TEXT(extCal),     "ext"},
  {inst::kEqnRecords,    26, 28, Value::kNone, "eqn",        0, NO_FIELD,         "eqn",
   GetRecords, SetRecords},
  {inst::kUserRecords,   27, 29, Value::kNone, "user",       0, NO_FIELD,         "user",
   GetRecords, SetRecords},
  {inst::kTadj,          28, 25, Value::kText, "tadj",     128, TEXT(tadj),       "tadj"},
  {inst::kHadjTau,       29, 26, Value::kText, "hadj",     128, TEXT(hadj),       "hadj",
   GetHadjTau, SetHadjTau},
  {inst::kProfile,       30, 27, Value::kText, "p",        128, TEXT(fvals),      "-p",
   GetProfile, SetProfile},
};
// clang-format on

#undef TEXT
#undef NUMBER
#undef NO_FIELD

enum class Direction { kDownload, kUpload };

// The row of the first bit of `mask` in the loop's order; nullptr when no bit left has one.
const BitRow* NextRow(uint32_t mask, Direction direction) {
  const BitRow* best = nullptr;
  for (const BitRow& row : kBitRows) {
    const int rank = direction == Direction::kDownload ? row.getRank : row.setRank;
    if (rank == 0 || (mask & row.bit) == 0) {
      continue;
    }
    const int bestRank =
        best == nullptr ? 0 : (direction == Direction::kDownload ? best->getRank : best->setRank);
    if (best == nullptr || rank < bestRank) {
      best = &row;
    }
  }
  return best;
}

int Download(Vesk_protocol& link, const BitRow& row) {
  const int rc = row.get != nullptr ? row.get(link, row)
                                    : PlainGet(link, row, row.option, row.field(link.instrument));
  if (rc > 0) {
    link.instrument.mask |= row.bit;
  }
  if (rc < 0 && row.getFailureIgnored) {
    return 0;
  }
  return rc;
}

int Upload(Vesk_protocol& link, const BitRow& row) {
  if (row.set != nullptr) {
    return row.set(link, row);
  }
  return PlainSend(link, row.option, row.logName, row.field(link.instrument));
}

bool Breakdown(int outcome, bool upload) {
  return outcome == proto::kEchoed || outcome == proto::kNoAnswer ||
         (upload && outcome == proto::kRelayRepeats);
}

}  // namespace

const char* RecordWord(int kind) {
  switch (kind) {
    case record_kind::kEqn:
      return "eqn";
    case record_kind::kUser:
      return "user";
    default:
      return nullptr;
  }
}

int Vesk_protocol::GetInstInfo(uint32_t mask) {
  if (mask == 0) {
    LogAt(kLogResult, "GetInstInfo should be called with non-zero flags");
    return proto::kNothingDone;
  }
  instrument.kind = deviceType;
  int result = proto::kOk;
  int last = 0;
  uint32_t previous = 0;
  bool anyRead = false;
  // A bit without a download leaves the mask unchanged, which ends the loop quietly.
  while (mask != 0 && mask != previous) {
    previous = mask;
    if (Breakdown(last, false)) {
      result = last;
      break;
    }
    if (last < 0) {
      result = proto::kPartlyFailed;
    }
    if (const BitRow* row = NextRow(mask, Direction::kDownload)) {
      last = Download(*this, *row);
      anyRead = anyRead || last > 0;
      mask &= ~row->bit;
    }
  }
  if (result == proto::kOk && last < 0) {
    // A failure at the last setting is as partial as one in the middle: what was read is kept.
    result = anyRead && !Breakdown(last, false) ? proto::kPartlyFailed : last;
  }
  if (result < 0) {
    LogAt(kLogResult, "GetInstInfo could not collect all settings");
  }
  return result;
}

int Vesk_protocol::SetInstInfo(uint32_t mask) {
  if (mask == 0) {
    LogAt(kLogResult, "SetInstInfo should be called with non-zero flags");
    return proto::kNothingDone;
  }
  int result = proto::kOk;
  int last = 0;
  uint32_t previous = 0;
  instrumentSent = 0;
  instrumentFailed = 0;
  while (mask != 0) {
    if (Breakdown(last, true)) {
      result = last;
      break;
    }
    if (last < 0) {
      result = proto::kPartlyFailed;
    }
    if (mask == previous) {
      last = proto::kBadAnswer;  // a bit without an upload is left
      break;
    }
    previous = mask;
    if (const BitRow* row = NextRow(mask, Direction::kUpload)) {
      last = Upload(*this, *row);
      (last > 0 ? instrumentSent : instrumentFailed) |= row->bit;
      mask &= ~row->bit;
    }
  }
  if (result == proto::kOk && last < 0) {
    result = last;
  }
  if (result < 0) {
    LogAt(kLogResult, "SetInstInfo could not restore all settings");
  }
  return result;
}

}  // namespace vesk
