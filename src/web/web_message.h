// A message of the web features as the user is to see it: text, caption, buttons and style.
// The version check and the feedback form decide what to say; the front end shows it.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// The style of the box, which also picks its icon and system sound.
enum class WebDialogType : uint8_t {
  kWarning = 0,
  kError = 1,
  kInformation = 2,
  kConfirmation = 3,
};

struct WebMessage {
  std::string text;
  std::string caption;
  bool yesNo = false;  // Yes and No (Yes the default) instead of a single OK
  WebDialogType type = WebDialogType::kInformation;
};

// Result codes of the web features.
inline constexpr int32_t kWebSendFailed = -1000;   // the feedback could not be sent
inline constexpr int32_t kWebUnreachable = -1001;  // the service could not be reached
inline constexpr int32_t kWebUnreadable = -1002;   // the service's answer made no sense

}  // namespace vesk
