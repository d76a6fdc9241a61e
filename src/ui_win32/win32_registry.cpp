/*
 * Reads and writes named values under one registry key of the current user, converting names and
 * texts between UTF-8 and the registry's UTF-16. ReadRaw fetches a value's type and bytes, which
 * ReadInt and ReadText then interpret, while both writes go through WriteRaw. Each call opens and
 * closes its own key handle, so nothing is held between calls.
 */
#include "ui_win32/win32_registry.h"

#include <windows.h>

#include <vector>

#include "text/win32_wide.h"

namespace vesk {

namespace {

// One value's type and bytes; nothing when the key or the value is missing.
struct RawValue {
  DWORD type = REG_NONE;
  std::vector<BYTE> bytes;
};

// Asks twice: first with no buffer, to learn the type and byte size, then with a buffer of that
// size; any status other than success on either call gives nothing.
std::optional<RawValue> ReadRaw(const std::string& key, const std::string& name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, WideFromUtf8(key).c_str(), 0, KEY_READ, &handle) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring wideName = WideFromUtf8(name);
  RawValue value;
  DWORD size = 0;
  LONG status = RegQueryValueExW(handle, wideName.c_str(), nullptr, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.bytes.resize(size);
    status =
        RegQueryValueExW(handle, wideName.c_str(), nullptr, &value.type, value.bytes.data(), &size);
    // Trims to the byte count the second call reports.
    value.bytes.resize(size);
  }
  // Closed before the status is checked, so the handle is released on every path past the open.
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

// Reads the bytes as UTF-16 units, dropping an odd trailing byte (7 bytes give 3 units), then
// strips every trailing NUL, since stored strings usually carry their terminator.
std::string TextOf(const RawValue& value) {
  std::wstring wide(reinterpret_cast<const wchar_t*>(value.bytes.data()),
                    value.bytes.size() / sizeof(wchar_t));
  while (!wide.empty() && wide.back() == L'\0') {
    wide.pop_back();
  }
  return Utf8FromWide(wide);
}

void WriteRaw(const std::string& key, const std::string& name, DWORD type, const void* data,
              DWORD size) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(key).c_str(), 0, nullptr, 0, KEY_WRITE,
                      nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(handle, WideFromUtf8(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
}

}  // namespace

std::optional<int> RegistryStore::ReadInt(const std::string& name) const {
  const std::optional<RawValue> value = ReadRaw(key_, name);
  if (!value) {
    return std::nullopt;
  }
  if (value->type == REG_DWORD && value->bytes.size() == sizeof(DWORD)) {
    DWORD number = 0;
    memcpy(&number, value->bytes.data(), sizeof number);
    // The cast gives 0xFFFFFFFF back as -1, matching what WriteInt stores for -1.
    return static_cast<int>(number);
  }
  if (value->type == REG_SZ) {
    // A value someone typed in as text.
    try {
      // stoi skips leading blanks and stops at the first non-digit, so "42px" reads as 42; text
      // with no number or out of int range throws and gives nothing.
      return std::stoi(TextOf(*value));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::string> RegistryStore::ReadText(const std::string& name) const {
  const std::optional<RawValue> value = ReadRaw(key_, name);
  // REG_EXPAND_SZ text is returned as stored, without expanding variables.
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) {
    return std::nullopt;
  }
  return TextOf(*value);
}

void RegistryStore::WriteInt(const std::string& name, int value) {
  const DWORD number = static_cast<DWORD>(value);
  WriteRaw(key_, name, REG_DWORD, &number, sizeof number);
}

void RegistryStore::WriteText(const std::string& name, const std::string& value) {
  const std::wstring wide = WideFromUtf8(value);
  // The size counts the terminating NUL: "ab" is 3 units, 6 bytes.
  WriteRaw(key_, name, REG_SZ, wide.c_str(),
           static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
}

}  // namespace vesk
