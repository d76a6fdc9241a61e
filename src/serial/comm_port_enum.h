// CommPortEnum: the list of serial ports the user picks from.
//
// The platform supplies its device list and a way to open a port exactly as DSOpen does
// (SystemPortLister); the rules on top of it are the same everywhere: ports sorted by number,
// " (busy)" after a port another program holds, find-all probing of ports 1 to 16 that the device
// list missed, and the product names of the maker's USB cable and the Wq3 radio modem.
//
// Result codes of CommPortEnum:
//   >= 0  the list is built: the number of ports the device list found, or 1 when a probe added
//         a port or there is no device list (the count of entries tells whether it is empty)
//   -11   a capacity of 0
//   -1    the platform's device list failed (logged with the carrier's port name as source) and
//         no probe found a port
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

struct VeskSerial;

// Widths of the fields as the window has them, terminating NUL included: longer texts are cut.
inline constexpr size_t kCommPortNameWidth = 24;
inline constexpr size_t kCommPortDescriptionWidth = 64;

struct CommPortEntry {
  std::string name;         // what DSOpen is given and the settings store: "COM4", "/dev/ttyUSB0"
  std::string description;  // what the list shows: "COM4 USB Serial Port (busy)"
  int32_t number = 0;       // the sort key, taken from the name (4 for COM4)
  bool busy = false;        // the open test failed: another program holds the port
  bool denied = false;      // ... because this user may not open it (then also busy)
};

// What opening a port (and closing it again at once) found.
enum class PortOpenResult {
  kOpened,  // the port exists and is free
  kBusy,    // the port exists but cannot be had now (held, not responding)
  kAbsent,  // there is no such port
  kDenied,  // the port exists but this user may not open it
};

// The platform's side of the list.
class SystemPortLister {
 public:
  virtual ~SystemPortLister() = default;
  // False on a platform without a device list: the list is then built by probing alone.
  virtual bool HasDeviceList() const { return true; }
  // The present serial ports, at most `capacity`, unsorted, each with name, description and
  // number filled in (the maker's cable already named). Negative: the system's error, negated.
  virtual int32_t EnumSystemPorts(std::vector<CommPortEntry>& entries, size_t capacity) = 0;
  // Whether the port could be opened as DSOpen opens it (read and write, exclusive), found
  // without changing anything of it: its settings stay as another program may have set them.
  virtual PortOpenResult TryOpen(const std::string& name) = 0;
  // The port that find-all probes for number 1 to 16 ("COM3" on Windows).
  virtual std::string ProbeName(int number) const = 0;
};

// The lister of the platform this program was built for.
std::unique_ptr<SystemPortLister> MakeSystemPortLister();

// Builds the list into `entries` (at most `capacity` entries). `carrier` only lends its log and
// port name to the failure line; it may be null.
int32_t CommPortEnum(VeskSerial* carrier, std::vector<CommPortEntry>& entries, size_t capacity,
                     bool findAll, SystemPortLister& system);

}  // namespace vesk
