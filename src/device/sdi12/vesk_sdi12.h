// VeskSDI12: one SDI-12 digital sensor reached through the Pelmirat reader or a QUORL
// communication device.
//
// The reader is cabled to the port; while it is in its SDI-12 pass-through mode every command the
// host writes goes out on the sensor bus and the sensor's answer comes back ending in a carriage
// return. Commands use the wildcard address '?' (the address change alone addresses '0'):
//   "?I!"                identification: address, "13", vendor (8), model (6), version (3), ...
//   "?!"                 address query (the bus probe after a silent command)
//   "0A<a>!"             address change
//   "?X4!" / "?X5<t>!"   first calibration read / write
//   "?Xa!" / "?Xb<t>!"   second calibration read / write
//   "?X#!" / "?X#<t>!"   serial number read / write
//   "?X8!" / "?X9 <c>!"  sensor type read / write
//   "?B!"                start the sensor's boot loader ("No BSL" when it has none)
//   "?post!"             firmware check ("Code Good" or "Code Corrupt")
// Before a command the host writes the attention character '|' (124) to the reader.
//
// Nothing here opens, closes or configures the port: the caller opens it and puts the reader into
// pass-through first. One thread uses the object; pauses of 170 ms and more pump the port's
// MessagePump.
//
// Result codes (every operation returns an int; 0 means nothing was done):
//    1 (or a byte count for SDISendCommand, or the version for SDIGetSensorVersion)  success
//    0    nothing to do: no serial number, no calibration text, a sensor without calibration
//         (the OMB-3); ConvertOldCalibration on a sensor of version 340 or later, or on a text
//         that is not nine numbers of which the second and third differ (left unchanged)
//   -1    SDIGetSensorType found no type; SDICheckBinary got an answer it does not know
//   -11   SDISetSensorType was given 0, 255, or a code above 255 that is not a family code; a
//         serial number or calibration to write holds '!' (nothing is sent)
//   -21   a command got no answer and neither did the "?!" probe after it
//   -22   a command got no answer on any try although the probe was answered; a write never
//         saw "OK"
//   -30   the sensor did not confirm a new address or type; a family code that does not match
//         the sensor's own type (nothing is sent)
//   -34   a write was answered "ERROR"
//   -66   "?post!" reported "Code Corrupt"
//   -82   "?B!" was answered "No BSL"
//   other negatives: the serial layer's codes (serial/vesk_serial.h), passed through
//
// Every log line goes to the log at level 30 with the source "VeskSDI12".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bsl/fixed_text.h"
#include "log/vesk_log.h"
#include "serial/vesk_serial.h"

namespace vesk {

namespace sdi {

inline constexpr int kOk = 1;
inline constexpr int kNothingDone = 0;
inline constexpr int kUnknown = -1;
inline constexpr int kOutOfRange = -11;
inline constexpr int kNoAnswer = -21;
inline constexpr int kAttemptSilent = -22;
inline constexpr int kNotConfirmed = -30;
inline constexpr int kRefused = -34;
inline constexpr int kFirmwareCorrupt = -66;
inline constexpr int kNoBootLoader = -82;

// Type codes above the characters: a family of sensors that one firmware serves.
inline constexpr uint32_t kPliFamily = 260;  // 's', 'r', 'o', 'n'
inline constexpr uint32_t kTlqFamily = 261;  // 'y', 'l'
inline constexpr uint32_t kYpwFamily = 262;  // 't', 'j', 'i', 'e'
inline constexpr uint32_t kHuxFamily = 263;  // 'p', 'f' (has no display name)

// The attention character written to the reader before a command.
inline constexpr char kAttention = '|';
inline constexpr uint32_t kDefaultTimeoutMs = 2000;
inline constexpr uint32_t kDefaultTries = 5;
inline constexpr size_t kAnswerSize = 256;

inline constexpr const char* kLogSource = "VeskSDI12";

}  // namespace sdi

class VeskSDI12 {
 public:
  // `port` is the link's QUORL_Protocol (used only as its serial port); neither it nor `log` is
  // owned, and `log` may be null (nothing is logged).
  VeskSDI12(VeskLog* log, VeskSerial* port);
  ~VeskSDI12();
  VeskSDI12(const VeskSDI12&) = delete;
  VeskSDI12& operator=(const VeskSDI12&) = delete;

  // --- What SDIGetAll records (and SDISetAll sends; the settings file fills them in too) -----

  char address = '0';             // from the identification answer's first character
  FixedText<37> identity{};       // identification from the vendor field on, cut at the CR
  FixedText<256> calibration{};   // "?X4!" / "?X5%s!"
  FixedText<256> calibration2{};  // "?Xa!" / "?Xb%s!"
  FixedText<32> sn{};             // "?X#!" / "?X#%s!"
  char typeChar = 0;              // from "?X8!" (or the identification); 0 = none yet
  uint32_t sensorVersion = 0;     // the identification's three version digits: 326 for "326"
  // What the last SDISetAll wrote and the sensor confirmed, and what it tried but could not, by
  // their settings-file keys ("sn", "address", "calibration", "calibration2").
  std::vector<std::string> written;
  std::vector<std::string> notWritten;

