// What the feedback form says about the computer it was sent from.
#pragma once

#include <cstdint>
#include <string>

namespace vesk {

// Windows version information as GetVersionEx reports it.
struct WindowsVersion {
  uint32_t platformId = 0;  // 1 the Windows 95 family, 2 NT
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  std::string servicePack;  // "Service Pack 3", or empty
};

// "Windows XP Service Pack 3 (Version 5.1 build 2600)": the text the maker's support staff have
// always received from Windows computers.
std::string WindowsVersionText(const WindowsVersion& version);

// The text for this computer: on Windows the one above; elsewhere the system's own name for
// itself with its kernel ("Debian GNU/Linux 12 (bookworm) (Kernel linux 6.1.0-18-amd64,
// x86_64)").
std::string ComputerInformation();

}  // namespace vesk
