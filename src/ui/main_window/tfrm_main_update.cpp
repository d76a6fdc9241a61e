// Start and the end of an update: the window's side of a run. The run itself goes on a worker
// thread; the window stays live and hears from it through the front end.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "ui/main_window/port_permission.h"
#include "ui/main_window/qt_front_end.h"
#include "ui/main_window/tfrm_main.h"
#include "ui/main_window/user_texts.h"
#include "update/update_procedures.h"

namespace vesk {

void TfrmMain::btnStartClick() {
  btnStart->setEnabled(false);
  btnClose->setEnabled(false);
  UpdateFirmware1->setEnabled(false);
  timerStart->start();
}

void TfrmMain::UpdateFirmware1Click() {
  // The buttons are left as they are; the run disables them itself.
  UpdateFirmware1->setEnabled(false);
  timerStart->start();
}

UpdateRequest TfrmMain::MakeUpdateRequest() const {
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
  request.newSerialNumber = newSNstr->text().toStdString();
  request.log = log_.get();
  request.bslHost = bslHost_.get();
  return request;
}

void TfrmMain::timerStartTimer() {
  timerStart->stop();
  if (state_.busy) {
    return;
  }
  cbCommPort->setEnabled(false);
  btnStart->setEnabled(false);
  btnClose->setEnabled(false);
  UpdateFirmware1->setEnabled(false);
  // A new image must not replace the one being written.
  OpenFirmwareFile1->setEnabled(false);
  state_.busy = true;
  frontEnd_->SetKeepGoing(true);
  frontEnd_->SetProgress(0);
  statusBar->setValue(0);
  setCursor(Qt::WaitCursor);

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
    QMetaObject::invokeMethod(
        this, [this, result] { FinishUpdate(result); }, Qt::QueuedConnection);
  });
}

void TfrmMain::FinishUpdate(const UpdateRunResult& run) {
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
  btnStart->setEnabled(true);
  btnStart->setDefault(false);
  btnClose->setEnabled(true);
  btnClose->setDefault(true);
  UpdateFirmware1->setEnabled(true);
  OpenFirmwareFile1->setEnabled(state_.repMode);
  // The serial-number choice is for one run only: the check mark, the box and the choice itself
  // are all cleared, so that the next run cannot write an empty serial number.
  PromptforSerialNumber1->setChecked(false);
  state_.replaceSerialNumber = false;
  newSNstr->setVisible(false);
  newSN->setVisible(false);
  newSNstr->clear();
  cbCommPort->setEnabled(true);
  unsetCursor();
  state_.busy = false;
  emit updateFinished(result);
}

void TfrmMain::JoinWorker() {
  if (!worker_.joinable()) {
    return;
  }
  // The worker may still be waiting for a box or posting to this thread: keep serving it.
  while (!workerDone_.load()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  // FinishUpdate, run from the loop above, may have joined it already.
  if (worker_.joinable()) {
    worker_.join();
  }
}

}  // namespace vesk
