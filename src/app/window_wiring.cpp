/*
 * Builds the main window's options, including a port-listing callback backed by one shared
 * SystemPorts, whose never-opened serial object only carries the caller's log into CommPortEnum.
 */
#include "app/window_wiring.h"

#include <memory>

#include "serial/comm_port_enum.h"
#include "serial/posix_serial_backend.h"
#include "serial/vesk_serial.h"
#include "ui/main_window/port_permission.h"

namespace vesk {

namespace {

// The port list's log carrier: a port that is never opened, lending CommPortEnum the log.
class SystemPorts {
 public:
  int32_t List(VeskLog* log, std::vector<CommPortEntry>& entries, size_t capacity, bool findAll) {
    if (!lister_) {
      // The system lister is created on the first listing and reused afterwards.
      lister_ = MakeSystemPortLister();
    }
    carrier_.log = log;
    return CommPortEnum(&carrier_, entries, capacity, findAll, *lister_);
  }

 private:
  PosixSerialBackend unopened_;
  // Declared after unopened_, so that backend is constructed before carrier_ takes a reference to
  // it.
  VeskSerial carrier_{unopened_};
  std::unique_ptr<SystemPortLister> lister_;
};

}  // namespace

MainWindowOptions MakeMainWindowOptions(std::vector<std::string> arguments) {
  MainWindowOptions options;
  options.arguments = std::move(arguments);
  // Shared, so every copy of the callback uses the same SystemPorts and its one lister.
  auto ports = std::make_shared<SystemPorts>();
  options.listPorts = [ports](VeskLog* log, std::vector<CommPortEntry>& entries, size_t capacity,
                              bool findAll) {
    return ports->List(log, entries, capacity, findAll);
  };
  options.portPermissionDenied = PortPermissionDenied;
  return options;
}

}  // namespace vesk
