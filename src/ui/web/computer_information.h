// What the feedback form says about the computer it was sent from.
#pragma once

#include <string>

#include "web/windows_version.h"

namespace vesk {

// The text for this computer: on Windows the one of web/windows_version.h; elsewhere the system's
// own name for itself with its kernel ("Debian GNU/Linux 12 (bookworm) (Kernel
// linux 6.1.0-18-amd64, x86_64)").
std::string ComputerInformation();

}  // namespace vesk
