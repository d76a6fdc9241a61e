// Start-up of the main window: the product, the switches, the stored settings, the data folder
// and log, the boot-loader host, and the timers that follow the first show; the Settings menu.
#include "bsl/bsl_host.h"
#include "bsl/build_constants.h"
#include "bsl/device_type_table.h"
#include "bsl/embedded_firmware.h"
#include "bsl/firmware_file_messages.h"
#include "bsl/image_names.h"
#include "device/sdi12/vesk_sdi12.h"
#include "log/data_folder.h"
#include "log/vesk_log.h"
#include "serial/platform_serial_backend.h"
#include "update/sensor_type_menu.h"
#include "window/main_window_model.h"
#include "window/user_texts.h"
#include "window/window_front_end.h"

namespace vesk {

namespace {

// The reader the digital sensor sits in, as the labels name it.
constexpr char kSensorConnectWords[] = "Pelmirat and Digital Sensor";
// In a digital-sensor build this is the second connect word, so the instruction line reads
// "Connect Pelmirat to computer comm port." while the comm label uses kSensorConnectWords.
constexpr char kSensorReaderWord[] = "Pelmirat";

}  // namespace

// The build constant picks the mode. A digital build goes through SelectSensorType, which also
// sets the product name, the finder path and the menu's check marks. An instrument build takes the
// name and finder path from the device-type row of the image's kind. FormShow builds caption_ from
// productName, so this has to run first.
void MainWindowModel::ApplyStartupProduct() {
  state_.digitalSensorMode = kBuildDigitalSensorMode;
  if (state_.digitalSensorMode) {
    SelectSensorType(kBuildSensorType);
  } else {
    // An instrument build: the product and its version file are those of the image's kind.
    const DeviceTypeRow& row = DeviceTypeRowOf(kBuildImageDeviceType);
    state_.productName = row.displayName;
    state_.versionFinderPath = row.finderPath;
  }
}

// Later switches never clear earlier ones, and repeated switches change nothing. In a digital
// build, factory mode shows the sensor-type heading and only the menu entries marked factoryMenu;
// every other entry keeps the visibility it already had.
void MainWindowModel::ApplySwitches() {
  // Switches are compared exactly: "-Factory" is not "-factory".
  for (const std::string& argument : options_.arguments) {
    if (argument == "-factory") {
      state_.factoryMode = true;
      state_.repMode = true;
    } else if (argument == "-rep") {
      state_.repMode = true;
    }
  }
  if (state_.repMode) {
    view_.SetEnabled({WindowItem::kOpenFirmwareFile}, true);
  }
  if (state_.factoryMode) {
    view_.SetVisible({WindowItem::kReplaceSerialNumber}, true);
    view_.SetVisible({WindowItem::kDontEraseData}, true);
    if (state_.digitalSensorMode) {
      view_.SetVisible({WindowItem::kSensorTypeSeparator}, true);
      view_.SetVisible({WindowItem::kSetDigitalSensorTo}, true);
      for (size_t i = 0; i < kSensorTypeMenu.size(); ++i) {
        view_.SetVisible({WindowItem::kSensorType, i}, kSensorTypeMenu[i].factoryMenu);
      }
    }
  }
}

// Reads imageText_, so it has to run after FormShow has set that from the loaded image. In an
// instrument build, for example, both connect words are the product name: "Connect to OMB-3 Rain
// Gauge with Comm Port".
void MainWindowModel::ShowProductTexts(const std::string& product,
                                       const std::string& firstConnectWords,
                                       const std::string& secondConnectWord) {
  view_.SetText(WindowText::kUserText2, imageText_);
  view_.SetText(WindowText::kUserText1, "This utility updates " + product + " firmware to");
  view_.SetText(WindowText::kCommLabel, "Connect to " + firstConnectWords + " with Comm Port");
  view_.SetText(WindowText::kConnectLabel,
                "Connect " + secondConnectWord + " to computer comm port.");
}

// The order matters. caption_ has to exist before OpenLogAndEngines, which names the error log
// after it. The stored settings have to be read before that too, since they set the log level.
// FillPortList(true) needs the stored port and the log, and imageText_ needs the boot-loader host
// that OpenLogAndEngines creates.
void MainWindowModel::FormShow() {
  ApplyStartupProduct();
  const std::string firstConnectWords =
      state_.digitalSensorMode ? kSensorConnectWords : state_.productName;
  const std::string secondConnectWord =
      state_.digitalSensorMode ? kSensorReaderWord : state_.productName;

  caption_ = state_.productName + " Firmware Updater";
  view_.SetText(WindowText::kCaption, caption_);
  view_.SetText(WindowText::kApplicationName, state_.productName + " Updater");
  view_.SetText(WindowText::kAboutItem, "About " + caption_);

  ApplySwitches();
  ReadStoredSettings();
  OpenLogAndEngines();

  state_.portList.clear();
  FillPortList(true);

  imageText_ = std::string(ImageName(bslHost_->image));
  ShowProductTexts(state_.productName, firstConnectWords, secondConnectWord);

  state_.progressStep = 1;
  // 35328 / 63442: the upload's reports carry the bar over 69 points for the embedded image.
  state_.progressPerBlock = 0.55685508f;
  state_.updaterFirmwareVersion = kBuildImageVersion;

  // Either branch ends in the quiet web check, because the erase-warning handler starts kWebCheck
  // once its box is closed. Rep and factory runs skip the warning.
  const bool eraseWarning = DeviceTypeRowOf(bslHost_->image.imageDeviceType).eraseWarning;
  if (eraseWarning && !state_.repMode && !state_.factoryMode) {
    view_.StartTimer(WindowTimer::kEraseWarning);
  } else {
    view_.StartTimer(WindowTimer::kWebCheck);
  }
  // This is started as well as the warning or web-check timer, not instead of it. Its handler
  // closes the window.
  if (bslHost_->image.hostStatus < 0) {
    view_.StartTimer(WindowTimer::kConstructorErrors);
  }
}

// A missing or zero find-all value means off. storedPortExists is true only when the key is
// present, even if it is empty. With no key, FillPortList(true) skips the search and silently
// takes the first listed port.
void MainWindowModel::ReadStoredSettings() {
  state_.findAllCommPorts = view_.ReadStoredInt(kStoredFindAllComms).value_or(0) != 0;
  view_.SetChecked({WindowItem::kForceFindAllCommPorts}, state_.findAllCommPorts);
  // Every start logs verbosely; the stored choice is written back but never read.
  state_.verboseLog = true;
  view_.SetChecked({WindowItem::kVerboseErrorFile}, true);
  const std::optional<std::string> port = view_.ReadStoredText(kStoredCommPort);
  state_.storedPortExists = port.has_value();
  state_.commPortName = port.value_or(std::string());
}

// An empty dataFolder option falls back to the user's data folder, found from the program folder.
// The front end is given the same log, so messages from the worker land in this file. The backend
// is created before the host because the host is handed a reference to it. A null firmware option
// keeps the host's compiled-in image.
void MainWindowModel::OpenLogAndEngines() {
  state_.dataFolder =
      options_.dataFolder.empty() ? DataFolder(view_.ProgramFolder()) : options_.dataFolder;
  state_.errorLogPath = ErrorLogPath(state_.dataFolder, caption_);
  log_ = std::make_unique<VeskLog>(state_.errorLogPath.c_str(),
                                   state_.verboseLog ? kLogDetail : kLogFailure, false);
  frontEnd_->SetLog(log_.get());

  hostBackend_ = std::make_unique<PlatformSerialBackend>();
  bslHost_ = std::make_unique<VeskBSLHost>(*hostBackend_, log_.get());
  if (options_.firmware != nullptr) {
    LoadEmbeddedFirmware(bslHost_->image, *options_.firmware);
  }
}

// Each timer is one-shot. kStart leads to StartRun, which returns at once while a run is busy.
// closeConfirmed_ is set before CloseWindow because the view's close handling then asks
// CloseRequested.
void MainWindowModel::TimerFired(WindowTimer timer) {
  switch (timer) {
    case WindowTimer::kStart:
      StartRun();
      break;
    case WindowTimer::kEraseWarning:
      TellUser(EraseWarningText(caption_, state_.productName), "Data Erase Warning",
               MessageStyle::kWarning);
      view_.StartTimer(WindowTimer::kWebCheck);
      break;
    case WindowTimer::kConstructorErrors: {
      const int32_t status = bslHost_->image.hostStatus;
      TellUser(ImageConstructionErrorText(status, caption_), "Application Launch Error",
               MessageStyle::kError);
      LogWrite(log_.get(), kLogFailure, "VeskBSL frmMain",
               "HostBSL class got an constructor error (%d)", status);
      closeConfirmed_ = true;
      view_.CloseWindow();
      break;
    }
    case WindowTimer::kWebCheck:
      RunVersionCheck(true);
      break;
  }
}

// Only the outermost call sets and clears webStatus_. A wait begun while another is in progress
// leaves the status line and cursor as the outer wait set them, and cannot clear them early when
// it returns. The work itself runs synchronously on the window's thread.
template <typename Work>
void MainWindowModel::WhileWaitingOnTheWeb(const std::string& status, Work work) {
  // A second web wait (the start-up check still going) keeps the first one's words.
  const bool outermost = !webStatus_.has_value();
  if (outermost) {
    webStatus_ = status;
    ShowStatusLine();
    ShowBusyCursor();
  }
  work();
  if (outermost) {
    webStatus_.reset();
    ShowStatusLine();
    ShowBusyCursor();
  }
}

// The title is rebuilt from the current product name, so after a sensor-type change it can differ
// from caption_, which is fixed at FormShow. A quiet check shows no status line and no busy
// cursor.
void MainWindowModel::RunVersionCheck(bool quiet) {
  if (!options_.checkVersion) {
    return;
  }
  const VersionCheckRequest request{state_.updaterFirmwareVersion,
                                    state_.versionFinderPath,
                                    quiet,
                                    state_.productName,
                                    state_.productName + " Firmware Updater",
                                    view_.Handle(),
                                    log_.get()};
  if (quiet) {
    // The start-up check says nothing unless there is news.
    options_.checkVersion(request);
    return;
  }
  WhileWaitingOnTheWeb(CheckingVersionStatus(), [&] { options_.checkVersion(request); });
}

void MainWindowModel::CheckforUpdates1Click() {
  RunVersionCheck(false);
}

// The software version sent is imageText_, which holds the loaded image's name rather than the
// build constant.
void MainWindowModel::SendFeedbacktoNorquil1Click() {
  if (!options_.sendFeedback) {
    return;
  }
  const FeedbackRequest request{caption_, imageText_, state_.errorLogPath, view_.Handle(),
                                log_.get()};
  WhileWaitingOnTheWeb(ReachingFeedbackStatus(), [&] { options_.sendFeedback(request); });
}

// The log_ check covers a click that comes before OpenLogAndEngines has created the log. The new
// choice is not stored here.
void MainWindowModel::VerboseErrorFile1Click() {
  state_.verboseLog = !state_.verboseLog;
  view_.SetChecked({WindowItem::kVerboseErrorFile}, state_.verboseLog);
  if (log_) {
    log_->SetLevel(state_.verboseLog ? kLogDetail : kLogFailure);
  }
}

void MainWindowModel::ForceFindAllCommPorts1Click() {
  state_.findAllCommPorts = !state_.findAllCommPorts;
  view_.SetChecked({WindowItem::kForceFindAllCommPorts}, state_.findAllCommPorts);
}

void MainWindowModel::DontEraseData1Click() {
  state_.dontEraseData = !state_.dontEraseData;
  view_.SetChecked({WindowItem::kDontEraseData}, state_.dontEraseData);
}

// The box is shown only while the choice is on. FinishUpdate turns all three parts off again after
// every run.
void MainWindowModel::PromptforSerialNumber1Click() {
  state_.replaceSerialNumber = !state_.replaceSerialNumber;
  view_.SetChecked({WindowItem::kReplaceSerialNumber}, state_.replaceSerialNumber);
  view_.SetVisible({WindowItem::kNewSerialNumber}, state_.replaceSerialNumber);
  if (state_.replaceSerialNumber) {
    view_.Focus(WindowItem::kNewSerialNumber);
  }
}

// A menu index out of range is ignored.
void MainWindowModel::SensorTypeClick(size_t menuIndex) {
  if (menuIndex < kSensorTypeMenu.size()) {
    SelectSensorType(kSensorTypeMenu[menuIndex].code);
  }
}

// A code that is not in the menu gives chosen -1. No item is checked and the finder path keeps its
// old value, but the product name still comes from SensorTypeName. Only kUserText1 is redrawn; the
// caption and connect labels keep their FormShow texts.
void MainWindowModel::SelectSensorType(int32_t code) {
  state_.sensorType = code;
  const int chosen = MenuIndexOfSensorType(code);
  for (size_t i = 0; i < kSensorTypeMenu.size(); ++i) {
    view_.SetChecked({WindowItem::kSensorType, i}, static_cast<int>(i) == chosen);
  }
  if (chosen >= 0) {
    state_.versionFinderPath = kSensorTypeMenu[static_cast<size_t>(chosen)].finderPath;
  }
  state_.productName = SensorTypeName(static_cast<uint32_t>(code));
  view_.SetText(WindowText::kUserText1,
                "This utility updates " + state_.productName + " firmware to");
}

// When the device type has no notice, no box is shown.
void MainWindowModel::ShowCalibrationNotice(int32_t deviceType) {
  if (auto notice = CalibrationNoticeFor(deviceType)) {
    TellUser(notice->text, notice->caption, MessageStyle::kWarning);
  }
}

}  // namespace vesk
