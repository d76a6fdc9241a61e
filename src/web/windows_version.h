// How the feedback form names the Windows it was sent from.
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

#ifdef _WIN32
// The text for the Windows this program runs on.
std::string ThisWindowsVersionText();
#endif

}  // namespace vesk
