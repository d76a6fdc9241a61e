// The logger's plain settings as one table: each row a text or number that the command line reads
// with "get -WORD" and writes with "set -WORD VALUE", and what the log calls it. One get and one
// set (QUORL_Protocol::SettingCommand) walk a row; settings with a shape of their own (name,
// serial number, position, port lists, PADC, trait, radio) keep their own functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "device/channel/answer_parsing.h"
#include "device/channel/protocol_codes.h"
#include "device/channel/quorl_protocol.h"
#include "device/record/device_info.h"

namespace vesk {

enum class SettingKind { kText, kNumber };
// Which loggers hold a setting: those whose kind has a capability, or those with a cellular modem.
enum class SettingHolder { kCapability, kCellular };
// Where the value starts in the answer: at its start, or after its first carriage return.
enum class AnswerStart { kStart, kAfterFirstCR };

struct SettingRow {
  const char* command;  // the log's name for it: "APNCommand"
  const char* word;     // "apn": "get -apn\r", "set -apn VALUE\r"
  SettingKind kind;
  SettingHolder holder;
  uint32_t capability = 0;     // with SettingHolder::kCapability
  size_t answerCapacity = 32;  // bytes of the answer kept
  size_t textCapacity = 0;     // characters a text read keeps
  AnswerStart start = AnswerStart::kStart;
  SetConfirm confirm = SetConfirm::kOk;
  SetRefusal refusal = SetRefusal::kRefused;
  const char* setWhat;                        // "set APN to"
  const char* foundWhat;                      // "found APN"
  const char* missingWhat = "";               // a number: "could not find device report mode"
  int unreadable = proto::kBadAnswer;         // a number: the code of an answer without one
  bool nonNegative = false;                   // a number below 0 is refused before anything is sent
  bool (*valid)(std::string_view) = nullptr;  // a text that fails it is refused unsent
  const char* formerWord = nullptr;           // the word older firmware reads it by ("teakey")
  bool secret = false;                        // logged as ******** (a password, a key)
};

// The value a row reads into or writes from: a text field, or a number.
struct SettingValue {
  std::span<char> text = {};
  int32_t* number = nullptr;
};

inline constexpr SettingRow kSettingRows[] = {
    {.command = "DeviceIDCommand",
     .word = "devid",
     .kind = SettingKind::kText,
     .holder = SettingHolder::kCapability,
     .capability = capability::kLoggerIdentity,
     .textCapacity = 8,
     .refusal = SetRefusal::kTextRefused,
     .setWhat = "set DeviceID to",
     .foundWhat = "found DeviceID"},
    {.command = "SiteCommand",
     .word = "site",
     .kind = SettingKind::kText,
     .holder = SettingHolder::kCapability,
     .capability = capability::kLoggerIdentity,
     .textCapacity = 25,
     .refusal = SetRefusal::kTextRefused,
     .setWhat = "set site to",
     .foundWhat = "found site name"},
    {.command = "VeskBuildCommand",
     .word = "build",
     .kind = SettingKind::kText,
     .holder = SettingHolder::kCapability,
     .capability = capability::kBuildInfo,
     .textCapacity = 16,
     .start = AnswerStart::kAfterFirstCR,
     .setWhat = "set VeskBuild number to",
     .foundWhat = "found VeskBuild info"},
    {.command = "APNCommand",
     .word = "apn",
     .kind = SettingKind::kText,
     .holder = SettingHolder::kCellular,
     .answerCapacity = 64,
     .textCapacity = 35,
     .refusal = SetRefusal::kTextRefused,
     .setWhat = "set APN to",
     .foundWhat = "found APN"},
    {.command = "APNUserCommand",
     .word = "user",
     .kind = SettingKind::kText,
     .holder = SettingHolder::kCellular,
     .answerCapacity = 64,
     .textCapacity = 35,
     .refusal = SetRefusal::kTextRefused,
     .setWhat = "set APN user name to",
     .foundWhat = "found APN user name"},
    {.command = "APNPasswdCommand",
     .word = "passwd",
     .kind = SettingKind::kText,
     .holder = SettingHolder::kCellular,
     .answerCapacity = 64,
     .textCapacity = 35,
     .refusal = SetRefusal::kTextRefused,
     .setWhat = "set APN password to",
     .foundWhat = "found APN password",
     .secret = true},
    {.command = "AuthKeyCommand",
     .word = "authkey",
     .kind = SettingKind::kText,
     .holder = SettingHolder::kCellular,
     .answerCapacity = 64,
     .textCapacity = 32,
     .refusal = SetRefusal::kTextRefused,
     .setWhat = "set authkey to",
     .foundWhat = "found authkey",
     .valid = IsAuthKey,
     .formerWord = "teakey",
     .secret = true},
    {.command = "HostCommand",
     .word = "host",
     .kind = SettingKind::kText,
     .holder = SettingHolder::kCellular,
     .answerCapacity = 96,
     .textCapacity = 63,
     .refusal = SetRefusal::kTextRefused,
     .setWhat = "set remote host name to",
     .foundWhat = "found the remote host name"},
    {.command = "IPPortCommand",
     .word = "ipport",
     .kind = SettingKind::kNumber,
     .holder = SettingHolder::kCellular,
     .setWhat = "set ipport to",
     .foundWhat = "found device ipport",
     .missingWhat = "could not find device ipport",
     .unreadable = proto::kEmptyAnswer},
    {.command = "ReportCommand",
     .word = "report",
     .kind = SettingKind::kNumber,
     .holder = SettingHolder::kCapability,
     .capability = capability::kLoggerIdentity,
     .setWhat = "set report mode to",
     .foundWhat = "found device report mode",
     .missingWhat = "could not find device report mode"},
    {.command = "TimeZoneCommand",
     .word = "tz",
     .kind = SettingKind::kNumber,
     .holder = SettingHolder::kCapability,
     .capability = capability::kLoggerIdentity,
     .setWhat = "set time zone to",
     .foundWhat = "found device time zone",
     .missingWhat = "could not find device time zone"},
    {.command = "WakeCommand",
     .word = "w",
     .kind = SettingKind::kNumber,
     .holder = SettingHolder::kCapability,
     .capability = capability::kWakeAndPadc,
     .start = AnswerStart::kAfterFirstCR,
     .confirm = SetConfirm::kOkOrOldPrompt,
     .setWhat = "set device measurement interval to",
     .foundWhat = "found device measurement interval",
     .missingWhat = "could not find device measurement interval",
     .nonNegative = true},
    {.command = "RmodeCommand",
     .word = "r",
     .kind = SettingKind::kNumber,
     .holder = SettingHolder::kCapability,
     .capability = capability::kRadioMode,
     .confirm = SetConfirm::kOkOrOldPrompt,
     .setWhat = "set rmode to",
     .foundWhat = "found rmode",
     .missingWhat = "could not find device rmode"},
    {.command = "DataParameterCommand",
     .word = "data",
     .kind = SettingKind::kNumber,
     .holder = SettingHolder::kCapability,
     .capability = capability::kDataParameter,
     .setWhat = "set data parameter to",
     .foundWhat = "found data parameter",
     .missingWhat = "could not find device data parameter"},
};

// The row of a command word; a word without a row does not compile.
consteval const SettingRow& SettingRowOf(std::string_view word) {
  for (const SettingRow& row : kSettingRows) {
    if (std::string_view(row.word) == word) {
      return row;
    }
  }
  throw "no settings row has this word";
}

// A text field of a DeviceInfo as a row's value (no field: the command reports -10).
template <size_t N>
SettingValue TextValue(FixedText<N>* field) {
  return field != nullptr ? SettingValue{.text = std::span<char>(*field), .number = nullptr}
                          : SettingValue{};
}
inline SettingValue NumberValue(int32_t* number) {
  return SettingValue{.text = {}, .number = number};
}

}  // namespace vesk
