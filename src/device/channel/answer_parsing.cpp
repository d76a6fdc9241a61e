/*
 * Reads the device's command-line answers with scanf-like readers that refuse numbers too large
 * for their type instead of wrapping. ScanSigned does the digit work for the others; ScanInt and
 * ScanUnsigned narrow its result and move the caller's pointer only on success. The text readers
 * return views into the caller's buffer, so that buffer must outlive the results. The version
 * parsers copy at most 20 characters into a zeroed 21-byte buffer, which gives the char-based
 * scanners a terminated string.
 */
#include "device/channel/answer_parsing.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "device/channel/protocol_codes.h"
#include "text/c_numbers.h"
#include "text/hex_digits.h"

namespace vesk {
namespace {

// The same six characters isspace accepts in the C locale, without depending on the locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

const char* SkipSpace(const char* p) {
  while (*p != '\0' && IsSpace(*p)) {
    ++p;
  }
  return p;
}

// Reads an optionally signed decimal number at `p` (after white space), as "%d" would, advancing
// `p` past it. Magnitudes beyond `limit` are refused rather than wrapped.
std::optional<int64_t> ScanSigned(const char*& p, int64_t limit) {
  // Example: "  -42x" skips the spaces, reads the sign and 42, leaves `p` at 'x' and returns -42.
  // A sign with no digit after it gives nothing and leaves `p` unchanged.
  const char* q = SkipSpace(p);
  bool negative = false;
  if (*q == '+' || *q == '-') {
    negative = *q == '-';
    ++q;
  }
  if (!IsDigit(*q)) {
    return std::nullopt;
  }
  int64_t value = 0;
  bool tooLarge = false;
  while (IsDigit(*q)) {
    // Once the limit is passed, digits are still consumed but no longer added, so `value` cannot
    // overflow and `p` ends after the whole number even when the number is refused.
    if (!tooLarge) {
      value = value * 10 + (*q - '0');
      tooLarge = value > limit;
    }
    ++q;
  }
  p = q;
  if (tooLarge) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<int32_t> ScanInt(const char*& p) {
  const char* q = p;
  // A limit of 2147483648 lets "-2147483648" through; "2147483648" passes the scan and is refused
  // by the range check.
  auto value = ScanSigned(q, 2147483648LL);
  if (!value || *value > 2147483647LL || *value < -2147483648LL) {
    return std::nullopt;
  }
  p = q;
  return static_cast<int32_t>(*value);
}

std::optional<uint32_t> ScanUnsigned(const char*& p) {
  const char* q = p;
  // "-1" scans as -1 and wraps to 4294967295; magnitudes above 4294967295 are refused.
  auto value = ScanSigned(q, 4294967295LL);
  if (!value) {
    return std::nullopt;
  }
  p = q;
  // Like "%u": a negative number wraps around.
  return static_cast<uint32_t>(static_cast<uint64_t>(*value));
}

bool Expect(const char*& p, char c) {
  if (*p != c) {
    return false;
  }
  ++p;
  return true;
}

// The text at `offset` characters from `p`, or nothing when the text ends before that.
const char* At(const char* p, size_t offset) {
  // strnlen stops at `offset`, so nothing past the terminator is read; example: "ID:" with offset
  // 4 has length 3 < 4 and gives nullptr.
  return strnlen(p, offset) < offset ? nullptr : p + offset;
}

}  // namespace

AnswerClass ClassifyAnswer(std::string_view answer, std::string_view command) {
  // The echo check runs first, so an echoed command counts as echoed even when the answer also
  // holds a '?'. An empty command never counts as an echo.
  if (!command.empty() && answer.find(command) != std::string_view::npos) {
    return AnswerClass::kEchoed;
  }
  if (answer.find("ERROR") != std::string_view::npos ||
      answer.find('?') != std::string_view::npos ||
      answer.find("Unsupported") != std::string_view::npos) {
    return AnswerClass::kRefused;
  }
  return AnswerClass::kAccepted;
}

bool IsEmptyAnswer(std::string_view answer) {
  // An answer shorter than three characters compares unequal, so an empty answer gives false.
  return answer.substr(0, 3) == "\r\r>";
}

std::optional<int32_t> ReadInt(const char* text) {
  return ScanInt(text);
}

std::optional<int32_t> ReadIntAfterCR(const char* text) {
  return ReadInt(AfterFirstCR(text));
}

std::optional<uint32_t> ReadHex(const char* text) {
  const char* p = SkipSpace(text);
  // The "0x" prefix is skipped only when a hex digit follows it, so "0xg" reads as 0.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexValue(p[2]) >= 0) {
    p += 2;
  }
  if (HexValue(*p) < 0) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (; HexValue(*p) >= 0; ++p) {
    value = value * 16 + static_cast<uint64_t>(HexValue(*p));
    // Checked after each digit: nine hex digits such as "100000000" are refused.
    if (value > 0xFFFFFFFFull) {
      return std::nullopt;
    }
  }
  return static_cast<uint32_t>(value);
}

std::optional<uint32_t> ReadUnsigned(const char* text) {
  return ScanUnsigned(text);
}

std::optional<double> ReadDouble(const char* text) {
  double value = 0;
  // A zero from ReadCNumber, or an infinite or NaN value, gives nothing.
  if (ReadCNumber(text, value) == 0 || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

const char* AfterFirstCR(const char* text) {
  const char* cr = std::strchr(text, '\r');
  return cr == nullptr ? text : cr + 1;
}

std::string_view ReadWord(const char* text, size_t max) {
  const char* p = SkipSpace(text);
  size_t n = 0;
  // Example: ReadWord("  LOGGER1 x", 8) gives "LOGGER1".
  while (n < max && p[n] != '\0' && !IsSpace(p[n])) {
    ++n;
  }
  return std::string_view(p, n);
}

namespace {

// The text at `p` up to the line's end (at most `max` characters); a prompt there means the
// device had nothing to say.
TextRead ReadTextAt(const char* p, size_t max) {
  // ReadText looks for the prompt after white space, while ReadLineAfterCR looks right after the
  // carriage return, without skipping white space.
  if (*p == '>') {
    return {proto::kEmptyAnswer, {}};
  }
  size_t n = 0;
  while (n < max && p[n] != '\0' && p[n] != '\r') {
    ++n;
  }
  // Nothing to copy means the line begins with a carriage return or the text ends there.
  if (n == 0) {
    return {proto::kBadAnswer, {}};
  }
  return {proto::kOk, std::string_view(p, n)};
}

}  // namespace

TextRead ReadText(const char* text, size_t max) {
  return ReadTextAt(SkipSpace(text), max);
}

TextRead ReadLineAfterCR(const char* text, size_t max) {
  return ReadTextAt(AfterFirstCR(text), max);
}

FiveInts ReadFiveInts(const char* text) {
  FiveInts result;
  const char* p = text;
  for (uint8_t& value : result.values) {
    auto read = ScanInt(p);
    if (!read) {
      break;
    }
    // Reading stops at the first failure, so `count` is the number of leading numbers read;
    // example: "3 300 -1" gives 3, 255, 255 with a count of 3.
    value = (*read < 0 || *read > 255) ? 255 : static_cast<uint8_t>(*read);
    ++result.count;
  }
  return result;
}

const char* RadioValueOf(const char* text) {
  const char* k = std::strchr(text, 'K');
  if (k == nullptr) {
    return text;
  }
  // "OK" at the very end leaves no value; never step past the terminator.
  return k[1] == '\0' ? k + 1 : k + 2;
}

bool IsFourHexDigits(std::string_view text) {
  // The length must be exactly four; "0x1A" fails on its 'x'.
  if (text.size() != 4) {
    return false;
  }
  for (char c : text) {
    if (HexValue(c) < 0) {
      return false;
    }
  }
  return true;
}

std::optional<std::string_view> VersionLineOf(std::string_view answer) {
  size_t start = 0;
  // Example: "\r\rLOGGER 3.25\r>" gives "LOGGER 3.25"; with no carriage return after the text,
  // nothing is returned.
  while (start < answer.size() && answer[start] == '\r') {
    ++start;
  }
  const size_t cr = answer.find('\r', start);
  if (cr == std::string_view::npos) {
    return std::nullopt;
  }
  const size_t length = cr - start < 20 ? cr - start : 20;
  return answer.substr(start, length);
}

std::optional<VersionFields> ParseVersionLine(std::string_view line) {
  // The zeroed 21-byte buffer terminates the copy; lines longer than 20 characters are cut.
  char text[21] = {};
  const size_t n = line.size() < 20 ? line.size() : 20;
  std::memcpy(text, line.data(), n);

  VersionFields fields;
  const char* p = SkipSpace(text);
  const char* wordStart = p;
  while (*p != '\0' && !IsSpace(*p)) {
    ++p;
  }
  if (p == wordStart) {
    return std::nullopt;
  }
  CopyTruncated(fields.word, std::string_view(wordStart, static_cast<size_t>(p - wordStart)));
  // major.minor with an optional patch digit; "%1d" takes exactly one digit.
  auto major = ScanSigned(p, 20000000);
  if (!major || !Expect(p, '.') || !IsDigit(*p)) {
    return std::nullopt;
  }
  const int minor = *p++ - '0';
  const int patch = IsDigit(*p) ? *p - '0' : 0;
  fields.version = static_cast<int32_t>(*major * 100 + minor * 10 + patch);
  return fields;
}

std::optional<int32_t> ParseDottedVersion(std::string_view text) {
  char buffer[21] = {};
  const size_t n = text.size() < 20 ? text.size() : 20;
  std::memcpy(buffer, text.data(), n);
  const char* p = buffer;
  auto major = ScanSigned(p, 20000000);
  // Both digits after the dot are required: "3.25" gives 325, while "3.2" gives nothing.
  if (!major || !Expect(p, '.') || !IsDigit(p[0]) || !IsDigit(p[1])) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*major * 100 + (p[0] - '0') * 10 + (p[1] - '0'));
}

ShowAnswer ParseShowAnswer(const char* answer) {
  ShowAnswer show;
  if (const char* id = std::strstr(answer, "ID:")) {
    show.hasId = true;
    // The offset of 4 skips "ID:" and one separator; At returns nothing when the answer ends
    // before that point.
    if (const char* at = At(id, 4)) {
      show.name = ReadWord(at, 8);
    }
  }
  if (const char* label = std::strstr(answer, "Version:")) {
    show.hasVersion = true;
    if (const char* at = At(label, 9)) {
      show.versionText = ReadWord(at, 20);
      if (!show.versionText.empty()) {
        show.version = ParseDottedVersion(show.versionText);
      }
    }
  }
  // Finds the label, skips `offset` characters and reads an integer; a missing label or a text
  // that ends too early leaves the value empty.
  auto intAfter = [answer](const char* label, size_t offset) -> std::optional<int32_t> {
    const char* found = std::strstr(answer, label);
    const char* at = found == nullptr ? nullptr : At(found, offset);
    return at == nullptr ? std::nullopt : ReadInt(at);
  };
  show.rmode = intAfter("Radio:", 7);
  show.wake = intAfter("Wake:", 6);
  show.resets = intAfter("Resets:", 8);
  return show;
}

uint32_t AdcCheckSum(const Ports& slopes, const Ports& offsets) {
  uint32_t sum = 0;
  for (size_t i = 0; i < slopes.size(); ++i) {
    // The sum runs over both arrays as unsigned 32-bit values and is reduced to 0..255 only at the
    // end.
    sum += slopes[i] + offsets[i];
  }
  return sum % 256;
}

AdcNumbers ReadAdcNumbers(const char* text) {
  AdcNumbers numbers;
  const char* p = text;
  // As in ReadFiveInts, reading stops at the first number that cannot be read, so `count` is at
  // most 11.
  for (uint32_t& value : numbers.values) {
    auto read = ScanUnsigned(p);
    if (!read) {
      break;
    }
    value = *read;
    ++numbers.count;
  }
  return numbers;
}

bool IsAuthKey(std::string_view key) {
  // Only the first 32 characters are checked; anything after them is accepted.
  if (key.size() < 32) {
    return false;
  }
  for (size_t i = 0; i < 32; ++i) {
    if (HexValue(key[i]) < 0) {
      return false;
    }
  }
  return true;
}

std::optional<int> BaudRateCode(uint32_t rate) {
  // The codes follow the list of rates, 0 to 6; any other rate gives nothing.
  switch (rate) {
    case 9600:
      return 0;
    case 19200:
      return 1;
    case 38400:
      return 2;
    case 57600:
      return 3;
    case 115200:
      return 4;
    case 230400:
      return 5;
    case 460800:
      return 6;
    default:
      return std::nullopt;
  }
}

std::optional<ClockFields> ReadClockFields(const char* answer) {
  static constexpr char kLabel[] = "Date\\Time:";
  const char* label = std::strstr(answer, kLabel);
  // sizeof counts the terminator, hence the -1; without the label the fields are read from the
  // start of the answer.
  const char* p = label == nullptr ? answer : label + sizeof kLabel - 1;
  ClockFields f;
  // "%d-%d-%d %d:%d:%d": each separator must be there for the next number to count.
  int* targets[] = {&f.year, &f.month, &f.day, &f.hour, &f.minute, &f.second};
  const char separators[] = {'-', '-', ' ', ':', ':'};
  for (size_t i = 0; i < 6; ++i) {
    if (i > 0) {
      const char sep = separators[i - 1];
      // The space between date and time allows any white space, or none; the other separators must
      // follow their number directly. Example: "2024-05-01 12:30:00" fills all six fields.
      if (sep == ' ') {
        p = SkipSpace(p);
      } else if (!Expect(p, sep)) {
        return std::nullopt;
      }
    }
    auto value = ScanInt(p);
    if (!value) {
      return std::nullopt;
    }
    *targets[i] = *value;
  }
  return f;
}

std::optional<int32_t> ReadClockSeconds(const char* answer) {
  // Counts of 2147483648 and above come out negative in the cast, as the device's signed 32-bit
  // count.
  auto value = ReadUnsigned(answer);
  if (!value) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*value);
}

int EraseConfirmationResult(int rc, const char* answer) {
  if (rc > 0) {
    // "OK" is checked first, so an answer holding both "OK" and "DataFlash FAIL" counts as
    // success.
    if (std::strstr(answer, "OK") != nullptr) {
      return proto::kOk;
    }
    if (std::strstr(answer, "DataFlash FAIL") != nullptr) {
      return proto::kDataFlashBroken;
    }
    return proto::kBadAnswer;
  }
  // A refusal, a silent attempt or no answer at all counts as a broken data flash; other negative
  // results pass through unchanged.
  if (rc == proto::kRefused || rc == proto::kAttemptSilent || rc == proto::kNoAnswer) {
    return proto::kDataFlashBroken;
  }
  return rc;
}

}  // namespace vesk
