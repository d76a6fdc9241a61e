// What the desktop program plugs into its main window: the system's port list, the update
// procedure and the web features.
#pragma once

#include <string>
#include <vector>

#include "window/main_window_options.h"

namespace vesk {

MainWindowOptions MakeMainWindowOptions(std::vector<std::string> arguments);

}  // namespace vesk
