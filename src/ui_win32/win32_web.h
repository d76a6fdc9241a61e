// The web features of the Windows window: the version check (quiet at start-up, or asked for
// from the Help menu) with its answer in message boxes and the link opened in the browser.
#pragma once

#include "window/main_window_options.h"

namespace vesk {

// What MainWindowOptions::checkVersion does on Windows. The request runs on a thread of its own
// while the window keeps serving its messages.
void CheckForNewerVersionWin32(const VersionCheckRequest& request);

// The maker's web service as this program finds it: VESKBSL_WEB_HOST, else the "WebHost" value
// of the registry key the window keeps its settings in, else Norquil's own.
std::string Win32WebHost();

}  // namespace vesk
