// Vesk_protocol: the device link the update procedures talk through while the device's own
// firmware (not its boot loader) runs. It owns the command line (QUORL_Protocol, which is also
// the serial port) and the SDI-12 access through a reader (VeskSDI12) on the same port, and keeps
// what it learned about the connected device and the settings saved before an update.
//
// Calling order: construct once; for each update DPConnect, then any other operation, then
// DPDisconnect. The caller clears device, instrument, descriptor and settingsValid before each
// update run (ClearForNewRun). Every log line is written with the source tag "Vesk_protocol".
//
// Result codes (other negatives pass through from the serial layer, serial/vesk_serial.h, and the
// command line, device/protocol_codes.h):
//     1    success (DPLogin may return another positive exchange result)
//     0    nothing done: an empty mask, no records, a restore whose send did nothing
//    -1    DPCheckFirmware: the device reports corrupt firmware code
//   -10    a missing argument: port name, out descriptor, battery location, file path, record list
//   -11    a record kind other than 1 (eqn) and 2 (user)
//   -12    the device refused the serial number
//   -13    the operation is not available for this device kind (erase, clock, settings)
//   -20    DPConnect: nothing could be connected
//   -21, -32, -33   the exchange broke down: nothing answers, echoed commands, a relay repeats
//   -25    DPLogin: the access code was not accepted after three attempts
//   -30    an answer not in the expected form; a settings file of another device kind; a bit
//          without an upload left in SetInstInfo's mask
//   -35    some settings failed to be read or sent (the rest were)
//   -36    DPSaveInfo: the logger reports itself uninitialised (empty name); nothing is saved
//   -60    out of memory
//   -65    DPEraseData: the device reports a broken data memory ("DataFlash FAIL")
//   -80, -81   DPConnect: a boot loader answered instead of the command line
//   -102, -105, -106   settings file: not found, access denied, bad handle
//   -107   settings file refused before anything was sent: keys missing or cut short, values the
//          device cannot take (fileProblems says which)
//   -120   DPConnect: the device or its firmware version is not supported by this program
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bsl/device_type_table.h"
#include "device/channel/quorl_protocol.h"
#include "device/channel/wall_clock.h"
#include "device/record/device_info.h"
#include "device/record/instrument_settings.h"
#include "log/vesk_log.h"
#include "serial/message_pump.h"
#include "serial/serial_backend.h"

namespace vesk {

class VeskSDI12;

namespace link_code {
inline constexpr int kCorruptFirmware = -1;
inline constexpr int kLoginRefused = -25;
inline constexpr int kFileNotFound = -102;
inline constexpr int kFileAccessDenied = -105;
inline constexpr int kFileBadHandle = -106;
inline constexpr int kFileRefused = -107;
inline constexpr int kUnsupportedDevice = -120;
}  // namespace link_code

// The access code of the instruments' service level.
inline constexpr const char* kAccessCode = "*7319";

class Vesk_protocol {
 public:
  // `backend`, `pump` and `clock` must outlive the object; `log` may be null.
  explicit Vesk_protocol(SerialBackend& backend, VeskLog* log = nullptr,
                         MessagePump& pump = DefaultPump(),
                         const WallClock& clock = SystemWallClock());
  ~Vesk_protocol();
  Vesk_protocol(const Vesk_protocol&) = delete;
  Vesk_protocol& operator=(const Vesk_protocol&) = delete;

  std::unique_ptr<QUORL_Protocol> protocol;  // the command line; also the serial port
  std::unique_ptr<VeskSDI12> sdi;            // SDI-12 through a reader, on `protocol`'s port
  DeviceInfo device;                         // identity from DPConnect; a logger's settings
  InstrumentSettings instrument;             // an instrument's settings
  int8_t deviceType = 0;                     // row of the device-type table
  DeviceDescriptor descriptor;               // what DPConnect found
  uint8_t settingsValid = 0;                 // 1 while the settings to restore are in memory
  RecordList userRecords;
  RecordList eqnRecords;
  VeskLog* log;
  uint32_t savedMask = 0;  // settings found by the last save or file read
  // Why the last file read refused the file (-107), one "key: reason" each.
  std::vector<std::string> fileProblems;
  // How the last DPSaveInfo's collecting went: 1 everything, -35 some settings failed.
  int collectResult = 0;
  // The logger settings (setting:: bits) the last DPSaveInfo asked for, the device has, and
  // could not be read.
  uint32_t unreadMask = 0;
  // What the last SetInstInfo sent and confirmed, and what it tried but could not (inst:: bits).
  uint32_t instrumentSent = 0;
  uint32_t instrumentFailed = 0;

  // Forgets the device and the saved settings, before a new update run.
  void ClearForNewRun();

  // --- The link ------------------------------------------------------------------------------

