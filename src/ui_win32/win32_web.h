// The web features of the Windows window: where the maker's web service is. The version check
// and the feedback form are the feedback form model's, through Win32FeedbackForm.
#pragma once

#include <string>

namespace vesk {

// The maker's web service as this program finds it: VESKBSL_WEB_HOST, else the "WebHost" value
// of the registry key the window keeps its settings in, else Norquil's own.
std::string Win32WebHost();

}  // namespace vesk
