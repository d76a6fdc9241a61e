// One get and one set for every row of the settings table, with the log lines each writes.
#include "device/logger_settings/setting_rows.h"

#include <algorithm>
#include <cstring>

namespace vesk {
namespace {

// The text a field holds, up to its NUL and never more than its size less one.
std::string_view FieldText(std::span<char> field) {
  const size_t limit = field.size() - 1;
  return std::string_view(field.data(), ::strnlen(field.data(), limit));
}

void CopyInto(std::span<char> field, std::string_view text) {
  const size_t count = std::min(text.size(), field.size() - 1);
  std::fill(field.begin(), field.end(), '\0');
  std::copy_n(text.begin(), count, field.begin());
}

// What the log shows of a value: a password or key never leaves the program in a log, which the
// feedback form may send to the maker.
std::string_view Shown(const SettingRow& row, std::string_view text) {
  return row.secret ? std::string_view("********") : text;
}

const char* AnswerAt(const SettingRow& row, const char* answer) {
  return row.start == AnswerStart::kAfterFirstCR ? AfterFirstCR(answer) : answer;
}

}  // namespace

int QUORL_Protocol::SettingCommand(const SettingRow& row, SettingValue value, int mode) {
  const bool text = row.kind == SettingKind::kText;
  if (text ? value.text.empty() : value.number == nullptr) {
    return proto::kMissingArgument;
  }
  const bool held =
      row.holder == SettingHolder::kCellular ? TraitHasCellular() == 1 : Can(row.capability);
  if (!held) {
    return proto::kNotSupported;
  }
  Exchange ex(row.answerCapacity);
  const int rc = mode == kModeSet ? SetSetting(row, value, ex) : GetSetting(row, value, ex);
  if (rc < 0) {
    LogFailure("%s failed with error %d (%d ms)", row.command, rc, Ms(ex.ms));
  }
  return rc;
}

int QUORL_Protocol::SetSetting(const SettingRow& row, SettingValue value, Exchange& ex) {
  if (row.kind == SettingKind::kNumber) {
    const int32_t number = *value.number;
    if (row.nonNegative && number < 0) {
      return proto::kOutOfRange;
    }
    const int rc = SendSetting(ex, row.confirm, row.refusal, "set -%s %d\r", row.word, number);
    if (rc > 0) {
      LogDetail("%s %s %d (%d ms)", row.command, row.setWhat, number, Ms(ex.ms));
    }
    return rc;
  }
  const std::string_view text = FieldText(value.text);
  if (row.valid != nullptr && !row.valid(text)) {
    return proto::kOutOfRange;
  }
  const int length = static_cast<int>(text.size());
  const int rc =
      SendSetting(ex, row.confirm, row.refusal, "set -%s %.*s\r", row.word, length, text.data());
  if (rc > 0) {
    const std::string_view shown = Shown(row, text);
    LogDetail("%s %s \"%.*s\" (%d ms)", row.command, row.setWhat, static_cast<int>(shown.size()),
              shown.data(), Ms(ex.ms));
  }
  return rc;
}

int QUORL_Protocol::GetSetting(const SettingRow& row, SettingValue value, Exchange& ex) {
  int rc = AskFormatted(ex, '>', kSettingTimeoutMs, "get -%s\r", row.word);
  const char* asFormer = "";
  if (rc == proto::kRefused && row.formerWord != nullptr) {
    // Older firmware knows the same setting by its former name.
    rc = AskFormatted(ex, '>', kSettingTimeoutMs, "get -%s\r", row.formerWord);
    asFormer = row.formerWord;
  }
  if (rc <= 0) {
    return rc;
  }
  if (row.kind == SettingKind::kNumber) {
    const auto number = ReadInt(AnswerAt(row, ex.answer));
    if (!number) {
      LogDetail("%s %s (%d ms)", row.command, row.missingWhat, Ms(ex.ms));
      return row.unreadable;
    }
    *value.number = *number;
    LogDetail("%s %s %d (%d ms)", row.command, row.foundWhat, *number, Ms(ex.ms));
    return proto::kOk;
  }
  const TextRead read = ReadText(AnswerAt(row, ex.answer), row.textCapacity);
  if (read.code <= 0) {
    return read.code;
  }
  CopyInto(value.text, read.text);
  const std::string_view shown = Shown(row, FieldText(value.text));
  if (*asFormer != '\0') {
    LogDetail("%s %s (as %s) \"%.*s\" (%d ms)", row.command, row.foundWhat, asFormer,
              static_cast<int>(shown.size()), shown.data(), Ms(ex.ms));
  } else {
    LogDetail("%s %s \"%.*s\" (%d ms)", row.command, row.foundWhat, static_cast<int>(shown.size()),
              shown.data(), Ms(ex.ms));
  }
  return read.code;
}

}  // namespace vesk
