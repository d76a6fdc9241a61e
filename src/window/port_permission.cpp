/*
 * Reports whether a port's device file refuses this user read-write access, and gives its path; on
 * non-POSIX platforms nothing is refused.
 */
#include "window/port_permission.h"

#include <cerrno>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>

#include "serial/posix_serial_backend.h"
#endif

namespace vesk {

bool PortPermissionDenied(const std::string& portName) {
#if defined(__unix__) || defined(__APPLE__)
  const std::string path = PosixDevicePath(portName);
  // A missing device fails with another errno, so a vanished port is not reported as refused.
  return ::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
#else
  (void)portName;
  return false;
#endif
}

std::string PortDevicePath(const std::string& portName) {
#if defined(__unix__) || defined(__APPLE__)
  return PosixDevicePath(portName);
#else
  return portName;
#endif
}

}  // namespace vesk
