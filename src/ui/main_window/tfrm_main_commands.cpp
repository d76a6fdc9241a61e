// The window's menu commands that show something: the firmware file commands, Help and About.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include "bsl/bsl_host.h"
#include "bsl/device_type_table.h"
#include "bsl/firmware_file_messages.h"
#include "bsl/image_names.h"
#include "bsl/ti_text.h"
#include "ui/main_window/tfrm_main.h"
#include "ui/main_window/user_texts.h"
#include "version.h"

namespace vesk {

namespace {

// Converts a UTF-8 std::string to a QString.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The upload reports every 512 image characters; this many points of the bar are theirs.
constexpr float kUploadProgressSpan = 35328.0f;

}  // namespace

// Cancelling the dialog or picking nothing leaves the loaded image and the labels untouched.
void TfrmMain::OpenFirmwareFile1Click() {
  QFileDialog dialog(this, "Please select a firmware file", QDir::currentPath(),
                     "Firmware File (*.txt);;Any File (*)");
  dialog.setDefaultSuffix("txt");
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  OpenFirmwareFile(dialog.selectedFiles().front().toStdString());
}

int32_t TfrmMain::OpenFirmwareFile(const std::string& path) {
  FirmwareImage& image = bslHost_->image;
  // A negative result is reported as a file error and returned before any label or state changes.
  const int32_t result = BSLLoadTIFile(image, path, log_.get());
  const std::string name(FileNameOf(path));
  if (result < 0) {
    TellUser(FirmwareFileErrorText(result, name, caption_), "File Error", MessageStyle::kError);
    return result;
  }
  // A device type of 0 is rejected as a file-name error outside digital sensor mode. In digital
  // sensor mode it is set to 10 and the load goes on.
  if (image.imageDeviceType == 0) {
    if (!state_.digitalSensorMode) {
      TellUser(FirmwareFileNameErrorText(name, caption_), "File Name Error", MessageStyle::kError);
      return result;
    }
    image.imageDeviceType = 10;
  }
  const std::string device = DeviceTypeRowOf(image.imageDeviceType).displayName;
  userText2->setText(Q(std::string(ImageName(image))));
  userText1->setText(Q("This utility updates " + device + " firmware to"));
  commLabel->setText(Q("Connect to " + device + " with Comm Port"));
  lblConnect->setText(Q("Connect " + device + " to computer comm port."));
  state_.productName = device;
  state_.updaterFirmwareVersion = static_cast<uint32_t>(image.imageVersion);
  // An image without data would make the bar's step infinite; the bar then stays where the
  // erase left it.
  state_.progressPerBlock =
      image.imageLength > 0 ? kUploadProgressSpan / static_cast<float>(image.imageLength) : 0.0f;
  QApplication::beep();
  // A successful load enables Start and Update Firmware whatever the port list holds.
  btnStart->setEnabled(true);
  UpdateFirmware1->setEnabled(true);
  return result;
}

void TfrmMain::DumpFirmwareImage1Click() {
  QFileDialog dialog(this, "Save Firmware Image");
  dialog.setDefaultSuffix("txt");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Cancelling or picking nothing writes no file.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return;
  }
  DumpFirmwareImage(dialog.selectedFiles().front().toStdString());
}

int32_t TfrmMain::DumpFirmwareImage(const std::string& path) {
  const int32_t result = BSLWriteTIFile(bslHost_->image, path, log_.get());
  if (result < 0) {
    // Only a negative result is shown, as a warning; the result is returned either way.
    TellUser(DumpErrorText(result), "Error", MessageStyle::kWarning);
  }
  return result;
}

void TfrmMain::Help2Click() {
  // With no host yet, the help falls back to the device row of type 0.
  const int32_t target = bslHost_ ? bslHost_->image.imageDeviceType : 0;
  TellUser(HelpText(caption_, state_.productName, DeviceTypeRowOf(target).eraseWarning,
                    state_.digitalSensorMode),
           "Help", MessageStyle::kCustom);
}

void TfrmMain::About1Click() {
  // Without a host, the About text gets an empty firmware name.
  const std::string firmware = bslHost_ ? std::string(ImageName(bslHost_->image)) : std::string();
  TellUser(AboutText(caption_, firmware, kProgramVersion),
           "About " + state_.productName + " Firmware Updater", MessageStyle::kInformation);
}

}  // namespace vesk
