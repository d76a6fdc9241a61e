// Start-up and close of the main window: the product, the switches, the stored settings, the
// data folder and log, the boot-loader host, and the timers that follow the first show.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTimer>

#include "bsl/bsl_host.h"
#include "bsl/build_constants.h"
#include "bsl/device_type_table.h"
#include "bsl/embedded_firmware.h"
#include "bsl/firmware_file_messages.h"
#include "device/sdi12/vesk_sdi12.h"
#include "log/data_folder.h"
#include "log/vesk_log.h"
#include "serial/platform_serial_backend.h"
#include "ui/main_window/qt_front_end.h"
#include "ui/main_window/tfrm_main.h"
#include "ui/main_window/user_texts.h"
#include "update/sensor_type_menu.h"

namespace vesk {

namespace {

// The settings scope and the three keys: ReadStoredSettings reads FindAllComms and CommPort, and
// FormClose writes all three. VerboseLog is only ever written.
constexpr char kSettingsOrganization[] = "Norquil Devices, Inc";
constexpr char kSettingsApplication[] = "VeskBSL";
constexpr char kFindAllComms[] = "FindAllComms";
constexpr char kVerboseLog[] = "VerboseLog";
constexpr char kCommPort[] = "CommPort";

// The reader the digital sensor sits in, as the labels name it.
constexpr char kSensorConnectWords[] = "Pelmirat and Digital Sensor";
constexpr char kSensorReaderWord[] = "Pelmirat";

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// Sets the mode and product from build constants. FormShow calls it first because the caption and
// labels are built from productName.
void TfrmMain::ApplyStartupProduct() {
  state_.digitalSensorMode = kBuildDigitalSensorMode;
  if (state_.digitalSensorMode) {
    // SelectSensorType sets the product name and, for a listed type, the version-finder path as
    // well.
    SelectSensorType(kBuildSensorType);
  } else {
    // An instrument build: the product and its version file are those of the image's kind.
    const DeviceTypeRow& row = DeviceTypeRowOf(kBuildImageDeviceType);
    state_.productName = row.displayName;
    state_.versionFinderPath = row.finderPath;
  }
}

void TfrmMain::FormShow() {
  ApplyStartupProduct();
  const std::string firstConnectWords =
      state_.digitalSensorMode ? kSensorConnectWords : state_.productName;
  const std::string secondConnectWord =
      state_.digitalSensorMode ? kSensorReaderWord : state_.productName;

  // The caption is fixed here and reused in the log path and in message texts.
  caption_ = state_.productName + " Firmware Updater";
  setWindowTitle(Q(caption_));
  QCoreApplication::setApplicationName(Q(state_.productName + " Updater"));
  About1->setText(Q("About " + caption_));

  // Switches are compared exactly: "-Factory" is not "-factory".
  for (const std::string& argument : options_.arguments) {
    if (argument == "-factory") {
      state_.factoryMode = true;
      state_.repMode = true;
    } else if (argument == "-rep") {
      state_.repMode = true;
    }
  }
  // -factory also sets repMode, so both switches enable Open Firmware File.
  if (state_.repMode) {
    OpenFirmwareFile1->setEnabled(true);
  }
  if (state_.factoryMode) {
    PromptforSerialNumber1->setVisible(true);
    DontEraseData1->setVisible(true);
    // "Dump Firmware Image..." stays out of the menu; factory mode reaches it by its keys,
    // which a hidden menu item does not take.
    connect(new QShortcut(DumpFirmwareImage1->shortcut(), this), &QShortcut::activated, this,
            &TfrmMain::DumpFirmwareImage1Click);
    if (state_.digitalSensorMode) {
      N3->setVisible(true);
      Set1->setVisible(true);
      // Indexes both sequences together, which relies on BuildMenus having made one action per
      // kSensorTypeMenu item. Only items marked factoryMenu are shown.
      for (size_t i = 0; i < kSensorTypeMenu.size(); ++i) {
        sensorTypeActions[i]->setVisible(kSensorTypeMenu[i].factoryMenu);
      }
    }
  }

  // Settings are read before the log is opened because verboseLog picks its level. The log and
  // host in turn must exist before the port list and the image-name label, which use them.
  ReadStoredSettings();
  OpenLogAndEngines();

  state_.portList.clear();
  // The list is built with atStartup set, so the stored port is preselected when it is present.
  FillPortList(true);

  userText2->setText(Q(std::string(ImageName(bslHost_->image))));
  userText1->setText(Q("This utility updates " + state_.productName + " firmware to"));
  commLabel->setText(Q("Connect to " + firstConnectWords + " with Comm Port"));
  lblConnect->setText(Q("Connect " + secondConnectWord + " to computer comm port."));

  state_.progressStep = 1;
  // 35328 / 63442: the upload's reports carry the bar over 69 points for the embedded image.
  state_.progressPerBlock = 0.55685508f;
  state_.updaterFirmwareVersion = kBuildImageVersion;

  const bool eraseWarning = DeviceTypeRowOf(bslHost_->image.imageDeviceType).eraseWarning;
  // With an erase warning and neither switch, the warning timer runs and starts the web check
  // itself. Otherwise the web check starts at once.
  if (eraseWarning && !state_.repMode && !state_.factoryMode) {
    timerEraseWarn->start();
  } else {
    tWebCheck->start();
  }
  // A negative host status schedules the launch-error box, which closes the window.
  if (bslHost_->image.hostStatus < 0) {
    timerConstructorErrors->start();
  }
}

void TfrmMain::ReadStoredSettings() {
  QSettings settings(kSettingsOrganization, kSettingsApplication);
  // A missing FindAllComms key reads as 0, so the search for all ports starts off.
  state_.findAllCommPorts = settings.value(kFindAllComms, 0).toInt() != 0;
  ForceFindAllCommPorts1->setChecked(state_.findAllCommPorts);
  // Every start logs verbosely; the stored choice is written back but never read.
  state_.verboseLog = true;
  VerboseErrorFile1->setChecked(true);
  // contains tells an absent key apart from a stored empty name. After a close with no port
  // chosen, the key holds an empty string. The next start then finds it present, matches no port
  // and selects index 0.
  state_.storedPortExists = settings.contains(kCommPort);
  state_.commPortName =
      state_.storedPortExists ? settings.value(kCommPort).toString().toStdString() : std::string();
}

void TfrmMain::OpenLogAndEngines() {
  // The program folder ends with a slash before DataFolder receives it.
  const std::string programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
  state_.dataFolder = DataFolder(programFolder);
  state_.errorLogPath = ErrorLogPath(state_.dataFolder, caption_);
  log_ = std::make_unique<VeskLog>(state_.errorLogPath.c_str(),
                                   state_.verboseLog ? kLogDetail : kLogFailure, false);
  frontEnd_->SetLog(log_.get());

  hostBackend_ = std::make_unique<PlatformSerialBackend>();
  // The host takes the backend by reference, so the backend is created first.
  bslHost_ = std::make_unique<VeskBSLHost>(*hostBackend_, log_.get());
  // Without embedded firmware, the image stays as the host built it.
  if (options_.firmware != nullptr) {
    LoadEmbeddedFirmware(bslHost_->image, *options_.firmware);
  }
}

void TfrmMain::FormClose() {
  QSettings settings(kSettingsOrganization, kSettingsApplication);
  settings.setValue(kFindAllComms, state_.findAllCommPorts ? 1 : 0);
  settings.setValue(kVerboseLog, state_.verboseLog ? 1 : 0);
  settings.setValue(kCommPort, Q(state_.commPortName));
  // sync writes all three values out before the function returns.
  settings.sync();
}

void TfrmMain::timerEraseWarnTimer() {
  timerEraseWarn->stop();
  TellUser(EraseWarningText(caption_, state_.productName), "Data Erase Warning",
           MessageStyle::kWarning);
  // The web check is started only after the warning has been told, so it follows the warning.
  tWebCheck->start();
}

void TfrmMain::tWebCheckTimer() {
  tWebCheck->stop();
  // quiet is true for this timed check and false for the menu command.
  RunVersionCheck(true);
}

void TfrmMain::CheckforUpdates1Click() {
  RunVersionCheck(false);
}

void TfrmMain::RunVersionCheck(bool quiet) {
  // Without a checkVersion callback, both checks do nothing.
  if (options_.checkVersion) {
    options_.checkVersion({state_.updaterFirmwareVersion, state_.versionFinderPath, quiet,
                           state_.productName, state_.productName + " Firmware Updater", this,
                           log_.get()});
  }
}

void TfrmMain::SendFeedbacktoNorquil1Click() {
  if (options_.sendFeedback) {
    options_.sendFeedback(
        {caption_, userText2->text().toStdString(), state_.errorLogPath, this, log_.get()});
  }
}

void TfrmMain::timerConstructorErrorsTimer() {
  timerConstructorErrors->stop();
  const int32_t status = bslHost_->image.hostStatus;
  TellUser(ImageConstructionErrorText(status, caption_), "Application Launch Error",
           MessageStyle::kError);
  LogWrite(log_.get(), kLogFailure, "VeskBSL frmMain",
           "HostBSL class got an constructor error (%d)", status);
  // After the error is told and logged, the close is marked as confirmed and the window closes.
  closeConfirmed_ = true;
  close();
}

void TfrmMain::VerboseErrorFile1Click() {
  // The action has already toggled its check mark.
  state_.verboseLog = VerboseErrorFile1->isChecked();
  // Before OpenLogAndEngines there is no log, so the choice is only kept in state.
  if (log_) {
    log_->SetLevel(state_.verboseLog ? kLogDetail : kLogFailure);
  }
}

void TfrmMain::ForceFindAllCommPorts1Click() {
  state_.findAllCommPorts = ForceFindAllCommPorts1->isChecked();
}

void TfrmMain::DontEraseData1Click() {
  state_.dontEraseData = DontEraseData1->isChecked();
}

void TfrmMain::PromptforSerialNumber1Click() {
  state_.replaceSerialNumber = PromptforSerialNumber1->isChecked();
  // The field and its label show only while the serial number is being replaced, and they keep
  // their space when hidden.
  newSNstr->setVisible(state_.replaceSerialNumber);
  newSN->setVisible(state_.replaceSerialNumber);
  if (state_.replaceSerialNumber) {
    newSNstr->setFocus();
  }
}

void TfrmMain::SelectSensorType(int32_t code) {
  for (QAction* action : sensorTypeActions) {
    // All items are unchecked first, so at most one stays checked.
    action->setChecked(false);
  }
  state_.sensorType = code;
  // An unlisted code checks nothing and keeps the previous version-finder path, but it still sets
  // sensorType and the product name.
  if (const int index = MenuIndexOfSensorType(code); index >= 0) {
    sensorTypeActions[static_cast<size_t>(index)]->setChecked(true);
    state_.versionFinderPath = kSensorTypeMenu[static_cast<size_t>(index)].finderPath;
  }
  state_.productName = SensorTypeName(static_cast<uint32_t>(code));
  userText1->setText(Q("This utility updates " + state_.productName + " firmware to"));
}

void TfrmMain::ShowCalibrationNotice(int32_t deviceType) {
  // Device types with no notice show nothing.
  if (auto notice = CalibrationNoticeFor(deviceType)) {
    TellUser(notice->text, notice->caption, MessageStyle::kWarning);
  }
}

}  // namespace vesk
