/*
 * Lists the system's serial ports for the main window. CommPortEnum runs against a never-opened
 * VeskSerial that only carries the caller's log, then ports from VESKBSL_EXTRA_PORTS are appended.
 * SystemPortList captures one shared SystemPorts, so all copies of its lister share one system
 * lister, made at their first call.
 */
#include "window/system_port_list.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "serial/comm_port_enum.h"
#include "serial/platform_serial_backend.h"
#include "serial/vesk_serial.h"

namespace vesk {
namespace {

// The port list's log carrier: a port that is never opened, lending CommPortEnum the log.
class SystemPorts {
 public:
  int32_t List(VeskLog* log, std::vector<CommPortEntry>& entries, size_t capacity, bool findAll) {
    if (!lister_) {
      lister_ = MakeSystemPortLister();
    }
    carrier_.log = log;
    int32_t result = CommPortEnum(&carrier_, entries, capacity, findAll, *lister_);
    // A failed enumeration is not passed on: the list starts empty with result 0, so extra ports
    // can still be offered.
    if (result < 0) {
      entries.clear();
      result = 0;
    }
    return AddExtraPorts(entries, capacity) ? 1 : result;
  }

 private:
  static bool AddExtraPorts(std::vector<CommPortEntry>& entries, size_t capacity) {
    const char* extra = std::getenv("VESKBSL_EXTRA_PORTS");
    if (extra == nullptr) {
      return false;
    }
    bool added = false;
    std::istringstream paths(extra);
    std::string path;
    // Empty pieces, as in "a::b" or a trailing ":", are skipped, and paths beyond capacity are
    // dropped.
    while (std::getline(paths, path, ':') && entries.size() < capacity) {
      if (!path.empty()) {
        entries.push_back({path, path + " Simulated Port", 0});
        added = true;
      }
    }
    return added;
  }

  PlatformSerialBackend unopened_;
  VeskSerial carrier_{unopened_};
  std::unique_ptr<SystemPortLister> lister_;
};

}  // namespace

PortLister SystemPortList() {
  auto ports = std::make_shared<SystemPorts>();
  return [ports](VeskLog* log, std::vector<CommPortEntry>& entries, size_t capacity, bool findAll) {
    return ports->List(log, entries, capacity, findAll);
  };
}

}  // namespace vesk
