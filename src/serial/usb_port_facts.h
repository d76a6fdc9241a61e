// How a port that the Linux device list reports is named and numbered in the port list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "serial/comm_port_enum.h"

namespace vesk {

// What the system's device list says about one port.
struct PortFacts {
  std::string path;  // "/dev/ttyUSB0"
  bool usb = false;
  int vendorId = 0;
  int productId = 0;
  std::string serialNumber;  // USB serial number text, "" when none
  std::string product;       // USB product text, "" when none
};

// The list entry of a port: the device path as its name, a number that sorts the built-in ports
// (ttyS0 is 1, as COM1 is) before USB adapters (ttyUSB0 is 101) and modems (ttyACM0 is 201),
// and a description from the USB product text. The maker's cable is named as on Windows.
// Nothing when the path does not fit the name field.
std::optional<CommPortEntry> DescribePort(const PortFacts& facts);

// The sort number of a device path (see DescribePort).
int32_t PortNumberOfPath(const std::string& path);

// The device path that find-all probes for port `number` (1 to 16): /dev/ttyS0 to /dev/ttyS15,
// the built-in ports that a device list may miss.
std::string ProbePathForNumber(int number);

}  // namespace vesk