  VeskLog* log;
  VeskSerial* port;
  uint32_t timeout = sdi::kDefaultTimeoutMs;  // wait for an answer's carriage return
  uint32_t tries = sdi::kDefaultTries;        // attempts per command

  // --- Operations -----------------------------------------------------------------------------

  // One exchange: attention character, 175 ms pause, purge, command; a silent try probes the bus
  // with "?!" and, when the probe is answered, sends again with the attention switched over.
  // Returns the answer's length (from the sensor's address to its carriage return, whatever line
  // ends stood around it) or a failure code. When `answer` is given, `*answerLength` is its
  // size on entry and the characters copied on return (at most size - 1, NUL-terminated); a
  // failure leaves it empty. `elapsedMs` (optional) receives the time the exchange took.
  int SDISendCommand(std::string_view command, char* answer, size_t* answerLength,
                     uint32_t* elapsedMs);

  // "?I!": fills address, identity and sensorVersion. Returns sensorVersion (0 or more).
  int SDIGetSensorVersion();
  // "0A<a>!": 1 when the sensor answers with the new address, -30 when not.
  int SDISetSensorAddress(char newAddress);
  // "?X8!" into typeChar; when that fails, the identification's model tells a 7KA, QV-NB or
  // QV-NK. 1, or -1 when no type is known.
  int SDIGetSensorType();
  // "?X9 <c>!" with the code's character, or for a family code the sensor's own typeChar when it
  // is a member. 1, -11, -30, or a failure code.
  int SDISetSensorType(uint32_t typeCode);
  // "?X#!" into sn. 1, 0 when the sensor has no serial number, or a failure code.
  int SDIGetSensorSN();
  // "?X#<sn>!" up to `tries` times until "OK". 1, 0 when sn is empty, or a failure code.
  int SDISetSensorSN();
  // "?X4!" into calibration (cleaned of "-1" values on a 7KA, 7KB and 14KB), and for the types
  // with a second calibration "?Xa!" into calibration2 (with the version defaults of the 7KA,
  // 7KB and WH8). 1, 0 for the OMB-3 (no calibration), or a failure code.
  int SDIGetSensorCalibration();
  // "?X5<text>!" (text: `text`, or calibration when none is given), then "?Xb<calibration2>!" for
  // the types that take it back. 1, 0 when there is nothing to send, or a failure code.
  int SDISetSensorCalibration(std::optional<std::string_view> text = std::nullopt);
  // Rewrites an old nine-number calibration (sensor version below 340) as six numbers. 1, or 0.
  int ConvertOldCalibration();
  // Clears the recorded fields, then reads identification, type, serial number and
  // calibrations. 1, or the failure of the identification or the first calibration.
  int SDIGetAll();
  // Serial number, address and calibration back into the sensor. 1, or the calibration's
  // failure, else the address's.
  int SDISetAll();
  // "?B!" then the bytes ']' and 'P' to hand the line to the sensor's boot loader. 1, or -82.
  int SDIInvokeVeskBSL();
  // "?post!": 1 for "Code Good", -66 for "Code Corrupt", -1 for anything else, or a failure.
  int SDICheckBinary();

 private:
  // Sends `command` up to `tries` times until the answer holds "OK" (the write loop of the
  // serial number and calibration writes), starting from `result`.
  int WriteLoop(const std::string& command, int result, const char* successFormat,
                std::string_view shown, const char* failureFormat);
  // Waits up to `timeoutMs` for an answer's carriage return and keeps the answer in answer_,
  // from the sensor's address to its carriage return (AnswerLine): the line feed of an earlier
  // answer that arrives ahead of it is no part of it, and neither is this answer's own. `got`
  // is the answer's length, 0 when none came. A serial failure is returned (negative) with the
  // name of the step that failed; else 0.
  int TakeAnswer(uint32_t timeoutMs, size_t& got, const char*& failedStep);
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Pause(uint32_t ms);

  // Notes a setting SDISetAll tried under `key`.
  void NoteWrite(const char* key, bool confirmed);

  char answer_[sdi::kAnswerSize] = {};  // raw answer of the last command
  bool lastWriteConfirmed_ = false;     // the last WriteLoop saw "OK"
};

// The display name of a sensor type code (a type character's code, or a family code): "OMB-3
// Rain Gauge", "TLQ-4 or TLQ-9", ... or "Unknown Sensor (type <code>)". At most 32 characters.
std::string SensorTypeName(uint32_t typeCode);

}  // namespace vesk
