// The serial backend of the platform this program was built for.
#pragma once

#ifdef _WIN32
#include "serial/win32_serial_backend.h"
namespace vesk {
using PlatformSerialBackend = Win32SerialBackend;
}
#else
#include "serial/posix_serial_backend.h"
namespace vesk {
using PlatformSerialBackend = PosixSerialBackend;
}
#endif
