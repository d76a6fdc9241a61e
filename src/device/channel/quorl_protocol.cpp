// The object itself, its options and the single command exchange everything else rests on.
#include "device/channel/quorl_protocol.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "device/channel/answer_parsing.h"
#include "device/channel/device_name.h"
#include "device/channel/protocol_codes.h"
#include "device/record/settings_support.h"
#include "serial/timing.h"

namespace vesk {
namespace {

// A command as the log shows it: a set command without its value, which may be a password.
std::string CommandAsLogged(std::string_view command) {
  // Keeps "set -WORD" up to the first space from position 5 on, so "set -passwd x" is logged as
  // "set -passwd"; when there is no such space, find gives npos and the whole command is kept.
  if (command.starts_with("set -")) {
    return std::string(command.substr(0, command.find(' ', 5)));
  }
  return std::string(command);
}

constexpr uint32_t kMaxRetries = 12;
constexpr uint32_t kDefaultSerialRetries = 3;
constexpr uint32_t kDefaultRadioRetries = 5;
constexpr uint32_t kMaxExtraWaitMs = 30000;
constexpr uint32_t kSilentAttemptPauseMs = 50;

// echoMode bits: received text, sent text.
constexpr int kEchoReceived = 1;
constexpr int kEchoSent = 2;

}  // namespace

QUORL_Protocol::QUORL_Protocol(SerialBackend& backendIn, VeskLog* logIn, MessagePump& pumpIn,
                               const WallClock& clock)
    : VeskSerial(backendIn, logIn, pumpIn), clock_(&clock) {
  // One byte more than a read can deliver, so DeviceCommand can put a NUL at raw[received] after a
  // full read.
  answerBuffer_.reset(new (std::nothrow) char[kReadBufferSize + 1]);
  portBuffer_.reset(new (std::nothrow) char[kReadBufferSize]);
  // If either allocation fails, status is left at -60 and portBuffer_ is never lent through
  // gReadBuffer.
  if (!answerBuffer_ || !portBuffer_) {
    status = proto::kOutOfMemory;
    return;
  }
  answerBuffer_[0] = '\0';
  std::memset(portBuffer_.get(), 0, kReadBufferSize);
  // The destructor sets gReadBuffer back to null before portBuffer_ is freed.
  gReadBuffer = portBuffer_.get();
}

QUORL_Protocol::~QUORL_Protocol() {
  if (connection.kind != connection_kind::kNone) {
    // Cleared first so that this disconnect does not leave the port open.
    options.keepPortOpen = 0;
    DisconnectDevice(false);
  }
  DSClose(*this);
  gReadBuffer = nullptr;
}

void QUORL_Protocol::SetHooks(ProtocolHooks* hooks) {
  // Null falls back to defaultHooks_, so hooks_ is never null and callers of its hooks need no
  // check.
  hooks_ = hooks == nullptr ? &defaultHooks_ : hooks;
}

int QUORL_Protocol::CheckDeviceName(std::string_view text) {
  return vesk::CheckDeviceName(text);
}

int QUORL_Protocol::ConfigureProtocol(ProtocolOptions* in, bool set) {
  if (in == nullptr) {
    return proto::kMissingArgument;
  }
  if (!set) {
    *in = options;
    return proto::kOk;
  }
  // Limits are checked before zeros become defaults, so 0 passes; the defaults are written into
  // the caller's record even when the echoMode or extraWait check below then fails.
  if (in->serialRetries > kMaxRetries || in->radioRetries > kMaxRetries) {
    return proto::kOutOfRange;
  }
  if (in->serialRetries == 0) {
    in->serialRetries = kDefaultSerialRetries;
  }
  if (in->radioRetries == 0) {
    in->radioRetries = kDefaultRadioRetries;
  }
  if (in->echoMode < 0 || in->echoMode > 3 || in->extraWait > kMaxExtraWaitMs) {
    return proto::kOutOfRange;
  }
  options = *in;
  // Attempts follow the current connection kind: over radio with radioRetries 0, this becomes 5.
  retries = OverRadio() ? options.radioRetries : options.serialRetries;
  return proto::kOk;
}

void QUORL_Protocol::Echo(int modeBit, std::string_view text) {
  if ((options.echoMode & modeBit) != 0) {
    hooks_->EchoHook(text);
  }
}

int QUORL_Protocol::DeviceCommand(std::string_view command, char prompt, uint32_t timeoutMs,
                                  char* answer, size_t* answerLength, uint32_t* elapsedMs) {
  // Each attempt purges input, writes, waits and reads; silence and refusals try again, while port
  // errors and echoed commands stop at once. With retries 3, three silent reads give -21, and two
  // silent reads followed by a refusal give -34.
  const uint32_t start = TickMs();
  const char* tag = portName.c_str();
  uint32_t attempt = 0;
  uint32_t silent = 0;
  int result = proto::kOk;
  size_t received = 0;
  char* raw = answerBuffer_.get();
  if (raw == nullptr) {
    return proto::kOutOfMemory;
  }

  while (attempt < retries) {
    ++attempt;
    // Leftovers of an earlier answer are dropped so they are not taken for this one.
    DSPurge(*this, 1);
    raw[0] = '\0';
    received = 0;

    size_t written = 0;
    int rc = DSWrite(*this, command.data(), command.size(), written);
    Echo(kEchoSent, command);
    if (rc < 0) {
      LogWrite(log, kLogDetail, tag, "DeviceCommand got unexpected response (%d) from DCommWrite",
               rc);
      result = rc;
      break;
    }
    // A wait that merely times out is no failure: whatever arrived is read below.
    rc = DSWait(*this, timeoutMs + options.extraWait, prompt);
    if (rc < 0) {
      LogWrite(log, kLogDetail, tag, "DeviceCommand got unexpected response (%d) from DCommWait",
               rc);
      result = rc;
      break;
    }
    size_t got = 0;
    // Reads at most kReadBufferSize bytes, which leaves the extra byte of answerBuffer_ for the
    // NUL.
    rc = DSRead(*this, raw, kReadBufferSize, got);
    if (rc < 0) {
      LogWrite(log, kLogDetail, tag, "DeviceCommand got unexpected response (%d) from DCommRead",
               rc);
      result = rc;
      break;
    }
    if (got == 0) {
      // A silent attempt waits 50 ms before the next one; silence on the last attempt leaves -22
      // unless every attempt was silent.
      ++silent;
      DelayMs(kSilentAttemptPauseMs, *pump);
      result = proto::kAttemptSilent;
      continue;
    }
    received = got;
    raw[received] = '\0';
    Echo(kEchoReceived, std::string_view(raw, received));

    const AnswerClass kind = ClassifyAnswer(std::string_view(raw, received), command);
    if (kind == AnswerClass::kEchoed) {
      LogWrite(log, kLogFailure, tag,
               "DeviceCommand is hearing echoed commands -- device is broken? Relay active?");
      result = proto::kEchoed;
      break;
    }
    if (kind == AnswerClass::kRefused) {
      // A refusal tries again; a refusal on the last attempt returns -34.
      result = proto::kRefused;
      continue;
    }
    result = proto::kOk;
    break;
  }

  const uint32_t elapsed = TickMs() - start;
  if (elapsedMs != nullptr) {
    *elapsedMs = elapsed;
  }
  // With retries 0 the loop never runs, silent equals retries, and the result is -21.
  if (silent == retries) {
    result = proto::kNoAnswer;
  }
  // An *answerLength of 0 leaves no room even for the NUL, so answer is not touched then.
  const bool haveBuffer = answer != nullptr && answerLength != nullptr && *answerLength > 0;
  if (result < 0) {
    if (haveBuffer) {
      answer[0] = '\0';
    }
    if (answerLength != nullptr) {
      *answerLength = 0;
    }
    return result;
  }
  if (haveBuffer) {
    // One byte stays for the NUL: a 100-byte buffer given 120 bytes gets 99 of them, and the log
    // reports 21 more.
    const size_t copied = received < *answerLength - 1 ? received : *answerLength - 1;
    std::memcpy(answer, raw, copied);
    answer[copied] = '\0';
    *answerLength = copied;
    if (copied < received) {
      const std::string shown = CommandAsLogged(command);
      LogWrite(log, kLogDetail, tag, "DeviceCommand got %d more bytes than expected (%s)",
               static_cast<int>(received - copied), shown.c_str());
    }
  }
  // Checked after the copy, so a caller that gets -31 still has the text that arrived.
  if (IsEmptyAnswer(std::string_view(raw, received))) {
    LogWrite(log, kLogDetail, tag, "DeviceCommand: device returned empty answer");
    return proto::kEmptyAnswer;
  }
  // The count of bytes received, which exceeds *answerLength when the answer was cut.
  return static_cast<int>(received);
}

// --- Helpers of the commands built on DeviceCommand ---------------------------------------------

bool QUORL_Protocol::Exchange::Has(const char* text) const {
  return std::strstr(answer, text) != nullptr;
}

int QUORL_Protocol::Ask(Exchange& ex, const char* command, char prompt, uint32_t timeoutMs) {
  // The requested capacity is capped at the 256-byte answer array so it cannot overrun.
  ex.length = ex.capacity < sizeof ex.answer ? ex.capacity : sizeof ex.answer;
  return DeviceCommand(command, prompt, timeoutMs, ex.answer, &ex.length, &ex.ms);
}

namespace {

// Formats a command line into `command`; false when it does not fit. A cut command would reach
// the device as a different one, so callers send nothing then.
bool FormatCommand(char (&command)[192], const char* format, va_list args) {
  const int n = std::vsnprintf(command, sizeof command, format, args);
  // vsnprintf returns the length it would need without the NUL, so 191 characters fit and 192 or
  // more do not; a negative result is an encoding failure.
  return n >= 0 && static_cast<size_t>(n) < sizeof command;
}

}  // namespace

int QUORL_Protocol::AskV(Exchange& ex, char prompt, uint32_t timeoutMs, const char* format,
                         va_list args) {
  char command[192];
  if (!FormatCommand(command, format, args)) {
    return proto::kOutOfRange;
  }
  return Ask(ex, command, prompt, timeoutMs);
}

int QUORL_Protocol::AskFormatted(Exchange& ex, char prompt, uint32_t timeoutMs, const char* format,
                                 ...) {
  va_list args;
  va_start(args, format);
  const int rc = AskV(ex, prompt, timeoutMs, format, args);
  va_end(args);
  return rc;
}

int QUORL_Protocol::SendSetting(Exchange& ex, Confirm confirm, Refusal refusal, const char* format,
                                ...) {
  va_list args;
  va_start(args, format);
  const int rc = AskV(ex, '>', kSettingTimeoutMs, format, args);
  va_end(args);
  if (rc < 0) {
    // Only for text settings does a refusal become -12; every other failure passes through
    // unchanged.
    return rc == proto::kRefused && refusal == Refusal::kTextRefused ? proto::kRefusedSetting : rc;
  }
  if (ex.Has("OK")) {
    return proto::kOk;
  }
  // Old firmware may confirm with its prompt alone, found as "\r>" in the answer.
  if (confirm == Confirm::kOkOrOldPrompt && OldFirmware() && ex.Has("\r>")) {
    return proto::kOk;
  }
  return proto::kBadAnswer;
}

void QUORL_Protocol::LogDetail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogWriteV(log, kLogDetail, portName.c_str(), format, args);
  va_end(args);
}

void QUORL_Protocol::LogFailure(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogWriteV(log, kLogFailure, portName.c_str(), format, args);
  va_end(args);
}

void QUORL_Protocol::LogAt(uint32_t level, const char* source, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogWriteV(log, level, source, format, args);
  va_end(args);
}

int QUORL_Protocol::TraitHasRadio() const {
  return vesk::TraitHasRadio(info);
}

int QUORL_Protocol::TraitHasCellular() const {
  return vesk::TraitHasCellular(info);
}

}  // namespace vesk
