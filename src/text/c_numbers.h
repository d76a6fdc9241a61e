// Numbers as devices and settings files hold them: digits with a decimal point, whatever the
// process's locale. printf, strtod and sscanf follow the locale, and the desktop program runs
// under the user's (a German desktop would write "+46,70000" and read "46.7" as 46); these never
// do.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vesk {

namespace c_numbers_detail {

inline std::string Format(double value, std::chars_format form, int decimals, bool sign) {
  char text[400];
  char* at = text;
  if (sign && !std::signbit(value)) {
    *at++ = '+';
  }
  const std::to_chars_result r = std::to_chars(at, text + sizeof text, value, form, decimals);
  return r.ec == std::errc() ? std::string(text, r.ptr) : std::string();
}

template <typename Number>
size_t Read(std::string_view text, Number& value) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) {
    ++at;
  }
  bool negative = false;
  size_t digits = at;
  if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
    negative = text[digits] == '-';
    ++digits;
  }
  // A second sign is no number ("+-1"), as for strtod.
  if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
    return 0;
  }
  Number read{};
  const std::from_chars_result r =
      std::from_chars(text.data() + digits, text.data() + text.size(), read);
  if (r.ec == std::errc::invalid_argument) {
    return 0;
  }
  if (r.ec == std::errc::result_out_of_range) {
    // What strtod gives: zero for a number too small to hold, else an infinity.
    const std::string_view number(text.data() + digits,
                                  static_cast<size_t>(r.ptr - text.data()) - digits);
    const bool tiny = number.find("e-") != std::string_view::npos ||
                      number.find("E-") != std::string_view::npos || number.starts_with("0.") ||
                      number.starts_with(".");
    read = tiny ? Number(0) : std::numeric_limits<Number>::infinity();
  }
  value = negative ? -read : read;
  return static_cast<size_t>(r.ptr - text.data());
}

}  // namespace c_numbers_detail

// printf's "%.<decimals>f" ("%+.<decimals>f" with `sign`), always with a decimal point.
inline std::string FormatFixed(double value, int decimals, bool sign = false) {
  return c_numbers_detail::Format(value, std::chars_format::fixed, decimals, sign);
}

// printf's "%.<decimals>e", always with a decimal point.
inline std::string FormatScientific(double value, int decimals) {
  return c_numbers_detail::Format(value, std::chars_format::scientific, decimals, false);
}

// Reads a number at the start of `text` as strtod (strtof) does in the C locale: white space,
// a sign, digits with a decimal point, an exponent, "inf" or "nan". The characters used, 0 when
// no number stands there (then `value` is left as it is).
inline size_t ReadCNumber(std::string_view text, double& value) {
  return c_numbers_detail::Read(text, value);
}
inline size_t ReadCNumber(std::string_view text, float& value) {
  return c_numbers_detail::Read(text, value);
}

}  // namespace vesk
