/*
 * Builds the main window's options from the system port list, the permission check and the update
 * runner. Two lambdas route the version check and feedback requests to the main window's single
 * TfrmWeb child.
 */
#include "ui/wiring/main_window_wiring.h"

#include "ui/web/tfrm_web.h"
#include "ui/web/web_actions.h"
#include "window/port_permission.h"
#include "window/system_port_list.h"
#include "window/window_update_runner.h"

namespace vesk {

MainWindowOptions MakeMainWindowOptions(std::vector<std::string> arguments) {
  MainWindowOptions options;
  options.arguments = std::move(arguments);
  options.listPorts = SystemPortList();
  options.portPermissionDenied = PortPermissionDenied;
  options.runUpdate = MakeUpdateRunner();
  // The feedback window carries the version check too; it is made once, as the main window's child.
  options.checkVersion = [](const VersionCheckRequest& request) {
    // request.window must point to the main QWidget, because the cast is not checked.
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
