/*
 * Reads SDI-12 answer text into lines, values, identification fields and rewritten calibrations,
 * without any I/O. Every reader first passes the text through FromAddress, which stops at a NUL
 * and skips leftover carriage returns and line feeds. After that, offsets count from the address
 * character. ClearMinusOnes edits its string in place. ConvertNineValueCalibration returns nothing
 * rather than text a sensor could not read back.
 */
#include "device/sdi12/sdi12_answers.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "text/c_numbers.h"

namespace vesk {

namespace {

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view UpToCR(std::string_view text) {
  const size_t cr = text.find('\r');
  return cr == std::string_view::npos ? text : text.substr(0, cr);
}

// From the first character that is neither a carriage return nor a line feed, up to a NUL.
std::string_view FromAddress(std::string_view answer) {
  // Anything after an embedded NUL is ignored, even if it lies inside the view.
  const size_t nul = answer.find('\0');
  if (nul != std::string_view::npos) {
    answer = answer.substr(0, nul);
  }
  const size_t from = answer.find_first_not_of("\r\n");
  // Text made only of line ends, or empty text, gives an empty view.
  return from == std::string_view::npos ? std::string_view() : answer.substr(from);
}

}  // namespace

std::string_view AnswerLine(std::string_view received) {
  const std::string_view answer = FromAddress(received);
  const size_t cr = answer.find('\r');
  // The carriage return is kept in the line, because cr + 1 is used.
  return cr == std::string_view::npos ? answer : answer.substr(0, cr + 1);
}

std::string_view AnswerValue(std::string_view answer) {
  answer = FromAddress(answer);
  // An answer that holds only its address has no value part.
  if (answer.size() < 2) {
    return {};
  }
  size_t from = 1;
  if (IsSpace(answer[1])) {
    from = 2;
  }
  // For example, "0 1.5\r" skips the space and gives "1.5".
  return UpToCR(answer.substr(from < answer.size() ? from : answer.size()));
}

bool IsSdiAddress(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

SensorIdentification ParseIdentification(std::string_view answer) {
  SensorIdentification id;
  answer = FromAddress(answer);
  if (!answer.empty() && IsSdiAddress(answer[0])) {
    id.address = answer[0];
  }
  // The identity skips the address and the two characters that follow it. It is cut at the
  // carriage return first and then capped at 36 characters.
  if (answer.size() > 3) {
    std::string_view rest = UpToCR(answer.substr(3));
    id.identity = std::string(rest.substr(0, 36));
  }
  // Indices 17 to 19 follow the 1 + 2 + 8 + 6 characters before the version. "123" there gives
  // 123, while a non-digit at index 17 leaves the version at 0.
  for (size_t i = 17; i < 20 && i < answer.size(); ++i) {
    const char c = answer[i];
    if (c < '0' || c > '9') {
      break;
    }
    id.version = id.version * 10 + static_cast<uint32_t>(c - '0');
  }
  return id;
}

bool ClearMinusOnes(std::string& answer) {
  bool changed = false;
  bool lineEndDone = false;
  // Starting at 1 leaves the address untouched. The bound makes sure the pair of characters
  // exists.
  for (size_t i = 1; i + 1 < answer.size(); ++i) {
    if (answer[i] != '-' || answer[i + 1] != '1') {
      continue;
    }
    // Only a value of its own: right after the address, or after white space.
    if (i != 1 && !IsSpace(answer[i - 1])) {
      continue;
    }
    const char after = i + 2 < answer.size() ? answer[i + 2] : '\0';
    // For example, "0 -1 2 -1\r" becomes "0 +0 2 +0\r". A "-1" at the very end, with nothing after
    // it, is left as it is.
    if (after == ' ' || (after == '\r' && !lineEndDone)) {
      if (after == '\r') {
        lineEndDone = true;
      }
      // The replacement has the same length, so the indices in the loop stay valid.
      answer[i] = '+';
      answer[i + 1] = '0';
      changed = true;
    }
  }
  return changed;
}

std::optional<std::string> ConvertNineValueCalibration(std::string_view text) {
  float f[9] = {};
  for (float& value : f) {
    // Each number must consume characters. Text with fewer than nine numbers yields nothing.
    const size_t used = ReadCNumber(text, value);
    if (used == 0) {
      return std::nullopt;
    }
    text.remove_prefix(used);
  }
  const float span = f[2] - f[1];
  // Equal second and third numbers would make the divisions below divide by zero.
  if (span == 0.0f) {
    return std::nullopt;
  }
  // For example, f2 = 0.5 and f3 = 2.5 give a span of 2, so a = -250 and b = 500.
  const float a = -1000.0f * f[1] / span;
  const float b = 1000.0f / span;
  const float c = 0.0f;
  const float d = (f[4] + f[5]) * 0.5f;
  // Every number written must be one a sensor can read back: "inf" or "nan" is none.
  if (!std::isfinite(f[0]) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(d) ||
      !std::isfinite(f[8])) {
    return std::nullopt;
  }
  return FormatFixed(f[0], 3) + " " + FormatScientific(a, 6) + " " + FormatScientific(b, 6) + " " +
         FormatScientific(c, 6) + " " + FormatFixed(d, 1) + " " + FormatFixed(f[8], 1);
}

}  // namespace vesk
