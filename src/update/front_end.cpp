/*
 * Maps message styles to beep values, wraps the modal calls so each shown message or choice is
 * logged, and keeps the progress position within 0 to 100.
 */
#include "update/front_end.h"

#include <algorithm>

#include "log/vesk_log.h"

namespace vesk {

unsigned BeepSoundOf(MessageStyle style) {
  switch (style) {
    case MessageStyle::kError:
      return 0x10;
    case MessageStyle::kInformation:
      return 0x40;
    case MessageStyle::kConfirmation:
      return 0x20;
    case MessageStyle::kWarning:
    case MessageStyle::kCustom:
      break;
  }
  // Warning, custom and any value outside the enum all give 0x30.
  return 0x30;
}

void UpdateFrontEnd::TellUser(const std::string& text, const std::string& caption,
                              MessageStyle style) {
  ShowMessage(text, caption, style);
  LogWrite(log_, kLogFailure, "ErrorOK Told User:", "%s", text.c_str());
}

int UpdateFrontEnd::Ask(const std::string& text, const std::string& caption) {
  // Callers compare this -40 with kUpdateCancelled.
  return AskOkCancel(text, caption) ? 1 : -40;
}

int UpdateFrontEnd::Choose(const std::string& text, const std::string& caption,
                           const std::vector<std::string>& choices) {
  const int chosen = ChooseFromList(text, caption, choices);
  // An index outside the list from ChooseFromList becomes -1 and is logged as "none chosen".
  const bool valid = chosen >= 0 && static_cast<size_t>(chosen) < choices.size();
  LogWrite(log_, kLogFailure, "ErrorOK Asked User:", "%s -> %s", text.c_str(),
           valid ? choices[static_cast<size_t>(chosen)].c_str() : "none chosen");
  return valid ? chosen : -1;
}

int UpdateFrontEnd::ChooseFromList(const std::string&, const std::string&,
                                   const std::vector<std::string>&) {
  return -1;
}

void UpdateFrontEnd::SetProgress(int position) {
  // Clamping makes StepProgress safe to overshoot: at 98, StepProgress(4) gives 102, stored and
  // drawn as 100.
  progress_ = std::clamp(position, 0, 100);
  DrawProgress(progress_);
}

void UpdateFrontEnd::StepProgress(int by) {
  SetProgress(progress_ + by);
}

}  // namespace vesk
