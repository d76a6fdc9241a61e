/*
 * Turns the fields GetVersionEx reports into one line for the feedback form. The platform id,
 * major and minor versions pick a family name, then the service pack text and the numbers follow.
 * WindowsVersionText takes the fields as given. ThisWindowsVersionText exists only on Windows; it
 * fills the fields from the running system and falls back to all-zero fields when the call fails.
 */
#include "web/windows_version.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vesk {

std::string WindowsVersionText(const WindowsVersion& v) {
  constexpr uint32_t kPlatformWindows = 1;  // VER_PLATFORM_WIN32_WINDOWS
  constexpr uint32_t kPlatformNt = 2;       // VER_PLATFORM_WIN32_NT
  std::string text;
  uint32_t build = v.build;
  if (v.platformId == kPlatformWindows) {
    if (v.major == 4) {
      text = v.minor == 0    ? "Windows 95 "
             : v.minor == 10 ? "Windows 98 "
             : v.minor == 90 ? "Windows ME "
                             : "";
    } else {
      text = "Unknown Win32 ";
    }
    // In the Windows 95 family only the low 16 bits are the build number, so 0x040A08AE gives
    // build 2222.
    build &= 0xFFFF;
    text += v.servicePack;
  } else if (v.platformId == kPlatformNt) {
    if (v.major == 6) {
      text = "Windows Vista ";
    } else if (v.major > 5) {
      text = "Unknown WinNT ";
    } else if (v.major == 5) {
      text = v.minor == 0   ? "Windows 2000 "
             : v.minor == 1 ? "Windows XP "
             : v.minor == 2 ? "Windows Server 2003 "
                            : "";
    } else {
      text = "Windows NT " + std::to_string(v.major) + "." + std::to_string(v.minor) + " ";
    }
    text += v.servicePack;
  } else {
    text = "Unknown Windows Platform " + v.servicePack;
  }
  // Example: platform 2, version 4.0, build 1381 and no service pack give "Windows NT 4.0
  // (Version 4.0 build 1381)", with two spaces because the empty service pack still follows the
  // family's trailing space.
  return text + " (Version " + std::to_string(v.major) + "." + std::to_string(v.minor) + " build " +
         std::to_string(build) + ")";
}

#ifdef _WIN32
std::string ThisWindowsVersionText() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) {
    // With all-zero fields the text is "Unknown Windows Platform  (Version 0.0 build 0)".
    return WindowsVersionText({});
  }
#pragma GCC diagnostic pop
  return WindowsVersionText({info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion,
                             info.dwBuildNumber, info.szCSDVersion});
}
#endif

}  // namespace vesk
