// An instrument's lists of "user" and "eqn" records: reading them from the device or from a
// settings file, naming and sorting them, and sending them back.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/settings_file/settings_file.h"

namespace vesk {
namespace {

constexpr uint32_t kRecordTimeoutMs = 2000;
constexpr size_t kCountAnswerCapacity = 32;
// These are the counts asked for, record by record, when the device gives no count. Reading then
// stops at the first index the device does not answer.
constexpr int kAssumedEqnRecords = 100;
constexpr int kAssumedUserRecords = 25;
// The longest list a device keeps, and so the most records a device's count or a file can give.
constexpr int kMaxRecords = 100;
constexpr size_t kRecordTextChars = 100;
// Names that agree in their first 32 characters never compare as less, whatever follows.
constexpr size_t kCompareChars = 32;
constexpr size_t kEqnNameChars = 20;
constexpr size_t kUserNameChars = 9;
constexpr int kUserNameField = 3;  // tab-separated fields before the name

// The cast keeps bytes above 127, which are negative as char, out of tolower, where they would be
// undefined input.
int Lower(char c) {
  return std::tolower(static_cast<unsigned char>(c));
}

// Maps one character of the standard base64 alphabet to its 6-bit value. Anything else, '='
// padding included, gives 0.
int SextetOf(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return 0;
}

// Allocates `count` empty records; false when memory ran out (the list is then empty).
bool Allocate(RecordList& list, int count) {
  // On bad_alloc the list is cleared, so callers never see a partly filled one.
  try {
    list.records.assign(static_cast<size_t>(count), SettingRecord{});
    return true;
  } catch (const std::bad_alloc&) {
    list.records.clear();
    return false;
  }
}

// The record count a device answered: 0 when the answer holds no number; nothing when the number
// is one no device can have (negative, above the largest list, or past any integer), so that no
// list is allocated from it.
std::optional<int> RecordCountOf(const std::string& answer) {
  const char* p = answer.c_str();
  while (std::isspace(static_cast<unsigned char>(*p)) != 0) {
    ++p;
  }
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(p, &end, 10);
  // An answer with no digits at all, such as "OK", counts as zero records. "12\r\n" gives 12,
  // while "-3" or "250" give nothing.
  if (end == p) {
    return 0;
  }
  if (errno == ERANGE || value < 0 || value > kMaxRecords) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// The answer as the log shows it: its first line, without the carriage returns around it.
std::string CountText(const std::string& answer) {
  const size_t start = answer.find_first_not_of("\r\n");
  if (start == std::string::npos) {
    return std::string();
  }
  // With no line end after the text, find_first_of gives npos and substr takes the rest.
  // "\r\n42\r\n" shows as "42".
  return answer.substr(start, answer.find_first_of("\r\n", start) - start);
}

}  // namespace

// Orders case-insensitively over at most 32 characters. A string_view that ends early reads as
// NUL, so "ab" against "ABc" gives true at index 2.
bool CompareNames(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < kCompareChars; ++i) {
    const char ca = i < a.size() ? a[i] : '\0';
    const char cb = i < b.size() ? b[i] : '\0';
    if (ca == '\0') {
      return true;  // `a` ended first, or both ended together
    }
    if (cb == '\0') {
      return false;
    }
    if (Lower(ca) != Lower(cb)) {
      return Lower(ca) < Lower(cb);
    }
  }
  return false;
}

std::string DecodeBase64(std::string_view text) {
  std::string bytes;
  // Every four characters make one 24-bit group, the first character in bits 23 to 18, which is
  // split into three bytes. A final group of fewer than four characters is dropped.
  for (size_t i = 0; i + 4 <= text.size(); i += 4) {
    const uint32_t group = (static_cast<uint32_t>(SextetOf(text[i])) << 18) |
                           (static_cast<uint32_t>(SextetOf(text[i + 1])) << 12) |
                           (static_cast<uint32_t>(SextetOf(text[i + 2])) << 6) |
                           static_cast<uint32_t>(SextetOf(text[i + 3]));
    bytes.push_back(static_cast<char>((group >> 16) & 0xFF));
    bytes.push_back(static_cast<char>((group >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(group & 0xFF));
  }
  // Padding decodes to NUL bytes; the text ends at the first of them.
  const size_t nul = bytes.find('\0');
  if (nul != std::string::npos) {
    bytes.resize(nul);
  }
  return bytes;
}

// An eqn name is the text up to its first space, at most 20 characters, with '_' shown as a space
// and '`' as a comma. For example, "k_1`2 x" gives "k 1,2".
std::string RecordNameOf(std::string_view text, int kind) {
  std::string name;
  if (kind == record_kind::kEqn) {
    for (size_t i = 0; i < text.size() && text[i] != ' ' && name.size() < kEqnNameChars; ++i) {
      const char c = text[i];
      name.push_back(c == '_' ? ' ' : c == '`' ? ',' : c);
    }
    return name;
  }
  // A user record is base64 text. Its name is the fourth tab-separated field of the decoded bytes,
  // cut to 9 characters, so "a\tb\tc\tname\tz" gives "name". Fewer than three tabs give an empty
  // name.
  const std::string decoded = DecodeBase64(text);
  size_t at = 0;
  for (int tabs = 0; tabs < kUserNameField; ++tabs) {
    at = decoded.find('\t', at);
    if (at == std::string::npos) {
      return name;
    }
    ++at;
  }
  while (at < decoded.size() && decoded[at] != '\t' && name.size() < kUserNameChars) {
    name.push_back(decoded[at++]);
  }
  return name;
}

// Overwrites every record's name from its text. An empty list or an unknown kind leaves the list
// untouched and returns an error code.
int Vesk_protocol::ExtractNames(RecordList& list, int kind) {
  if (list.records.empty()) {
    LogAt(kLogResult, "ExtractNames found an null record pointer");
    return proto::kMissingArgument;
  }
  if (RecordWord(kind) == nullptr) {
    LogAt(kLogResult, "ExtractNames found an unexpected record type \"%d\"", kind);
    return proto::kOutOfRange;
  }
  for (SettingRecord& record : list.records) {
    CopyTruncated(record.name, RecordNameOf(TextOf(record.text), kind));
  }
  return proto::kOk;
}

// Insertion sort by name, done after refreshing the names. The result of ExtractNames is not
// checked, so an empty list passes through and returns kOk.
int Vesk_protocol::AlphabetizeRecords(RecordList& list, int kind) {
  if (RecordWord(kind) == nullptr) {
    LogAt(kLogResult, "AlphabetizeRecords found an unexpected record type \"%d\"", kind);
    return proto::kOutOfRange;
  }
  ExtractNames(list, kind);
  std::vector<SettingRecord>& r = list.records;
  for (size_t i = 1; i < r.size(); ++i) {
    // A record that is not less than the one before it stays where it is. Otherwise it is lifted
    // and shifted down past every larger name.
    if (!CompareNames(TextOf(r[i].name), TextOf(r[i - 1].name))) {
      continue;
    }
    // The whole record is copied, text with name, so each text stays with its name.
    const SettingRecord lifted = r[i];
    size_t j = i;
    while (j > 0 && CompareNames(TextOf(lifted.name), TextOf(r[j - 1].name))) {
      r[j] = r[j - 1];
      --j;
    }
    r[j] = lifted;
  }
  return proto::kOk;
}

// Asks "get -<word>" for the count, then asks for each record by index, dropping any list already
// held. An impossible count answer is an error, but no answer at all falls back to the assumed
// count.
int Vesk_protocol::GetRecords_Serial(RecordList& list, int kind) {
  const char* word = RecordWord(kind);
  if (word == nullptr) {
    LogAt(kLogResult, "GetRecords_Serial found an unexpected record type \"%d\"", kind);
    return proto::kOutOfRange;
  }
  if (!list.records.empty()) {
    LogAt(kLogResult, "GetRecords_Serial found a non-null \"%s\" set", word);
    list.records.clear();
  }
  const std::string countCommand = std::string("get -") + word + "\r";
  std::string answer;
  int count = 0;
  if (Exchange(countCommand.c_str(), kRecordTimeoutMs, kCountAnswerCapacity, answer) <= 0) {
    // Firmware that cannot tell its count is asked record by record up to the largest list.
    count = kind == record_kind::kEqn ? kAssumedEqnRecords : kAssumedUserRecords;
  } else {
    const std::optional<int> told = RecordCountOf(answer);
    if (!told) {
      LogAt(kLogResult, "GetRecords_Serial found an impossible \"%s\" record count \"%s\"", word,
            CountText(answer).c_str());
      return proto::kBadAnswer;
    }
    count = *told;
  }
  if (count == 0) {
    LogAt(kLogResult, "GetRecords_Serial found no \"%s\" records in instrument", word);
    return proto::kNothingDone;
  }
  LogAt(kLogResult, "GetRecords_Serial instrument reports %d \"%s\" records", count, word);
  if (!Allocate(list, count)) {
    LogAt(kLogResult, "GetRecords_Serial couldn't allocate memory for %d records", count);
    return proto::kOutOfMemory;
  }
  int read = 0;
  // Stops at the first index the device does not answer. The list is shrunk to the records read,
  // and kOk comes back even when none were read.
  for (; read < count; ++read) {
    char command[32];
    std::snprintf(command, sizeof command, "get -%s %d", word, read);
    SettingRecord& record = list.records[static_cast<size_t>(read)];
    if (GetValueString(command, kRecordTimeoutMs, record.text.data(), kRecordTextChars) <= 0) {
      break;
    }
  }
  LogAt(kLogResult, "GetRecords_Serial retrieved %d of %d \"%s\" records", read, count, word);
  list.records.resize(static_cast<size_t>(read));
  return proto::kOk;
}

// Counts the keys "<word>00", "<word>01" and so on in the file text until the first missing one,
// at most 100. With eqn00 to eqn04 present and eqn05 absent, the count is 5, whatever comes after.
int Vesk_protocol::GetRecords_File(RecordList& list, int kind, std::string_view fileText) {
  const char* word = RecordWord(kind);
  if (word == nullptr) {
    LogAt(kLogResult, "GetRecords_File found an unexpected record type \"%d\"", kind);
    return proto::kOutOfRange;
  }
  if (!list.records.empty()) {
    LogAt(kLogResult, "GetRecords_File found a non-null \"%s\" set", word);
    list.records.clear();
  }
  auto key = [word](int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%02d", word, index);
    return std::string(text);
  };
  int count = 0;
  int32_t ignored = 0;
  // FindLongValue serves only to test that the key exists; the value it reads is thrown away.
  while (count < kMaxRecords && FindLongValue(fileText, key(count), &ignored)) {
    ++count;
  }
  if (count == 0) {
    LogAt(kLogResult, "GetRecords_File found no \"%s\" records in instrument", word);
    return proto::kNothingDone;
  }
  if (!Allocate(list, count)) {
    LogAt(kLogResult, "GetRecords_File couldn't allocate memory for %d records", count);
    return proto::kOutOfMemory;
  }
  int read = 0;
  for (; read < count; ++read) {
    SettingRecord& record = list.records[static_cast<size_t>(read)];
    // The capacity counts the terminating NUL: a record of the full 100 characters comes back
    // whole, as the device gave it.
    if (!FindTextValue(fileText, key(read), record.text, kRecordTextChars + 1)) {
      break;
    }
    LogAt(kLogResult, "GetRecords_File found \"%s\" %d as \"%s\"", word, read, record.text.data());
  }
  LogAt(kLogResult, "GetRecords_File retrieved %d of %d \"%s\" records", read, count, word);
  list.records.resize(static_cast<size_t>(read));
  return proto::kOk;
}

// Sorts the list by name first, so the index sent with each record follows name order. It then
// sends "set -<word> <index> <text>\r" for each record up to the first one with empty text.
int Vesk_protocol::SetRecords_Serial(RecordList& list, int kind) {
  const char* word = RecordWord(kind);
  if (word == nullptr) {
    LogAt(kLogResult, "SetRecords_Serial found an unexpected record type \"%d\"", kind);
    return proto::kOutOfRange;
  }
  if (list.records.empty()) {
    LogAt(kLogResult, "SetRecords_Serial found an empty \"%s\" set", word);
    return proto::kNothingDone;
  }
  AlphabetizeRecords(list, kind);
  for (size_t i = 0; i < list.records.size(); ++i) {
    const SettingRecord& record = list.records[i];
    if (record.text[0] == '\0') {
      break;
    }
    std::string command =
        std::string("set -") + word + " " + std::to_string(i) + " " + record.text.data() + "\r";
    std::string answer;
    uint32_t ms = 0;
    // Only an answer holding "OK" is logged. A failed record neither stops the loop nor changes
    // the kOk result.
    if (Exchange(command.c_str(), kRecordTimeoutMs, kCountAnswerCapacity, answer, &ms) > 0 &&
        answer.find("OK") != std::string::npos) {
      LogAt(kLogResult, "SetRecords_Serial set \"%s\" %d to \"%s\" (%d ms)", word,
            static_cast<int>(i), record.text.data(), static_cast<int>(ms));
    }
  }
  return proto::kOk;
}

}  // namespace vesk
