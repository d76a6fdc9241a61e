// The settings file: a device's settings saved before a firmware update, so that a run that was
// interrupted can still restore them afterwards.
//
// Plain 8-bit text, every line ending in CR LF: the header line
// "***** Auto-Generated Settings File -- DO NOT EDIT *****", an empty line, then key="value"
// lines in a fixed order for the device's family (logger, digital sensor, instrument). Values are
// written as they are; nothing is escaped.
//
// A save never puts the previous file at risk: the new text goes to a temporary file in the same
// folder, is flushed to disk and renamed over the old one.
//
// Result codes: 1 read or written; -10 a null or empty path; -13 a device kind without settings;
// -30 the file's type line belongs to another kind; -60 out of memory; -102, -105, -106 (read)
// not found, access denied, bad handle; otherwise the system's error number, negated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bsl/fixed_text.h"

namespace vesk {

class Vesk_protocol;
struct DeviceInfo;
struct InstrumentSettings;
struct RecordList;

inline constexpr std::string_view kSettingsFileHeader =
    "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\n";

// The families of device kinds (rows of the device-type table) with settings.
enum class SettingsFamily { kNone, kLogger, kDigitalSensor, kInstrument };
SettingsFamily SettingsFamilyOf(int deviceType);

// Writes the settings of `link` for its deviceType to `path`. `beforeRename` (tests) runs once
// the new text is safely on disk; false stops there, as a crash at that point would.
int WriteInfoFile(Vesk_protocol& link, const std::string& path,
                  const std::function<bool()>& beforeRename = {});
// Reads `path` into `link` for its deviceType; savedMask becomes the bits found.
int ReadInfoFile(Vesk_protocol& link, const std::string& path);

// The whole text of a settings file (header included) for each family.
std::string WriteLoggerInfo(const DeviceInfo& device);
std::string WriteSensorInfo(const Vesk_protocol& link);
std::string WriteInstrumentInfo(const Vesk_protocol& link);

// The family readers, over a file's whole text. 1, or -30 when the type line does not match.
int ReadLoggerInfo(Vesk_protocol& link, std::string_view text);
int ReadSensorInfo(Vesk_protocol& link, std::string_view text);
int ReadInstrumentInfo(Vesk_protocol& link, std::string_view text);

// The digital-sensor family's collect (SDIGetAll) and send (SDISetAll) through the reader.
int CollectSensorSettings(Vesk_protocol& link);
int SendSensorSettings(Vesk_protocol& link);
// The sensor's serial number as its settings were collected ("" before).
std::string SensorSerialNumber(const Vesk_protocol& link);

// A key's value as the file holds it, and whether its line is whole: the closing double quote is
// there (a file cut short inside the value has none). nullopt when no line starts with `key="`;
// with `midLine` the key counts anywhere on a line (for keys that cannot stand inside another
// key or value, such as `Port number="1" value`).
struct RawValue {
  std::string_view value;
  bool whole = false;
};
std::optional<RawValue> FindRawValue(std::string_view text, std::string_view key,
                                     bool midLine = false);

// Why a digital sensor's settings file must not be restored, one "key: reason" each: a key the
// sensor's settings need is missing or cut short, a value is longer than the sensor's field, or
// holds a character an SDI-12 command cannot carry ('!' ends the command, so a value holding one
// would send a second command), or the address is not 0-9, A-Z or a-z. Empty when the file can
// be restored.
std::vector<std::string> SensorInfoProblems(std::string_view text);
// The same checks for a serial number given in place of the file's.
std::optional<std::string> SensorSerialNumberProblem(std::string_view sn);

// Key lookup. A key counts only where a line starts with `key="`; its value runs to the last
// double quote of that line (so a value holding a double quote reads back whole).
//
// FindTextValue empties `dest`, copies at most capacity - 1 characters of the value and ends them
// with a NUL; true when the value is not empty. `dest` holds at least `capacity` bytes.
bool FindTextValue(std::string_view text, std::string_view key, char* dest, size_t capacity);
template <size_t N>
bool FindTextValue(std::string_view text, std::string_view key, FixedText<N>& dest,
                   size_t capacity = N) {
  return FindTextValue(text, key, dest.data(), capacity < N ? capacity : N);
}
// The value's leading decimal number (optional sign; no digits give 0). True when the key was
// found.
bool FindLongValue(std::string_view text, std::string_view key, int32_t* out);
// The value's leading floating-point number. True when the key was found.
bool FindDoubleValue(std::string_view text, std::string_view key, double* out);

// Appends the line `key="VALUE"` and CR LF, VALUE formatted as printf does, never cut.
void AppendKeyLine(std::string& out, const char* key, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// True when the file's type line names `type` exactly.
bool FileTypeIs(std::string_view text, std::string_view type);

// Writes `text` to `path` without putting an existing file at risk: a temporary file in the same
// folder, flushed to disk, then renamed over `path`. 1, or the system's error number, negated.
int ReplaceFileAtomically(const std::string& path, std::string_view text,
                          const std::function<bool()>& beforeRename = {});

}  // namespace vesk
