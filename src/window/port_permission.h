// Whether a serial port is there but closed to this user: on Linux the device belongs to the
// "dialout" group and a user outside it gets "permission denied", which the serial layer reports
// like a busy port. The window tells the user how to get in.
#pragma once

#include <string>

namespace vesk {

bool PortPermissionDenied(const std::string& portName);

// The device file a port name stands for ("ttyUSB0" is /dev/ttyUSB0); the name itself where ports
// are no files.
std::string PortDevicePath(const std::string& portName);

}  // namespace vesk
