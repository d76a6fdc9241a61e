#include "ui/wiring/main_window_wiring.h"

#include <cstdlib>
#include <memory>
#include <sstream>

#include "serial/comm_port_enum.h"
#include "serial/platform_serial_backend.h"
#include "serial/vesk_serial.h"
#include "ui/web/tfrm_web.h"
#include "ui/web/web_actions.h"
#include "window/port_permission.h"
#include "window/window_update_runner.h"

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
    if (result < 0) {
      entries.clear();
      result = 0;
    }
    return AddExtraPorts(entries, capacity) ? 1 : result;
  }

 private:
  // A simulator's pseudo-terminal is no serial device the system lists; VESKBSL_EXTRA_PORTS
  // (paths separated by ":") puts such ports at the end of the list.
  static bool AddExtraPorts(std::vector<CommPortEntry>& entries, size_t capacity) {
    const char* extra = std::getenv("VESKBSL_EXTRA_PORTS");
    if (extra == nullptr) {
      return false;
    }
    bool added = false;
    std::istringstream paths(extra);
    std::string path;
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

MainWindowOptions MakeMainWindowOptions(std::vector<std::string> arguments) {
  MainWindowOptions options;
  options.arguments = std::move(arguments);
  auto ports = std::make_shared<SystemPorts>();
  options.listPorts = [ports](VeskLog* log, std::vector<CommPortEntry>& entries, size_t capacity,
                              bool findAll) {
    return ports->List(log, entries, capacity, findAll);
  };
  options.portPermissionDenied = PortPermissionDenied;
  options.runUpdate = MakeUpdateRunner();
  // The feedback window carries the version check too; it is made once, as the main window's child.
  options.checkVersion = [](const VersionCheckRequest& request) {
    TfrmWeb& web = WebWindowOf(static_cast<QWidget*>(request.window));
    web.SetLog(request.log);
    CheckForNewerVersion(web, !request.quiet, request.updaterFirmwareVersion,
                         request.versionFinderPath, request.productName);
  };
  options.sendFeedback = [](const FeedbackRequest& request) {
    SendFeedbacktoNorquil(
        WebWindowOf(static_cast<QWidget*>(request.window)), request.log,
        {request.windowCaption, request.softwareVersion, request.errorLogPath, ""});
  };
  return options;
}

}  // namespace vesk
