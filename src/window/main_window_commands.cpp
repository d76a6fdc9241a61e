// The window's menu commands that show something: the firmware file commands, Help and About.
#include "bsl/bsl_host.h"
#include "bsl/device_type_table.h"
#include "bsl/firmware_file_messages.h"
#include "bsl/image_names.h"
#include "bsl/ti_text.h"
#include "version.h"
#include "window/main_window_model.h"
#include "window/user_texts.h"

namespace vesk {

namespace {

// The upload reports every 512 image characters; this many points of the bar are theirs.
constexpr float kUploadProgressSpan = 35328.0f;

}  // namespace

// Loads only when the dialog returned a path; a cancelled dialog changes nothing.
void MainWindowModel::OpenFirmwareFile1Click() {
  if (const std::optional<std::string> path = view_.ChooseFirmwareFile()) {
    OpenFirmwareFile(*path);
  }
}

int32_t MainWindowModel::OpenFirmwareFile(const std::string& path) {
  FirmwareImage& image = bslHost_->image;
  // Loads into the host's image in place; a negative result is a load error, which
  // FirmwareFileErrorText words for the box.
  const int32_t result = BSLLoadTIFile(image, path, log_.get());
  const std::string name(FileNameOf(path));
  if (result < 0) {
    TellUser(FirmwareFileErrorText(result, name, caption_), "File Error", MessageStyle::kError);
    return result;
  }
  // Outside digital-sensor mode, device type 0 is refused with the "File Name Error" box and the
  // loader's non-negative result is returned; in that mode the type is set to 10 instead.
  if (image.imageDeviceType == 0) {
    if (!state_.digitalSensorMode) {
      TellUser(FirmwareFileNameErrorText(name, caption_), "File Name Error", MessageStyle::kError);
      return result;
    }
    image.imageDeviceType = 10;
  }
  const std::string device = DeviceTypeRowOf(image.imageDeviceType).displayName;
  imageText_ = std::string(ImageName(image));
  ShowProductTexts(device, device, device);
  state_.productName = device;
  state_.updaterFirmwareVersion = static_cast<uint32_t>(image.imageVersion);
  // An image without data would make the bar's step infinite; the bar then stays where the
  // erase left it.
  state_.progressPerBlock =
      image.imageLength > 0 ? kUploadProgressSpan / static_cast<float>(image.imageLength) : 0.0f;
  // A successful load beeps and enables both Start and Update Firmware.
  view_.Beep(MessageStyle::kInformation);
  view_.SetEnabled({WindowItem::kStart}, true);
  view_.SetEnabled({WindowItem::kUpdateFirmware}, true);
  return result;
}

void MainWindowModel::DumpFirmwareImage1Click() {
  if (const std::optional<std::string> path = view_.ChooseDumpFile()) {
    DumpFirmwareImage(*path);
  }
}

// Outside factory mode the keys do nothing.
void MainWindowModel::DumpFirmwareImageKeys() {
  if (state_.factoryMode) {
    DumpFirmwareImage1Click();
  }
}

int32_t MainWindowModel::DumpFirmwareImage(const std::string& path) {
  // Writes the current image; a negative result gets a warning box, and the result is returned
  // either way.
  const int32_t result = BSLWriteTIFile(bslHost_->image, path, log_.get());
  if (result < 0) {
    TellUser(DumpErrorText(result), "Error", MessageStyle::kWarning);
  }
  return result;
}

void MainWindowModel::Help2Click() {
  // With no host yet, the device row of type 0 supplies the erase warning.
  const int32_t target = bslHost_ ? bslHost_->image.imageDeviceType : 0;
  TellUser(HelpText(caption_, state_.productName, DeviceTypeRowOf(target).eraseWarning,
                    state_.digitalSensorMode),
           "Help", MessageStyle::kCustom);
}

void MainWindowModel::About1Click() {
  // With no host yet, About shows an empty firmware name.
  const std::string firmware = bslHost_ ? std::string(ImageName(bslHost_->image)) : std::string();
  TellUser(AboutText(caption_, firmware, kProgramVersion),
           "About " + state_.productName + " Firmware Updater", MessageStyle::kInformation);
}

}  // namespace vesk
