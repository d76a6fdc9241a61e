// The radio parameters: channel (rch), sub-channel (rsch) and the radio's version (rver), read
// from or written to a logger's radio, or programmed into the local Wq3 radio modem with Hayes
// AT commands.
#include <cstring>

#include "device/channel/answer_parsing.h"
#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
#include "device/record/protocol_device_type.h"
#include "serial/timing.h"

namespace vesk {
namespace {

// Each AT command waits this long for its answer. The exception is ATWR, which stores the settings
// in the modem and gets kAtSaveTimeoutMs.
constexpr uint32_t kAtTimeoutMs = 1500;
constexpr uint32_t kAtSaveTimeoutMs = 2000;
// "+++" is sent at most twice. The loop below stops as soon as an answer holds "OK".
constexpr int kCommandModeTries = 2;
constexpr uint32_t kAfterWq3Ms = 100;
constexpr uint32_t kTermPauseMs = 500;
constexpr uint32_t kRadioTimeoutMs = 2000;
// ReadRadioItem accepts a read channel only from 0 to 6. A larger value counts as a failed try and
// is asked again.
constexpr uint32_t kMaxChannel = 6;
constexpr uint32_t kMaxSubChannel = 0xFFFF;

// Elapsed milliseconds since start. The subtraction is done in uint32_t before the cast, so a tick
// counter that wrapped between the two readings still gives the right difference.
int Since(uint32_t start) {
  return static_cast<int>(TickMs() - start);
}

}  // namespace

// Drives the local radio modem with AT commands. It enters command mode with "+++", then either
// writes rch and rsch in hexadecimal and saves them with ATWR, or reads rch, rsch and rver, and
// finally leaves with ATCN. On entry *mask names the settings wanted; on return it names those
// done. A mix of done and failed items gives kPartlyFailed.
int QUORL_Protocol::Wq3Config(int32_t* rch, int32_t* rsch, FixedText<9>* rver, int mode,
                              uint32_t* mask) {
  // The mask is both the request and the report, so there is nothing to do without it.
  if (mask == nullptr) {
    return proto::kMissingArgument;
  }
  const uint32_t start = TickMs();
  const uint32_t requested = *mask;
  Exchange ex(32);

  int rc = proto::kRadioModemFailed;
  bool commandMode = false;
  for (int attempt = 0; attempt < kCommandModeTries && !commandMode; ++attempt) {
    rc = Ask(ex, "+++", 'K', kAtTimeoutMs);
    commandMode = rc > 0 && ex.Has("OK");
    // An answer that arrives but lacks "OK" is treated as a modem failure, so the second try still
    // runs.
    if (rc > 0 && !commandMode) {
      rc = proto::kRadioModemFailed;
    }
  }
  // Command mode was never entered, so no ATCN is sent and nothing is reported done.
  if (!commandMode) {
    LogFailure("Wq3Config failed to get into AT command mode: %d (%d ms)", rc, Since(start));
    *mask = 0;
    return proto::kRadioModemFailed;
  }

  uint32_t done = 0;
  // Each failed item adds its own value: 1 for rch, 2 for rsch, 4 for rver and 8 for the save. For
  // example, a failed rsch and a failed ATWR log as 10.
  int errors = 0;
  int result = proto::kOk;
  if (mode == kModeSet) {
    if ((requested & setting::kRch) != 0 && rch != nullptr) {
      // Values go out in hexadecimal: rch 3 is sent as "ATHP3\r" and rsch 4660 as "ATDT1234\r".
      rc = AskFormatted(ex, 'K', kAtTimeoutMs, "ATHP%X\r", static_cast<unsigned>(*rch));
      // A transport error keeps its code in result. An answer without "OK" only counts in errors.
      if (rc < 0) {
        errors += 1;
        result = rc;
      } else if (ex.Has("OK")) {
        LogDetail("Wq3Config set rch to %d (%d ms)", *rch, Since(start));
        done |= setting::kRch;
      } else {
        errors += 1;
      }
    }
    if ((requested & setting::kRsch) != 0 && rsch != nullptr) {
      rc = AskFormatted(ex, 'K', kAtTimeoutMs, "ATDT%X\r", static_cast<unsigned>(*rsch));
      if (rc < 0) {
        errors += 2;
        result = rc;
      } else if (ex.Has("OK")) {
        LogDetail("Wq3Config set rsch to %d (%d ms)", *rsch, Since(start));
        done |= setting::kRsch;
      } else {
        errors += 2;
      }
    }
    // ATWR is sent in set mode whether or not either setting was written. An "OK" here sets result
    // back to kOk, while earlier failures stay counted in errors.
    rc = Ask(ex, "ATWR\r", 'K', kAtSaveTimeoutMs);
    if (rc < 0) {
      errors += 8;
      result = rc;
    } else if (ex.Has("OK")) {
      LogDetail("Wq3Config saved configuration (%d ms)", Since(start));
      result = proto::kOk;
    } else {
      errors += 8;
    }
  } else {
    // Reads wait for a carriage return, not for "OK", and the answer is parsed as hexadecimal. No
    // range check is made here.
    if ((requested & setting::kRch) != 0 && rch != nullptr) {
      rc = Ask(ex, "ATHP\r", '\r', kAtTimeoutMs);
      if (rc < 0) {
        errors += 1;
      } else if (const auto value = ReadHex(ex.answer)) {
        *rch = static_cast<int32_t>(*value);
        done |= setting::kRch;
        LogDetail("Wq3Config found rch %d (%d ms)", *rch, Since(start));
      } else {
        LogDetail("Wq3Config could not find rch (%d ms)", Since(start));
        errors += 1;
      }
    }
    if ((requested & setting::kRsch) != 0 && rsch != nullptr) {
      rc = Ask(ex, "ATDT\r", '\r', kAtTimeoutMs);
      if (rc < 0) {
        errors += 2;
      } else if (const auto value = ReadHex(ex.answer)) {
        *rsch = static_cast<int32_t>(*value);
        done |= setting::kRsch;
        LogDetail("Wq3Config found rsch %d (%d ms)", *rsch, Since(start));
      } else {
        LogDetail("Wq3Config could not find rsch (%d ms)", Since(start));
        errors += 2;
      }
    }
    if ((requested & setting::kRver) != 0 && rver != nullptr) {
      rc = Ask(ex, "ATVR\r", '\r', kAtTimeoutMs);
      if (rc < 0) {
        errors += 4;
      } else if (const std::string_view word = ReadWord(ex.answer, 8); !word.empty()) {
        CopyTruncated(*rver, word);
        LogDetail("Wq3Config found rver %s (%d ms)", rver->data(), Since(start));
        done |= setting::kRver;
      } else {
        LogDetail("Wq3Config could not find rver (%d ms)", Since(start));
        errors += 4;
      }
    }
  }

  // ATCN is sent whenever command mode was entered, whatever happened before. An answer without
  // "OK" becomes kNotSupported and is returned at once.
  rc = Ask(ex, "ATCN\r", 'K', kAtTimeoutMs);
  if (rc > 0 && !ex.Has("OK")) {
    rc = proto::kNotSupported;
  }
  if (rc < 0) {
    LogFailure("Wq3Config failed to get out of AT command mode: %d (%d ms)", rc, Since(start));
    return rc;
  }
  // Failures with some items done become kPartlyFailed. With nothing done, result keeps its value,
  // which after reads is kOk.
  if (result < 0 || errors > 0) {
    if (done != 0) {
      result = proto::kPartlyFailed;
    }
    LogFailure("Wq3Config failed with error %d and %d (%d ms)", result, errors, Since(start));
  }
  *mask = done;
  // The 100 ms pause is reached only on this path, not on the early returns.
  DelayMs(kAfterWq3Ms, *pump);
  return result;
}

// Sends "set -rch X" or "set -rsch X" in hexadecimal up to retries times, waiting for the '>'
// prompt. It sets the item's bit in got on success or in failed otherwise, and leaves the last
// error code in *result.
void QUORL_Protocol::WriteRadioItem(bool subChannel, int32_t value, uint32_t* got, uint32_t* failed,
                                    int* result) {
  const uint32_t bit = subChannel ? setting::kRsch : setting::kRch;
  // An Rva passes the command on to its modem and reports both answers.
  const char* confirmation = info.typeCode == device_type::kRva ? "OK\r\rOK" : "OK";
  Exchange ex(32);
  for (uint32_t attempt = 0; attempt < retries; ++attempt) {
    const int rc =
        subChannel
            ? AskFormatted(ex, '>', kRadioTimeoutMs, "set -rsch %X\r", static_cast<unsigned>(value))
            : AskFormatted(ex, '>', kRadioTimeoutMs, "set -rch %X\r", static_cast<unsigned>(value));
    // A transport error is kept in *result and the command is sent again.
    if (rc < 0) {
      *failed |= bit;
      *result = rc;
      continue;
    }
    // "No Radio" ends the tries at once, since asking again cannot succeed.
    if (ex.Has("No Radio")) {
      *result = proto::kNoRadio;
      *failed |= bit;
      return;
    }
    // Success clears the failed bit that an earlier try may have set.
    if (ex.Has(confirmation)) {
      if (subChannel) {
        LogDetail("MSRadioCommand set rsch to %d (%d ms)", value, static_cast<int>(ex.ms));
      } else {
        LogDetail("MSRadioCommand set rch to %d (%d ms)", value, static_cast<int>(ex.ms));
      }
      *got |= bit;
      *failed &= ~bit;
      return;
    }
    *failed |= bit;
  }
}

// Asks "get -rch" or "get -rsch" up to retries times and reads a hexadecimal value from the radio
// part of the answer. A value is accepted only up to its limit: 6 for rch and 0xFFFF for rsch. For
// example, an rch answer of "7" is refused and asked again.
void QUORL_Protocol::ReadRadioItem(bool subChannel, int32_t* value, uint32_t* got, uint32_t* failed,
                                   int* result) {
  const uint32_t bit = subChannel ? setting::kRsch : setting::kRch;
  const uint32_t limit = subChannel ? kMaxSubChannel : kMaxChannel;
  Exchange ex(32);
  for (uint32_t attempt = 0; attempt < retries; ++attempt) {
    const int rc = Ask(ex, subChannel ? "get -rsch\r" : "get -rch\r", '>', kRadioTimeoutMs);
    // An empty answer becomes kNothingDone. MSRadioCommand treats that like kNoRadio, as "no radio
    // found", when nothing was read.
    if (rc == proto::kEmptyAnswer) {
      *result = proto::kNothingDone;
      *failed |= bit;
      continue;
    }
    if (rc < 0) {
      *failed |= bit;
      *result = rc;
      continue;
    }
    if (ex.Has("No Radio")) {
      *result = proto::kNoRadio;
      *failed |= bit;
      // break rather than return, so the "could not find" line below is still logged.
      break;
    }
    const std::optional<uint32_t> read = ReadHex(RadioValueOf(ex.answer));
    if (read && *read <= limit) {
      *value = static_cast<int32_t>(*read);
      if (subChannel) {
        LogDetail("MSRadioCommand found rsch %d (%d ms)", *value, static_cast<int>(ex.ms));
      } else {
        LogDetail("MSRadioCommand found rch %d (%d ms)", *value, static_cast<int>(ex.ms));
      }
      *got |= bit;
      *failed &= ~bit;
      return;
    }
    *failed |= bit;
  }
  // Logged once, only when every try failed.
  if ((*failed & bit) != 0) {
    if (subChannel) {
      LogDetail("MSRadioCommand could not find rsch (%d ms)", static_cast<int>(ex.ms));
    } else {
      LogDetail("MSRadioCommand could not find rch (%d ms)", static_cast<int>(ex.ms));
    }
  }
}

// Chooses one of three routes. Over a radio link, it uses the values the connection recorded or
// queries the local Wq3 modem, and refuses sets. On old firmware, only an Rva is served, through
// its terminal mode and Wq3Config. Otherwise it uses the logger's "get"/"set" radio commands.
// *mask is the request on entry and the items done on return.
int QUORL_Protocol::MSRadioCommand(int32_t* rch, int32_t* rsch, FixedText<9>* rver, int mode,
                                   uint32_t* mask) {
  if (mask == nullptr) {
    return proto::kMissingArgument;
  }
  // Without the radio capability, nothing is tried and nothing is reported done.
  if (!Can(capability::kRadio)) {
    *mask = 0;
    return proto::kNotSupported;
  }
  const uint32_t start = TickMs();
  const uint32_t requested = *mask;

  // Changing the radio while talking through it is refused. rver cannot be read this way, so it is
  // cleared.
  if (OverRadio()) {
    if (mode == kModeSet) {
      LogDetail("MSRadioCommand can't set radio parameters while connected over the radio");
      *mask = 0;
      return proto::kRefusedSetting;
    }
    if (rver != nullptr) {
      *rver = {};
    }
    int32_t channel = connection.radioChannel;
    int32_t subChannel = connection.radioSubChannel;
    // Both rch and rsch are reported done here, even when one was not requested or its pointer is
    // null.
    if (connection.configureRadio != 0) {
      // The modem was programmed with these when the connection was made.
      if (rch != nullptr) {
        *rch = channel;
      }
      if (rsch != nullptr) {
        *rsch = subChannel;
      }
      *mask = setting::kRch | setting::kRsch;
      LogDetail("MSRadioCommand knows the RCH is %d and RSCH is %d (can't get RVER)", channel,
                subChannel);
      return proto::kOk;
    }
    // Both items are always asked for. When the caller passes null, the local copies receive the
    // values, so the log line still has numbers.
    uint32_t wq3Mask = setting::kRch | setting::kRsch;
    const int rc = Wq3Config(rch != nullptr ? rch : &channel, rsch != nullptr ? rsch : &subChannel,
                             nullptr, kModeGet, &wq3Mask);
    *mask = wq3Mask;
    LogDetail(
        "MSRadioCommand asked the Wq3 and found the RCH is %d and RSCH is %d (can't get RVER)",
        rch != nullptr ? *rch : channel, rsch != nullptr ? *rsch : subChannel);
    return rc;
  }

  // Old firmware without an Rva has no route to the radio.
  if (OldFirmware()) {
    if (info.typeCode != device_type::kRva) {
      *mask = 0;
      return proto::kNoAnswer;
    }
    // The old Rva reaches its radio modem through its terminal mode; "term" again leaves it.
    size_t written = 0;
    // The opening "term" is written raw, without waiting for an answer. The 500 ms pauses on
    // either side give the logger time to change mode.
    DSWrite(*this, "term\r", 5, written);
    Echo(2, "term\r");
    DelayMs(kTermPauseMs, *pump);
    const int rc = Wq3Config(rch, rsch, rver, mode, mask);
    DelayMs(kTermPauseMs, *pump);
    Exchange ex(32);
    // The answer to the closing "term" is ignored; the result of Wq3Config is what is returned.
    Ask(ex, "term\r", '>', 1500);
    return rc;
  }

  uint32_t failed = 0;
  uint32_t got = 0;
  int result = proto::kOk;
  if (mode == kModeSet) {
    if ((requested & setting::kRch) != 0 && rch != nullptr) {
      WriteRadioItem(false, *rch, &got, &failed, &result);
    }
    if ((requested & setting::kRsch) != 0 && rsch != nullptr) {
      WriteRadioItem(true, *rsch, &got, &failed, &result);
    }
  } else {
    // rver is read first. If that shows there is no radio, the rch and rsch reads are skipped.
    if ((requested & setting::kRver) != 0 && rver != nullptr) {
      Exchange ex(32);
      for (uint32_t attempt = 0; attempt < retries; ++attempt) {
        const int rc = Ask(ex, "get -rver\r", '>', kRadioTimeoutMs);
        // An empty answer does not set the failed bit, so a radio that never answers ends as
        // kNothingDone and not as a failure.
        if (rc == proto::kEmptyAnswer) {
          result = proto::kNothingDone;
          continue;
        }
        if (rc < 0) {
          failed |= setting::kRver;
          result = rc;
          continue;
        }
        if (ex.Has("No Radio")) {
          result = proto::kNoRadio;
          failed |= setting::kRver;
          break;
        }
        const std::string_view word = ReadWord(RadioValueOf(ex.answer), 8);
        // For this case, result becomes kNoRadio but the failed bit stays clear, so only the
        // detail log is written.
        if (word.substr(0, 2) == "00") {
          // A radio that reports version 00.. is not fitted.
          result = proto::kNoRadio;
          *rver = {};
          break;
        }
        // Only four hexadecimal digits, such as "1A2F", are accepted; any other word is asked
        // again.
        if (IsFourHexDigits(word)) {
          CopyTruncated(*rver, word);
          LogDetail("MSRadioCommand found rver %s (%d ms)", rver->data(), static_cast<int>(ex.ms));
          got |= setting::kRver;
          failed &= ~setting::kRver;
          break;
        }
        failed |= setting::kRver;
      }
      if ((failed & setting::kRver) != 0) {
        LogDetail("MSRadioCommand could not find rver (%d ms)", static_cast<int>(ex.ms));
      }
    }
    if (result != proto::kNoRadio) {
      if ((requested & setting::kRch) != 0 && rch != nullptr) {
        ReadRadioItem(false, rch, &got, &failed, &result);
      }
      if ((requested & setting::kRsch) != 0 && rsch != nullptr) {
        ReadRadioItem(true, rsch, &got, &failed, &result);
      }
    }
  }

  // With no radio and nothing read, only a detail line is logged and the code is returned
  // unchanged. Any other failure becomes kPartlyFailed when something was got.
  if ((result == proto::kNothingDone || result == proto::kNoRadio) && got == 0) {
    LogDetail("MSRadioCommand couldn't find a radio (%d ms)", Since(start));
  } else if (result < 0 || failed != 0) {
    if (got != 0) {
      result = proto::kPartlyFailed;
    }
    LogFailure("MSRadioCommand failed with error %d setting %d (%d ms)", result,
               static_cast<int>(failed), Since(start));
  }
  *mask = got;
  return result;
}

}  // namespace vesk
