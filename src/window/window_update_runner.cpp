/*
 * Makes the desktop program's update runner. One WindowUpdates, shared by all copies of the
 * returned lambda, owns an UpdaterState that outlives each run. Run copies the window's request
 * into that state, calls RunUpdate and turns the outcome into an UpdateRunResult, adding whether
 * the port was refused and whether a failed run had already touched the device.
 */
#include "window/window_update_runner.h"

#include <memory>

#include "bsl/bsl_host.h"
#include "device/link/vesk_protocol.h"
#include "update/run_update.h"
#include "update/stop_points.h"
#include "update/updater_state.h"

namespace vesk {

namespace {

class WindowUpdates {
 public:
  UpdateRunResult Run(const UpdateRequest& request, UpdateFrontEnd& frontEnd) {
    state_.log = request.log;
    // The engines are made once, at the first run, after the build configuration is applied, and
    // later runs reuse them.
    if (!state_.bslHost) {
      ApplyBuildConfiguration(state_);
      state_.CreateEngines();
    }
    // The window's choices at the moment Start was pressed.
    state_.commPortName = request.commPortName;
    // The port list is narrowed to the one port chosen in the window, at index 0.
    state_.portList = {CommPortEntry{request.commPortName, request.portDescription, 0}};
    state_.selectedPortIndex = 0;
    state_.productName = request.productName;
    state_.windowCaption = request.caption;
    state_.dataFolder = request.dataFolder;
    state_.sensorType = request.sensorType;
    state_.repMode = request.repMode;
    state_.factoryMode = request.factoryMode;
    state_.replaceSerialNumber = request.replaceSerialNumber;
    state_.newSerialNumber = request.newSerialNumber;
    state_.dontEraseData = request.dontEraseData;
    // The image to be written: the one the window shows (a firmware file may have replaced it).
    if (request.bslHost != nullptr) {
      state_.bslHost->image = request.bslHost->image;
    }
    state_.updaterFirmwareVersion = request.updaterFirmwareVersion;
    state_.progressStep = request.progressStep;
    state_.progressPerBlock = request.progressPerBlock;

    const UpdateOutcome outcome = RunUpdate(state_, frontEnd);
    UpdateRunResult run;
    run.result = outcome.result;
    run.showNotice = outcome.showNotice;
    run.noticeDeviceType = outcome.noticeDeviceType;
    // A missing link or protocol counts as not denied.
    run.portDenied = outcome.result < 0 && state_.link && state_.link->protocol &&
                     state_.link->protocol->lastOpenError.trouble == PortTrouble::kDenied;
    run.unfinished = outcome.result < 0 && state_.stage.load() != UpdateStage::kUntouched;
    return run;
  }

 private:
  UpdaterState state_;
};

}  // namespace

UpdateRunner MakeUpdateRunner() {
  auto updates = std::make_shared<WindowUpdates>();
  return [updates](const UpdateRequest& request, UpdateFrontEnd& frontEnd) {
    return updates->Run(request, frontEnd);
  };
}

}  // namespace vesk