  // Opens `portName` at 9600 baud, identifies the device and fills `*out` (and descriptor,
  // deviceType and device's identity fields). 1 for a supported device; -80/-81 for a boot
  // loader; -20; -120; -10; other negative codes of the port and the command line.
  int DPConnect(std::string_view portName, int8_t baudIndex, uint32_t serialRetries,
                DeviceDescriptor* out);
  // Logs into an instrument's service level with the access code. 1 (or another positive
  // result) when logged in; -25 when not.
  int DPLogin();
  // Sends "logout" first when the device kind needs it and `sendLogout` is set; closes the port.
  int DPDisconnect(bool sendLogout);
  // Asks the power-on test ("post -init" with `withInit`). 1 good; -1 corrupt; -30; or the
  // exchange's error.
  int DPCheckFirmware(bool withInit);
  // Erases stored data. 1; -65; -30; -13 for a kind without erase; or the exchange's error.
  int DPEraseData();
  // The battery in percent. 1; -30 when the answer holds no number (`*percent` unchanged); -10
  // without `percent`; the exchange's error (`*percent` = -1).
  int DPCheckBattery(int32_t* percent);
  // Sets the device clock from the computer's. -13 when the kind has no clock to set.
  int DPSetTime();

  // --- Saving and restoring settings ---------------------------------------------------------

  // Collects the device's settings and writes them to the settings file at `path` (written to a
  // temporary file in the same folder and renamed over the old one). 1 when collected (possibly
  // in part) and written; -36 for an uninitialised logger; -13 for a kind without settings;
  // otherwise the first error. With `leaveDeviceUnchanged` nothing is written to the device (a
  // Brinel 4's sensor type is not set to 0 first): a backup, not the start of an update.
  int DPSaveInfo(const std::string& path, bool leaveDeviceUnchanged = false);
  // DPSaveInfo in two steps, for a caller that names the file after the device it collected:
  // the collecting (1, or DPSaveInfo's error; nothing written), then the file (1 or its error).
  int DPCollectInfo(bool leaveDeviceUnchanged = false);
  int DPWriteInfo(const std::string& path);
  // Sends the saved settings back, from memory when DPSaveInfo succeeded in this run, else read
  // from the file at `path`. `newSerialNumber` (may be null) gives the device a serial number.
  // The family's send result (0 or positive on success), -13, or the file's read error.
  int DPRestoreInfo(const std::string& path, const char* newSerialNumber);

  // --- The instrument settings engine --------------------------------------------------------

  // Downloads the settings `mask` selects into `instrument`. 1 all read; -35 some failed; -21 or
  // -32 when the device stopped answering or echoed; 0 for an empty mask.
  int GetInstInfo(uint32_t mask);
  // Uploads the settings `mask` selects from `instrument`. 1 all sent; -35 some failed; -30 when
  // a bit without an upload was left; -21, -32, -33 on a breakdown; 0 for an empty mask.
  int SetInstInfo(uint32_t mask);
  // "<command>\r" and its value (at most `maxChars` characters into `dest`, which holds
  // maxChars + 1). 1; -30; or the exchange's error.
  int GetValueString(const char* command, uint32_t timeoutMs, char* dest, size_t maxChars);
  // "<command>\r" and its decimal value. 1; -30; or the exchange's error.
  int GetValueLong(const char* command, uint32_t timeoutMs, int32_t* out);
  // Sends `command` (with its line end) until an answer holds "OK", three times at most. 1, or
  // the last exchange's result.
  int CommandUntilOK(const char* command);

  // The device's records of `kind` (record_kind::) into `list`. 1 (possibly fewer than the
  // device announced); 0 when it has none; -11 for another kind; -60 out of memory.
  int GetRecords_Serial(RecordList& list, int kind);
  // The same from a settings file's text (keys user00.., eqn00..).
  int GetRecords_File(RecordList& list, int kind, std::string_view fileText);
  // Sends `list` to the device, sorted by name. 1; 0 for an empty list; -11 for another kind.
  int SetRecords_Serial(RecordList& list, int kind);
  // Sorts `list` by name (ExtractNames first). 1; -11 for another kind.
  int AlphabetizeRecords(RecordList& list, int kind);
  // Fills each record's name from its text. 1; -10 for an empty list; -11 for another kind.
  int ExtractNames(RecordList& list, int kind);

  // --- Building blocks of the operations above ----------------------------------------------

  // One exchange with the prompt '>' and an answer of at most capacity - 1 characters, which
  // lands in `answer` (empty on failure). DeviceCommand's result.
  int Exchange(const char* command, uint32_t timeoutMs, size_t capacity, std::string& answer,
               uint32_t* elapsedMs = nullptr);
  // A log line with the link's source tag.
  void LogAt(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  MessagePump& pump() const { return *pump_; }
  const WallClock& clock() const { return *clock_; }

  // Tests shorten the one-second pause between the attempts of CommandUntilOK.
  void SetRetryPauseForTesting(uint32_t ms) { retryPauseMs_ = ms; }

 private:
  void AwaitSecondLoginPrompt(const std::string& answer);

  MessagePump* pump_;
  const WallClock* clock_;
  uint32_t retryPauseMs_ = 1000;
};

// The source tag of the link's log lines.
inline constexpr const char* kLinkLogSource = "Vesk_protocol";

// Pure helpers of the engine, for the readers and for tests.

// True when `a` sorts before `b` in the record lists: at most 32 characters, letter case ignored;
// a name that ends first sorts before (equal names too).
bool CompareNames(std::string_view a, std::string_view b);
// Standard Base64 (characters outside the alphabet count as zero), 4 characters to 3 bytes.
std::string DecodeBase64(std::string_view text);
// A record's name from its text, for record_kind:: `kind`.
std::string RecordNameOf(std::string_view text, int kind);

}  // namespace vesk
