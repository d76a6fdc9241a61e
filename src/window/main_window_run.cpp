// Start and the end of an update: the window's side of a run. The run itself goes on a worker
// thread; the window stays live and hears from it through the front end.
#include "update/update_procedures.h"
#include "window/main_window_model.h"
#include "window/port_permission.h"
#include "window/user_texts.h"
#include "window/window_front_end.h"

namespace vesk {

void MainWindowModel::btnStartClick() {
  view_.SetEnabled({WindowItem::kStart}, false);
  view_.SetEnabled({WindowItem::kClose}, false);
  view_.SetEnabled({WindowItem::kUpdateFirmware}, false);
  view_.StartTimer(WindowTimer::kStart);
}

void MainWindowModel::UpdateFirmware1Click() {
  // The buttons are left as they are; the run disables them itself.
  view_.SetEnabled({WindowItem::kUpdateFirmware}, false);
  view_.StartTimer(WindowTimer::kStart);
}

UpdateRequest MainWindowModel::MakeUpdateRequest() const {
  UpdateRequest request;
  request.commPortName = state_.commPortName;
  request.portDescription = PortDescription();
  request.productName = state_.productName;
  request.caption = caption_;
  request.dataFolder = state_.dataFolder;
  request.sensorType = state_.sensorType;
  request.updaterFirmwareVersion = state_.updaterFirmwareVersion;
  request.progressStep = state_.progressStep;
  request.progressPerBlock = state_.progressPerBlock;
  request.digitalSensorMode = state_.digitalSensorMode;
  request.repMode = state_.repMode;
  request.factoryMode = state_.factoryMode;
  request.replaceSerialNumber = state_.replaceSerialNumber;
  request.dontEraseData = state_.dontEraseData;
  request.newSerialNumber = view_.SerialNumberText();
  request.log = log_.get();
  request.bslHost = bslHost_.get();
  return request;
}

void MainWindowModel::StartRun() {
  if (state_.busy) {
    return;
  }
  view_.SetEnabled({WindowItem::kPortList}, false);
  view_.SetEnabled({WindowItem::kStart}, false);
  view_.SetEnabled({WindowItem::kClose}, false);
  view_.SetEnabled({WindowItem::kUpdateFirmware}, false);
  // A new image must not replace the one being written.
  view_.SetEnabled({WindowItem::kOpenFirmwareFile}, false);
  state_.busy = true;
  frontEnd_->SetKeepGoing(true);
  frontEnd_->SetProgress(0);
  view_.SetProgress(0);
  ShowBusyCursor();

  JoinWorker();
  // A port this user may not open: say how to get in before anything else is tried (the run
  // would only report the port as in use by another application).
  permissionToldAtStart_ = options_.portPermissionDenied && !state_.commPortName.empty() &&
                           options_.portPermissionDenied(state_.commPortName);
  if (permissionToldAtStart_) {
    TellUser(PortPermissionText(PortDevicePath(state_.commPortName)), "Comm Port Permission",
             MessageStyle::kError);
    FinishUpdate(UpdateRunResult{kUpdateNoConnection});
    return;
  }
  const UpdateRequest request = MakeUpdateRequest();
  UpdateRunner runner = options_.runUpdate;
  workerDone_.store(false);
  worker_ = std::thread([this, request, runner] {
    UpdateRunResult result{-1};
    if (runner) {
      result = runner(request, *frontEnd_);
    } else {
      frontEnd_->TellUser(
          "This copy of the " + request.caption + " was built without its update procedure.",
          "Firmware Loader Error", MessageStyle::kError);
    }
    // Done first, then the post that wakes the window's thread (which may be waiting in
    // JoinWorker for exactly this).
    workerDone_.store(true);
    view_.Post([alive = std::weak_ptr<char>(alive_), this, result] {
      if (alive.lock()) {
        FinishUpdate(result);
      }
    });
  });
}

void MainWindowModel::FinishUpdate(const UpdateRunResult& run) {
  JoinWorker();
  const int32_t result = run.result;
  if (result >= 0 && run.showNotice) {
    ShowCalibrationNotice(run.noticeDeviceType);
  }
  const bool denied =
      run.portDenied || (options_.portPermissionDenied && !state_.commPortName.empty() &&
                         options_.portPermissionDenied(state_.commPortName));
  if (result < 0 && denied && !permissionToldAtStart_) {
    TellUser(PortPermissionText(PortDevicePath(state_.commPortName)), "Comm Port Permission",
             MessageStyle::kError);
  }
  // A run that left the device part-way (its firmware loader waiting, or its settings not back)
  // says so in the status line until the next run: the boxes that told why are gone by now.
  if (result < 0 && run.unfinished) {
    SetRunStatus(UnfinishedUpdateStatus());
  }
  view_.SetEnabled({WindowItem::kStart}, true);
  view_.SetEnabled({WindowItem::kClose}, true);
  view_.SetDefaultButton(WindowItem::kClose);
  view_.SetEnabled({WindowItem::kUpdateFirmware}, true);
  view_.SetEnabled({WindowItem::kOpenFirmwareFile}, state_.repMode);
  // The serial-number choice is for one run only: the check mark, the box and the choice itself
  // are all cleared, so that the next run cannot write an empty serial number.
  state_.replaceSerialNumber = false;
  view_.SetChecked({WindowItem::kReplaceSerialNumber}, false);
  view_.SetVisible({WindowItem::kNewSerialNumber}, false);
  view_.SetText(WindowText::kNewSerialNumber, "");
  view_.SetEnabled({WindowItem::kPortList}, true);
  state_.busy = false;
  ShowBusyCursor();
  view_.UpdateFinished(result);
}

void MainWindowModel::JoinWorker() {
  if (!worker_.joinable()) {
    return;
  }
  // The worker may still be waiting for a box or posting to this thread: keep serving it.
  view_.ServeEventsUntil([this] { return workerDone_.load(); });
  // FinishUpdate, run from the loop above, may have joined it already.
  if (worker_.joinable()) {
    worker_.join();
  }
}

}  // namespace vesk
