// Finding a key's value in a settings file's text.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "device/settings_file/settings_file.h"
#include "text/c_numbers.h"

namespace vesk {
namespace {

bool LineEnd(char c) {
  return c == '\r' || c == '\n';
}

std::optional<std::string_view> ValueOf(std::string_view text, std::string_view key) {
  const std::optional<RawValue> raw = FindRawValue(text, key);
  if (!raw) {
    return std::nullopt;
  }
  return raw->value;
}

}  // namespace

// The text after `key="` at the start of a line (or anywhere with `midLine`), up to the last double
// quote on that line (to the line's end when it has none, and then the line is not whole). Only a
// line start counts, so a key is never found inside another key's name or inside a value ("sn" in
// name="snowfield").
std::optional<RawValue> FindRawValue(std::string_view text, std::string_view key, bool midLine) {
  if (key.empty()) {
    return std::nullopt;
  }
  std::string needle(key);
  needle += "=\"";
  size_t at = 0;
  while ((at = text.find(needle, at)) != std::string_view::npos) {
    if (midLine || at == 0 || LineEnd(text[at - 1])) {
      const size_t start = at + needle.size();
      size_t end = start;
      while (end < text.size() && !LineEnd(text[end]) && text[end] != '\0') {
        ++end;
      }
      std::string_view line = text.substr(start, end - start);
      const size_t quote = line.rfind('"');
      if (quote == std::string_view::npos) {
        return RawValue{line, false};
      }
      return RawValue{line.substr(0, quote), true};
    }
    at += 1;
  }
  return std::nullopt;
}

bool FindTextValue(std::string_view text, std::string_view key, char* dest, size_t capacity) {
  if (dest == nullptr || capacity == 0) {
    return false;
  }
  dest[0] = '\0';
  const std::optional<std::string_view> value = ValueOf(text, key);
  if (!value) {
    return false;
  }
  const size_t n = value->size() < capacity - 1 ? value->size() : capacity - 1;
  std::memcpy(dest, value->data(), n);
  dest[n] = '\0';
  return n > 0;
}

bool FindLongValue(std::string_view text, std::string_view key, int32_t* out) {
  const std::optional<std::string_view> value = ValueOf(text, key);
  if (!value) {
    return false;
  }
  const std::string copy(*value);
  errno = 0;
  long long number = std::strtoll(copy.c_str(), nullptr, 10);
  // A number past 32 bits is kept at the nearest end rather than wrapped into nonsense.
  if (number > std::numeric_limits<int32_t>::max()) {
    number = std::numeric_limits<int32_t>::max();
  } else if (number < std::numeric_limits<int32_t>::min()) {
    number = std::numeric_limits<int32_t>::min();
  }
  if (out != nullptr) {
    *out = static_cast<int32_t>(number);
  }
  return true;
}

bool FindDoubleValue(std::string_view text, std::string_view key, double* out) {
  const std::optional<std::string_view> value = ValueOf(text, key);
  if (!value) {
    return false;
  }
  if (out != nullptr) {
    *out = 0;
    ReadCNumber(*value, *out);
  }
  return true;
}

bool FileTypeIs(std::string_view text, std::string_view type) {
  char value[64];
  return FindTextValue(text, "type", value, sizeof value) && type == value;
}

void AppendKeyLine(std::string& out, const char* key, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string value(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) {
    std::vsnprintf(value.data(), value.size() + 1, format, again);
  }
  va_end(again);
  out.append(key).append("=\"").append(value).append("\"\r\n");
}

}  // namespace vesk
