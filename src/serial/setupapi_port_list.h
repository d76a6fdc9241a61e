// The Windows device list of serial ports, as rules over a small set of SetupAPI calls.
//
// The rules (which devices count, the description from the friendly name, the maker's cable
// recognised by its instance id and its friendly name rewritten) are plain code over the
// SetupApiCalls seam, so they run and are tested on every platform; only the seam's real
// implementation needs Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serial/comm_port_enum.h"

namespace vesk {

class SetupApiCalls {
 public:
  virtual ~SetupApiCalls() = default;
  // Opens the list of present devices of the "Ports" setup class. False when the class or the
  // list cannot be had.
  virtual bool OpenPortsClass() = 0;
  // Makes device `index` of the list the current one; false past the last.
  virtual bool SelectDevice(uint32_t index) = 0;
  // The "PortName" value in the current device's hardware key; nothing when the key or the
  // value cannot be read.
  virtual std::optional<std::string> PortName() = 0;
  // The current device's friendly name, when it has one.
  virtual std::optional<std::string> FriendlyName() = 0;
  // The current device's instance id ("USB\VID_0403&PID_8414\NORQUIL_YBK[A12]").
  virtual std::optional<std::string> InstanceId() = 0;
  // Writes the current device's friendly name back. It fails without administrator rights, and
  // that is fine: the list shows the right name either way.
  virtual void SetFriendlyName(const std::string& name) = 0;
  // Frees the device list.
  virtual void ClosePortsClass() = 0;
};

// Lists the serial ports of the device list, unsorted, at most `capacity` of them. Returns the
// number found; a failing call ends the list with the ports found so far.
int32_t EnumSetupApiPorts(SetupApiCalls& api, std::vector<CommPortEntry>& entries, size_t capacity);

// The number of a Windows port name ("COM12" gives 12); nothing for names that are not "COM"
// followed by a digit.
std::optional<int32_t> ComPortNumber(const std::string& portName);

}  // namespace vesk
