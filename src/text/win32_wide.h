// UTF-8 to and from the UTF-16 the wide Win32 calls take (Windows builds only).
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <string>
#include <string_view>

namespace vesk {

inline std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  // The first call, with no buffer, returns the number of UTF-16 units needed; the string is sized
  // exactly, with no NUL counted, and the second call fills it. A failed conversion returns 0 and
  // so gives an empty string.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

inline std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  // Same two-step sizing as WideFromUtf8, counted in bytes.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                      nullptr, nullptr);
  return text;
}

}  // namespace vesk

#endif
