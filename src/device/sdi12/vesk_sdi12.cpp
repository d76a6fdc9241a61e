/*
 * Drives one sensor over a serial port: SDISendCommand does each exchange, with TakeAnswer
 * collecting the answer line into the shared answer_ buffer and a "?!" bus probe after a silent
 * try. The getters parse answers into the public fields, and the setters send those fields back
 * through WriteLoop, which retries until the sensor answers "OK" and records the outcome in
 * lastWriteConfirmed_. SDIGetAll clears the fields and reads identification first, since type
 * detection and calibration defaults depend on sensorVersion, typeChar and identity. SDISetAll
 * writes serial number, address and calibration in that order and notes each key in written or
 * notWritten.
 */
#include "device/sdi12/vesk_sdi12.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "device/sdi12/sdi12_answers.h"
#include "serial/timing.h"

namespace vesk {

namespace {

// Pause after the attention character before the purge and the command; at 170 ms or more Pause
// pumps the port's message pump.
constexpr uint32_t kAttentionPauseMs = 175;
// The probe writes the attention character kProbeBreaks times, this long apart, before sending
// "?!".
constexpr uint32_t kProbeBreakPauseMs = 30;
constexpr int kProbeBreaks = 3;
constexpr uint32_t kProbeTimeoutMs = 500;
// Number of "?!" address queries SDIGetSensorCalibration sends before "?X4!"; it stops at the
// first answered one.
constexpr int kAttentionSequenceTries = 3;
// SDIInvokeVeskBSL waits this long with a single try, replacing `timeout` and `tries` for one
// "?B!" exchange.
constexpr uint32_t kInvokeTimeoutMs = 1000;
constexpr uint32_t kHandOverPauseMs = 100;
// Written, after a 100 ms pause, before kBootLoaderConnect once "?B!" did not answer "No BSL".
constexpr char kLineToSensor = ']';
constexpr char kBootLoaderConnect = 'P';

// The second calibration's defaults by firmware generation.
constexpr const char* kOlderSecondCalibration = "a 1 1.44832 1.91683 2.35961 2.991";
// Used for a 7KA or 7KB (typeChar 'z' or 'x') on versions 356 to 399.
constexpr const char* kNewerSevenKSecondCalibration = "a 1 1.39619 2.03054 2.54573 2.9907";
// Used for a WH8 (typeChar 'w') on versions 353 to 401.
constexpr const char* kNewerWh8SecondCalibration = "a 1 1.4724 2.03944 2.5652 2.9907";
// A sensor holding the older default answers with it after its address.
constexpr std::string_view kOlderSecondCalibrationValue = "1 1.44832 1.91683 2.35961 2.991";
// Answers to "?Xa!" shorter than this hold no calibration.
constexpr size_t kShortestSecondCalibration = 9;

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool Contains(const char* text, const char* part) {
  return std::strstr(text, part) != nullptr;
}

bool OneOf(char c, std::string_view set) {
  return c != '\0' && set.find(c) != std::string_view::npos;
}

// Sensors whose first calibration may hold "-1" values that newer firmware refuses.
bool CleansFirstCalibration(char type) {
  // 'z', 'x' and 'k' are the 7KA, 7KB and 14KB by SensorTypeName's codes.
  return OneOf(type, "zxk");
}
bool ReadsSecondCalibration(char type) {
  // OneOf rejects '\0', so a typeChar of 0 (type not found) reads no second calibration.
  return OneOf(type, "ylwzxk");
}
bool WritesSecondCalibration(char type) {
  // 'l' and 'k' differ from the reading set: a TLQ-4 or a 14KB has its "?Xa!" read but never
  // written back with "?Xb".
  return OneOf(type, "ywzxk");
}

// Family code -> its member characters and its name in the refusal message.
struct Family {
  // Compared with the whole uint32_t code passed to SDISetSensorType, never with a truncated char.
  uint32_t code;
  std::string_view members;
  // A printf format taking one %c, passed as Log's format.
  const char* refusal;
};
// Each family appears once, so the matching loop in SDISetSensorType sets `send` at most once.
constexpr Family kFamilies[] = {
    {sdi::kPliFamily, "sron", "SDISetSensorType didn't get a valid PLI Sensor type (%c)"},
    {sdi::kTlqFamily, "yl", "SDISetSensorType didn't get a valid TLQ Sensor type (%c)"},
    {sdi::kHuxFamily, "pf", "SDISetSensorType didn't get a valid HU-x Sensor type (%c)"},
    {sdi::kYpwFamily, "tjie", "SDISetSensorType didn't get a valid YPW Sensor type (%c)"},
};

}  // namespace

// Neither pointer is owned; `port` must be non-null before any operation, because Pause and the DS
// calls dereference it.
VeskSDI12::VeskSDI12(VeskLog* logIn, VeskSerial* portIn) : log(logIn), port(portIn) {}

// Only clears the pointers; the log and port objects live on with their owner.
VeskSDI12::~VeskSDI12() {
  log = nullptr;
  port = nullptr;
}

// With a null log every call returns here, so all logging is optional.
void VeskSDI12::Log(const char* format, ...) {
  if (log == nullptr) {
    return;
  }
  va_list args;
  va_start(args, format);
  LogWriteV(log, kLogDetail, sdi::kLogSource, format, args);
  va_end(args);
}

// Blocks for `ms` while pumping the port's message pump.
void VeskSDI12::Pause(uint32_t ms) {
  DelayMs(ms, *port->pump);
}

int VeskSDI12::SDISendCommand(std::string_view command, char* answer, size_t* answerLength,
                              uint32_t* elapsedMs) {
  // Start tick for *elapsedMs; unsigned subtraction keeps the difference right across a tick wrap.
  const uint32_t start = TickMs();
  const std::string text(command);
  int result = sdi::kOk;
  bool attention = true;
  bool answered = false;
  size_t received = 0;
  size_t written = 0;

  // Each try writes the command; a silent try is followed by a probe, and the loop only goes on
  // when the probe got an answer.
  for (uint32_t attempt = 0; attempt < tries; ++attempt) {
    // The first try always sends the attention character; after each answered probe the flag
    // flips, so tries alternate between with and without it.
    if (attention) {
      DSWrite(*port, &sdi::kAttention, 1, written);
      Pause(kAttentionPauseMs);
      // The purge drops whatever the attention character and the pause left in the input, so
      // TakeAnswer sees only the command's answer.
      DSPurge(*port, 1);
      answer_[0] = '\0';
    }
    int io = DSWrite(*port, text.data(), text.size(), written);
    if (io < 0) {
      Log("SDISendCommand got unexpected response (%d) from DCommWrite", io);
      result = io;
      break;
    }
    Log("SDISendCommand sent \"%s\"", text.c_str());
    size_t got = 0;
    const char* failedStep = "";
    io = TakeAnswer(timeout, got, failedStep);
    if (io < 0) {
      Log("SDISendCommand got unexpected response (%d) from %s", io, failedStep);
      result = io;
      break;
    }
    // Any non-empty answer line ends the loop with success; its content is not checked here.
    if (got > 0) {
      Log("SDISendCommand recieved \"%s\"", answer_);
      received = got;
      answered = true;
      result = sdi::kOk;
      break;
    }
    // A second silent try sets the silent code; with tries = 1 this never runs and the check after
    // the loop gives the same code.
    if (attempt == 1) {
      result = sdi::kAttemptSilent;
    }
    // Nobody answered: find out whether the sensor is on the bus at all before trying again.
    for (int i = 0; i < kProbeBreaks; ++i) {
      DSWrite(*port, &sdi::kAttention, 1, written);
      Pause(kProbeBreakPauseMs);
    }
    DSPurge(*port, 1);
    answer_[0] = '\0';
    size_t probeGot = 0;
    io = DSWrite(*port, "?!", 2, written);
    if (io >= 0) {
      const char* failedStep = "";
      io = TakeAnswer(kProbeTimeoutMs, probeGot, failedStep);
    }
    if (io < 0) {
      result = io;
      break;
    }
    // A silent probe means nothing on the bus answers, so retrying the command is pointless.
    if (probeGot == 0) {
      result = sdi::kNoAnswer;
      break;
    }
    // The probe's answer proved the bus alive; the next try toggles the attention character, as
    // tries alternate.
    attention = !attention;
  }
  // The probe's answer is the bus's, not the command's: a command that never answered has
  // failed, also when it had a single try.
  if (!answered && result > 0) {
    result = sdi::kAttemptSilent;
  }

  if (elapsedMs != nullptr) {
    *elapsedMs = TickMs() - start;
  }
  // On failure the caller's buffer is emptied only when it has room for the terminator.
  if (result < 0) {
    if (answer != nullptr && answerLength != nullptr && *answerLength > 0) {
      answer[0] = '\0';
    }
    if (answerLength != nullptr) {
      *answerLength = 0;
    }
    return result;
  }
  if (answer != nullptr && answerLength != nullptr && *answerLength > 0) {
    // Keeps one byte for the NUL: a 256-byte buffer and a 300-byte answer copy 255 and log 45
    // extra.
    const size_t copied = received < *answerLength - 1 ? received : *answerLength - 1;
    std::memcpy(answer, answer_, copied);
    answer[copied] = '\0';
    *answerLength = copied;
    if (copied < received) {
      Log("DeviceCommand got %d more bytes than expected (%s)", static_cast<int>(received - copied),
          text.c_str());
    }
  }
  // Returns the full answer length even when fewer bytes were copied, and even when no answer
  // buffer was given.
  return static_cast<int>(received);
}

// Fills answer_ directly, so a caller must take the answer out before the next exchange overwrites
// it.
int VeskSDI12::TakeAnswer(uint32_t timeoutMs, size_t& got, const char*& failedStep) {
  got = 0;
  answer_[0] = '\0';
  const uint32_t begin = TickMs();
  for (;;) {
    const uint32_t spent = TickMs() - begin;
    // Each wait gets only the time left of `timeoutMs`, so repeated waits never run past the
    // total; once time is spent, 0 is passed.
    const int waited = DSWait(*port, spent < timeoutMs ? timeoutMs - spent : 0, '\r');
    if (waited < 0) {
      failedStep = "DCommWait";
      return waited;
    }
    size_t read = 0;
    // Reads at most size - 1 bytes, so answer_[got] = '\0' below stays in bounds.
    const int io = DSRead(*port, answer_, sizeof answer_ - 1, read);
    if (io < 0) {
      failedStep = "DCommRead";
      return io;
    }
    const std::string_view line = AnswerLine(std::string_view(answer_, read));
    if (!line.empty()) {
      // memmove, not memcpy: the line is a view into answer_ and may overlap its start.
      std::memmove(answer_, line.data(), line.size());
      got = line.size();
      answer_[got] = '\0';
      return 0;
    }
    answer_[0] = '\0';
    // Only line ends of an earlier answer came; the wait goes on while there is time left.
    if (waited == 0 || TickMs() - begin >= timeoutMs) {
      return 0;
    }
  }
}

int VeskSDI12::SDIGetSensorVersion() {
  char answer[sdi::kAnswerSize];
  size_t length = sizeof answer;
  const int result = SDISendCommand("?I!", answer, &length, nullptr);
  if (result < 0) {
    Log("SDIGetSensorVersion recieved error %i", result);
    return result;
  }
  // An answer shorter than the identification layout still goes to ParseIdentification; the
  // recorded fields take whatever it returns.
  const SensorIdentification id = ParseIdentification(std::string_view(answer, length));
  address = id.address;
  CopyTruncated(identity, id.identity);
  sensorVersion = id.version;
  Log("SDIGetSensorVersion found sensor info: %s", identity.data());
  // The version is the success value, so a sensor reporting version 0 gives 0, the same as
  // "nothing done".
  return static_cast<int>(sensorVersion);
}

int VeskSDI12::SDISetSensorAddress(char newAddress) {
  char command[8];
  // Always addresses the sensor at '0', not the wildcard; the sensor must currently answer to
  // address '0' for the change to apply.
  std::snprintf(command, sizeof command, "0A%c!", newAddress);
  char answer[sdi::kAnswerSize];
  size_t length = sizeof answer;
  const int result = SDISendCommand(command, answer, &length, nullptr);
  if (result < 0) {
    Log("SDISetSensorAddress recieved error %i", result);
    return result;
  }
  // Only the answer's first character, the responding address, confirms the change.
  if (length > 0 && answer[0] == newAddress) {
    Log("SDISetSensorAddress successfully set sensor address to '%c'", newAddress);
    return sdi::kOk;
  }
  Log("SDISetSensorAddress could not set sensor address to '%c'", newAddress);
  return sdi::kNotConfirmed;
}

int VeskSDI12::SDIGetSensorType() {
  char answer[sdi::kAnswerSize];
  size_t length = sizeof answer;
  int result = SDISendCommand("?X8!", answer, &length, nullptr);
  if (result < 0) {
    Log("SDIGetSensorType recieved error %i", result);
  } else {
    // The type follows the address character, sometimes after one space: "0 z" and "0z" both give
    // 'z'.
    char found = length > 1 ? answer[1] : '\0';
    if (IsSpace(found)) {
      found = length > 2 ? answer[2] : '\0';
    }
    // A sensor without a type answers with its address alone; that is no type, and the
    // identification may still tell it.
    if (found == '\0' || found == '\r' || found == '\n') {
      result = sdi::kUnknown;
    } else {
      typeChar = found;
      result = sdi::kOk;
    }
  }
  if (result != sdi::kOk) {
    // Identification is read only if none was recorded yet, so a stale identity from an earlier
    // read is reused.
    if (identity[0] == '\0') {
      SDIGetSensorVersion();
    }
    const std::string_view id = TextOf(identity);
    // The model fields are padded with spaces, so the trailing spaces keep a longer model name
    // from matching.
    if (id.find("7KA   ") != std::string_view::npos) {
      typeChar = 'z';
    } else if (id.find("QV-NB ") != std::string_view::npos) {
      typeChar = '}';
    } else if (id.find("QV-NK ") != std::string_view::npos) {
      typeChar = 127;
    }
    // A typeChar set by an earlier call also counts as success here, since this method never
    // clears it.
    result = typeChar != 0 ? sdi::kOk : sdi::kUnknown;
  }
  if (result == sdi::kOk) {
    Log("SDIGetSensorType found sensor type as \"%c\"", typeChar);
  } else {
    Log("SDIGetSensorType couldn't detirmine sensor type");
  }
  return result;
}

int VeskSDI12::SDISetSensorType(uint32_t typeCode) {
  // A code above the characters that is no family would be cut to some unrelated character.
  bool family = false;
  for (const Family& f : kFamilies) {
    // Only codes above 255 need this; codes 1 to 254 are sent as their own character.
    family = family || f.code == typeCode;
  }
  if (typeCode == 0 || typeCode == 255 || (typeCode > 255 && !family)) {
    Log("SDISetSensorType didn't get a valid sensor type (%c)", static_cast<char>(typeCode));
    return sdi::kOutOfRange;
  }
  char send = static_cast<char>(typeCode);
  for (const Family& f : kFamilies) {
    if (f.code != typeCode) {
      continue;
    }
    // A family code is accepted only when the sensor's recorded typeChar is one of its members:
    // 261 with typeChar 'l' sends "?X9 l!", with 'z' it returns -30 and sends nothing.
    if (!OneOf(typeChar, f.members)) {
      Log(f.refusal, static_cast<char>(typeCode));
      return sdi::kNotConfirmed;
    }
    send = typeChar;
  }
  char command[16];
  std::snprintf(command, sizeof command, "?X9 %c!", send);
  char answer[sdi::kAnswerSize];
  size_t length = sizeof answer;
  const int result = SDISendCommand(command, answer, &length, nullptr);
  if (result < 0) {
    Log("SDISetSensorType recieved error %i", result);
    return result;
  }
  // The answer is searched as a C string; on success SDISendCommand has NUL-terminated it.
  if (Contains(answer, "OK")) {
    Log("SDISetSensorType successfully set sensor type to \"%c\"", send);
    return sdi::kOk;
  }
  Log("SDISetSensorType could not set sensor type to \"%c\"", send);
  return sdi::kNotConfirmed;
}

int VeskSDI12::SDIGetSensorSN() {
  char answer[sdi::kAnswerSize];
  size_t length = sizeof answer;
  const int result = SDISendCommand("?X#!", answer, &length, nullptr);
  if (result < 0) {
    Log("SDIGetSensorSN recieved error %i looking for X#", result);
    return result;
  }
  // An answer of just the address, or address then CR, means the sensor holds no serial number.
  if (length < 2 || answer[1] == '\r') {
    return sdi::kNothingDone;
  }
  const std::string_view value = AnswerValue(std::string_view(answer, length));
  if (value.empty()) {
    return sdi::kNothingDone;
  }
  // CopyTruncated cuts values longer than the 32-byte field.
  CopyTruncated(sn, value);
  Log("SDIGetSensorSN found SN \"%s\"", sn.data());
  return sdi::kOk;
}

int VeskSDI12::WriteLoop(const std::string& command, int result, const char* successFormat,
                         std::string_view shown, const char* failureFormat) {
  // '!' ends a command: the sensor would take the value up to a '!' inside it as all of it, and
  // the rest as a command of its own. Such a value (a noisy answer read back) is not sent.
  if (command.find('!') + 1 != command.size()) {
    Log("WriteLoop did not send \"%s\": the value holds '!'", command.c_str());
    return sdi::kOutOfRange;
  }
  // `continuing` marks a second write (the Xb after X5) whose incoming result must survive a later
  // success.
  const bool continuing = result != sdi::kNothingDone;
  const std::string shownText(shown);
  int last = 0;
  bool confirmed = false;
  for (uint32_t attempt = 0; attempt < tries; ++attempt) {
    char answer[sdi::kAnswerSize];
    size_t length = sizeof answer;
    last = SDISendCommand(command, answer, &length, nullptr);
    // last > 0 guarantees the answer buffer was filled and terminated before the searches.
    if (last > 0 && Contains(answer, "OK")) {
      Log(successFormat, shownText.c_str());
      confirmed = true;
      // A write that follows a failed one does not hide that failure.
      if (!continuing || result >= 0) {
        result = sdi::kOk;
      }
      break;
    }
    if (last > 0 && Contains(answer, "ERROR")) {
      result = sdi::kRefused;
    }
    // Only a first write's kNothingDone becomes -22 after an unconfirmed try; an incoming kOk
    // stays 1 until the check below.
    if (result == sdi::kNothingDone) {
      result = sdi::kAttemptSilent;
    }
  }
  // A serial failure on the final try replaces any earlier code; one on an earlier try lets the
  // loop go on.
  if (last < 0) {
    Log(failureFormat, last);
    result = last;
  }
  // Answers that never said "OK" leave the value unwritten, whatever the step before achieved.
  if (!confirmed && result > 0) {
    result = sdi::kAttemptSilent;
  }
  // Read right after the call by SDISetSensorCalibration and SDISetAll to file the key under
  // written or notWritten.
  lastWriteConfirmed_ = confirmed;
  return result;
}

int VeskSDI12::SDISetSensorSN() {
  if (sn[0] == '\0') {
    Log("SDISetSensorSN didn't find a valid serial number");
    return sdi::kNothingDone;
  }
  return WriteLoop("?X#" + std::string(TextOf(sn)) + "!", sdi::kNothingDone,
                   "SDISetSensorSN successfully set sensor serial number to \"%s\"", TextOf(sn),
                   "SDISetSensorSN recieved error %i setting serial number.");
}

int VeskSDI12::SDIGetSensorCalibration() {
  // '^' is the OMB-3 by SensorTypeName's code 94.
  if (typeChar == '^') {
    Log("SDIGetSensorCalibration no calibration for version OMB-3");
    return sdi::kNothingDone;
  }
  char answer[sdi::kAnswerSize];
  size_t length = 0;
  int result = 0;
  // These "?!" queries only wake the bus; their answers are dropped and an error is just logged
  // before X4 is tried anyway.
  for (int i = 0; i < kAttentionSequenceTries; ++i) {
    length = sizeof answer;
    result = SDISendCommand("?!", answer, &length, nullptr);
    if (result > 0) {
      break;
    }
  }
  if (result < 0) {
    Log("SDIGetSensorCalibration \"attention sequence\" recieved error %i", result);
  }

  length = sizeof answer;
  result = SDISendCommand("?X4!", answer, &length, nullptr);
  if (result < 0) {
    Log("SDIGetSensorCalibration recieved error %i looking for X4", result);
    return result;
  }
  std::string first(answer, length);
  // The cleaning runs on the raw answer, before AnswerValue strips the address.
  if (CleansFirstCalibration(typeChar) && ClearMinusOnes(first)) {
    Log("SDIGetSensorCalibration updated X4 to remove '-1'");
  }
  CopyTruncated(calibration, AnswerValue(first));
  Log("SDIGetSensorCalibration found calibration X4 \"%s\"", calibration.data());

  if (!ReadsSecondCalibration(typeChar)) {
    return sdi::kOk;
  }
  length = sizeof answer;
  result = SDISendCommand("?Xa!", answer, &length, nullptr);
  // A failed read leaves nothing to take the second calibration from: never the first's answer.
  std::string second = result < 0 ? std::string() : std::string(answer, length);
  if (result < 0) {
    Log("SDIGetSensorCalibration recieved error %i looking for Xa", result);
    // Only a TLQ-9 ('y') fails the whole read on a failed Xa; the other types go on to the version
    // defaults.
    if (typeChar == 'y') {
      return result;
    }
  }

  const uint32_t v = sensorVersion;
  // An answer under kShortestSecondCalibration characters, such as "0\r", counts as missing, like
  // a failed read.
  const bool missing = result < 0 || second.size() < kShortestSecondCalibration;
  // The older default, with or without the separator after the address character.
  std::string_view value = second.size() > 1 ? std::string_view(second).substr(1) : "";
  while (value.starts_with(' ')) {
    value.remove_prefix(1);
  }
  const bool holdsOlderDefault = value.starts_with(kOlderSecondCalibrationValue);
  // Only a missing answer or the older default gives way to the version's default: a second
  // calibration someone set is the sensor's own and goes into the save as it is.
  bool set = false;
  auto use = [&](const char* value) {
    second = value;
    set = true;
  };
  // Example: a 7KA at version 360 answering the older default gets the newer 7K default from the
  // second check; at version 400 a missing answer keeps the short answer as it was.
  if (typeChar == 'z' || typeChar == 'x') {
    if (missing && v < 356) {
      use(kOlderSecondCalibration);
    } else if (missing && v <= 399) {
      use(kNewerSevenKSecondCalibration);
    }
    if (v >= 356 && v <= 399 && holdsOlderDefault) {
      use(kNewerSevenKSecondCalibration);
    }
  } else if (typeChar == 'w') {
    // For a WH8 a missing answer takes the older default up to version 352 and the WH8 default up
    // to 401; above that nothing replaces it.
    if (missing && v <= 352) {
      use(kOlderSecondCalibration);
    } else if (missing && v <= 401) {
      use(kNewerWh8SecondCalibration);
    }
    if (v >= 353 && v <= 401 && holdsOlderDefault) {
      use(kNewerWh8SecondCalibration);
    }
  }
  CopyTruncated(calibration2, AnswerValue(second));
  const std::string_view firstText = TextOf(calibration);
  const size_t lineFeed = firstText.find('\n');
  // The first calibration is cut at its first line feed, so only its first line is kept and later
  // written as X5.
  if (lineFeed != std::string_view::npos) {
    calibration[lineFeed] = '\0';
  }
  Log("SDIGetSensorCalibration %s calibration Xa \"%s\"", set ? "set" : "found",
      calibration2.data());
  return sdi::kOk;
}

int VeskSDI12::SDISetSensorCalibration(std::optional<std::string_view> text) {
  if (typeChar == '^') {
    Log("SDISetSensorCalibration skipped OMB-3");
    return sdi::kNothingDone;
  }
  // With no `text` the recorded calibration is sent; the copy keeps the value while WriteLoop and
  // logging run.
  const std::string first(text ? *text : TextOf(calibration));
  if (first.empty()) {
    Log("SDISetSensorCalibration doesn't have a valid X5 calibration string");
    return sdi::kNothingDone;
  }
  int result = WriteLoop("?X5" + first + "!", sdi::kNothingDone,
                         "SDISetSensorCalibration successfully set sensor X5 calibration to \"%s\"",
                         first, "SDISetSensorCalibration recieved error %i for X5");
  NoteWrite("calibration", lastWriteConfirmed_);
  // An empty second calibration is one the sensor never gave; writing it would erase the one
  // the sensor holds.
  if (WritesSecondCalibration(typeChar) && calibration2[0] != '\0') {
    const std::string second(TextOf(calibration2));
    // Passing the X5 result in makes a failed X5 the overall result even if Xb succeeds.
    result = WriteLoop("?Xb" + second + "!", result,
                       "SDISetSensorCalibration successfully set sensor Xb calibration to \"%s\"",
                       second, "SDISetSensorCalibration recieved error %i for Xb");
    NoteWrite("calibration2", lastWriteConfirmed_);
  }
  if (result != sdi::kOk) {
    Log("SDISetSensorCalibration did not set sensor calibration");
  }
  return result;
}

int VeskSDI12::ConvertOldCalibration() {
  // SDIGetAll calls this only for versions up to 339; the check here keeps direct calls from
  // converting newer sensors.
  if (sensorVersion >= 340) {
    return sdi::kNothingDone;
  }
  const std::optional<std::string> converted = ConvertNineValueCalibration(TextOf(calibration));
  if (!converted) {
    Log("ConvertOldCalibration left calibration \"%s\" as it is", calibration.data());
    return sdi::kNothingDone;
  }
  // The converted text replaces calibration only in memory; SDISetSensorCalibration must run to
  // put it into the sensor.
  CopyTruncated(calibration, *converted);
  return sdi::kOk;
}

int VeskSDI12::SDIGetAll() {
  // Clearing first matters: SDIGetSensorType reads identity before anything else, and it only
  // falls back to identification when identity is empty.
  identity.fill('\0');
  calibration.fill('\0');
  calibration2.fill('\0');
  sn.fill('\0');
  sensorVersion = 0;
  address = '0';
  typeChar = 0;

  const int version = SDIGetSensorVersion();
  if (version < 0) {
    return version;
  }
  // Type and serial number failures are not returned; the read goes on with typeChar or sn left
  // empty.
  SDIGetSensorType();
  SDIGetSensorSN();
  const int calibrated = SDIGetSensorCalibration();
  if (calibrated < 0) {
    return calibrated;
  }
  // 'u' and 't' are the Z9 and YPW by SensorTypeName's codes.
  if ((typeChar == 'u' || typeChar == 't') && sensorVersion <= 339) {
    ConvertOldCalibration();
  }
  return sdi::kOk;
}

void VeskSDI12::NoteWrite(const char* key, bool confirmed) {
  (confirmed ? written : notWritten).emplace_back(key);
}

int VeskSDI12::SDISetAll() {
  // The lists describe only the latest SDISetAll; SDISetSensorCalibration appends its two keys
  // during it.
  written.clear();
  notWritten.clear();
  // An empty serial number (0) is not noted under either key.
  if (SDISetSensorSN() != sdi::kNothingDone) {
    NoteWrite("sn", lastWriteConfirmed_);
  }
  // The address change runs even after a failed serial write; its failure is returned only when
  // the calibration write did not fail.
  const int r1 = SDISetSensorAddress(address);
  NoteWrite("address", r1 > 0);
  const int r2 = SDISetSensorCalibration();
  if (r2 < 0) {
    return r2;
  }
  if (r1 < 0) {
    return r1;
  }
  return sdi::kOk;
}

int VeskSDI12::SDIInvokeVeskBSL() {
  // One try with a 1 s wait; both are then set to the defaults, not to any values set before this
  // call.
  tries = 1;
  timeout = kInvokeTimeoutMs;
  char answer[sdi::kAnswerSize];
  size_t length = sizeof answer;
  SDISendCommand("?B!", answer, &length, nullptr);
  tries = sdi::kDefaultTries;
  timeout = sdi::kDefaultTimeoutMs;
  // The send's result is not checked; without "No BSL" in the answer the hand-over proceeds.
  if (Contains(answer, "No BSL")) {
    Log("SDIInvokeVeskBSL: sensor reported a missing VeskBSL");
    return sdi::kNoBootLoader;
  }
  size_t written = 0;
  // The hand-over bytes go straight out without the attention character, 100 ms apart.
  DSWrite(*port, &kLineToSensor, 1, written);
  Pause(kHandOverPauseMs);
  DSWrite(*port, &kBootLoaderConnect, 1, written);
  Pause(kHandOverPauseMs);
  return sdi::kOk;
}

int VeskSDI12::SDICheckBinary() {
  char answer[sdi::kAnswerSize];
  size_t length = sizeof answer;
  const int result = SDISendCommand("?post!", answer, &length, nullptr);
  if (result < 0) {
    Log("SDICheckBinary recieved error %i", result);
    return result;
  }
  // "Code Good" is checked first, so an answer holding both texts counts as good.
  if (Contains(answer, "Code Good")) {
    Log("SDICheckBinary found good firmware");
    return sdi::kOk;
  }
  if (Contains(answer, "Code Corrupt")) {
    Log("SDICheckBinary found corrupt firmware");
    return sdi::kFirmwareCorrupt;
  }
  Log("SDICheckBinary unable to check firmware");
  return sdi::kUnknown;
}

std::string SensorTypeName(uint32_t typeCode) {
  switch (typeCode) {
    // Each code is the numeric value of a type character: 94 is '^' (OMB-3) and 122 is 'z' (7KA).
    case 94:
      return "OMB-3 Rain Gauge";
    case 95:
      return "KC-8 Anemometer";
    case 102:
      return "HU-7 Sensor";
    case 107:
      return "14KB Sensor";
    case 108:
      return "TLQ-9 Sensor";
    case 109:
      return "NA-5R Sensor";
    case 112:
      return "HU-6 Sensor";
    case 113:
      return "NA-5 Sensor";
    case 116:
      return "YPW Sensor";
    case 117:
      return "Z9 Drain Gauge";
    case 118:
      return "FX8 Sensor";
    case 119:
      return "WH8 Sensor";
    case 120:
      return "7KB Sensor";
    case 121:
      return "TLQ-4 Sensor";
    case 122:
      return "7KA Sensor";
    case 124:
    case 126:
    case 127:
      return "QUORL-VK Sensor";
    case 125:
      return "QV-NB Sensor";
    // The HU-x family code 263 has no case and falls to the unknown text below.
    case 260:
      return "PLI Family";
    case 261:
      return "TLQ-4 or TLQ-9";
    case 262:
      return "YPW Family";
    default:
      break;
  }
  char text[40];
  std::snprintf(text, sizeof text, "Unknown Sensor (type %u)", typeCode);
  // The 32-character cut matches the widest case exactly: "Unknown Sensor (type 4294967295)" is 21
  // characters of prefix, 10 digits and the parenthesis.
  return std::string(text).substr(0, 32);
}

}  // namespace vesk
