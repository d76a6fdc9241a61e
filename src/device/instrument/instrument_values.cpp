// Reading one named value of an instrument ("get -<name>"), and sending a command until the
// device confirms it.
#include <cstdio>
#include <cstring>
#include <string>

#include "device/channel/answer_parsing.h"
#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "serial/timing.h"

namespace vesk {
namespace {

// Number of tries AskForValue makes. A failed exchange, an answer containing "Error" and an answer
// the reader rejects each use one try.
constexpr int kValueAttempts = 3;
// Largest answer Exchange is asked to collect for one value question.
constexpr size_t kValueAnswerCapacity = 512;
// Commands are cut at 511 characters, both when sent as a value question and when shown in a
// CommandUntilOK failure log.
constexpr size_t kCommandLimit = 511;
constexpr int kUntilOkAttempts = 3;
// Each CommandUntilOK attempt waits up to 7 s. The value questions instead use whatever timeout
// their caller passes.
constexpr uint32_t kUntilOkTimeoutMs = 7000;
constexpr size_t kUntilOkCapacity = 128;

// Builds the wire form of a value question: the command, cut to kCommandLimit characters even when
// it has no terminator within that length, then one carriage return. For example, "get -ver"
// becomes "get -ver\r".
std::string CommandLine(const char* command) {
  std::string line(command, strnlen(command, kCommandLimit));
  line += '\r';
  return line;
}

// Narrows a millisecond count for the %d fields of the log formats.
int Ms(uint32_t ms) {
  return static_cast<int>(ms);
}

// Asks "<command>\r" up to three times until `read` takes the answer (returns 1); an answer that
// says "Error" is asked again. The last result; `*ms` is the last exchange's time.
template <typename Read>
int AskForValue(Vesk_protocol& link, const char* command, uint32_t timeoutMs, uint32_t* ms,
                Read read) {
  // Built once and reused by every attempt.
  const std::string line = CommandLine(command);
  int result = proto::kBadAnswer;
  for (int attempt = 0; attempt < kValueAttempts; ++attempt) {
    std::string answer;
    result = link.Exchange(line.c_str(), timeoutMs, kValueAnswerCapacity, answer, ms);
    // A failed or empty exchange is retried. If every attempt ends this way, the exchange's own
    // code is what the caller gets.
    if (result <= 0) {
      continue;
    }
    // An answer mentioning "Error" anywhere is not passed to `read` at all.
    if (answer.find("Error") != std::string::npos) {
      result = proto::kBadAnswer;
      continue;
    }
    // Anything other than kOk from `read` leads to another attempt, so after the last attempt the
    // caller sees the reader's last verdict.
    result = read(answer);
    if (result == proto::kOk) {
      break;
    }
  }
  return result;
}

}  // namespace

int Vesk_protocol::GetValueString(const char* command, uint32_t timeoutMs, char* dest,
                                  size_t maxChars) {
  // Cleared first, so the caller holds an empty string when no attempt reaches the reader.
  dest[0] = '\0';
  uint32_t ms = 0;
  const int result = AskForValue(*this, command, timeoutMs, &ms, [&](const std::string& answer) {
    size_t at = 0;
    // Skips at most one leading "\r" and then one "\n" ahead of the value. For example,
    // "\r\n12.5\r>" yields "12.5".
    if (at < answer.size() && answer[at] == '\r') {
      ++at;
    }
    if (at < answer.size() && answer[at] == '\n') {
      ++at;
    }
    size_t n = 0;
    // Copies until the next carriage return, the end of the answer or maxChars characters,
    // whichever comes first. The terminator goes at index n, which can equal maxChars.
    while (at + n < answer.size() && answer[at + n] != '\r' && n < maxChars) {
      dest[n] = answer[at + n];
      ++n;
    }
    dest[n] = '\0';
    // A value starting with the prompt '>' means the device gave no value. It is cleared and
    // rejected, so AskForValue asks again.
    if (dest[0] == '>') {
      LogAt(kLogResult,
            "GetValueString found a leading prompt character executing command \"%s\" (%d ms)",
            command, Ms(ms));
      dest[0] = '\0';
      return proto::kBadAnswer;
    }
    // An empty line is rejected too.
    return n > 0 ? proto::kOk : proto::kBadAnswer;
  });
  if (result > 0) {
    LogAt(kLogResult, "GetValueString found %s \"%s\" (%d ms)", command, dest, Ms(ms));
  } else {
    LogAt(kLogResult, "GetValueString received error %d executing command \"%s\" (%d ms)", result,
          command, Ms(ms));
  }
  return result;
}

int Vesk_protocol::GetValueLong(const char* command, uint32_t timeoutMs, int32_t* out) {
  uint32_t ms = 0;
  const int result = AskForValue(*this, command, timeoutMs, &ms, [out](const std::string& answer) {
    // The number is read from where AfterFirstCR points, after stepping over one line feed found
    // there.
    const char* at = AfterFirstCR(answer.c_str());
    if (*at == '\n') {
      ++at;
    }
    const std::optional<int32_t> value = ReadInt(at);
    // *out is written only when a number was read, and the success log reads it only then.
    if (!value) {
      return proto::kBadAnswer;
    }
    *out = *value;
    return proto::kOk;
  });
  if (result > 0) {
    LogAt(kLogResult, "GetValueLong found %s \"%ld\" (%d ms)", command, static_cast<long>(*out),
          Ms(ms));
  } else {
    LogAt(kLogResult, "GetValueLong received error %d executing command \"%s\" (%d ms)", result,
          command, Ms(ms));
  }
  return result;
}

// Sends `command` exactly as given, with no carriage return added unlike the value questions. It
// succeeds as soon as an answer contains "OK". Otherwise it makes up to three attempts, each
// failure followed by a log entry and a pause of retryPauseMs_.
int Vesk_protocol::CommandUntilOK(const char* command) {
  int result = 0;
  for (int attempt = 0; attempt < kUntilOkAttempts; ++attempt) {
    std::string answer;
    uint32_t ms = 0;
    result = Exchange(command, kUntilOkTimeoutMs, kUntilOkCapacity, answer, &ms);
    if (result > 0 && answer.find("OK") != std::string::npos) {
      return proto::kOk;
    }
    // The copy cut at kCommandLimit is only for the log line.
    const std::string shown(command, strnlen(command, kCommandLimit));
    LogAt(kLogFailure, "\"%s\" failed with error %d (%d ms)", shown.c_str(), result, Ms(ms));
    DelayMs(retryPauseMs_, *pump_);
  }
  return result;
}

}  // namespace vesk
