// The update of an instrument or logger cabled to the computer: connect and identify, check
// kind, version, battery, save the settings, let the boot-loader host rewrite the firmware,
// reconnect, check, restore the settings, set the clock and erase the old data.
#include <string>

#include "bsl/bsl_host.h"
#include "bsl/device_type_table.h"
#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/record/device_info.h"
#include "device/record/instrument_settings.h"
#include "update/device_settings_save.h"
#include "update/front_end.h"
#include "update/line_lost.h"
#include "update/procedure_support.h"
#include "update/stop_points.h"
#include "update/update_messages.h"
#include "update/update_procedures.h"
#include "update/version_window.h"

namespace vesk {
namespace {

constexpr int8_t kLinkBaudIndex = 2;
constexpr uint32_t kLinkRetries = 3;
constexpr uint32_t kBootLoaderAttempts = 3;
constexpr int kReconnectAttempts = 3;
constexpr uint32_t kReconnectPauseStepMs = 1500;
constexpr const char* kNoticeAdcMark = "50.98";

// Kind, age, newer firmware, version window and battery. 1 to go on, or the run's result.
int32_t CheckInstrument(UpdaterState& state) {
  Vesk_protocol& link = *state.link;
  UpdateFrontEnd& ui = *state.frontEnd;
  const DeviceDescriptor& d = state.descriptor;
  const std::string& product = state.productName;

  if (d.typeRow != state.bslHost->image.imageDeviceType) {
    // The kind the image is for (a file opened in service mode may be another kind's than this
    // build's product): the message names both kinds.
    const uint8_t imageRow = state.bslHost->image.imageDeviceType;
    const std::string expected =
        imageRow != kUnknownDeviceType ? DeviceTypeRowOf(imageRow).displayName : product;
    const std::string text = WrongInstrumentText(state.windowCaption, expected,
                                                 std::string(DisplayNameOf(d)), state.factoryMode);
    if (!state.factoryMode) {
      return Fail(state, text, kCaptionWrongDevice, kUpdateWrongDevice);
    }
    if (ui.Ask(text, kCaptionWrongDevice) == kUpdateCancelled) {
      return kUpdateWrongDevice;
    }
  }
  if (!d.supported) {
    return Fail(state, FirmwareTooOldText(product), kCaptionTooOld, kUpdateNotSupported);
  }
  if (d.deviceVersion > static_cast<int64_t>(state.updaterFirmwareVersion) && !state.factoryMode &&
      ui.Ask(NewerFirmwareQuestion(product), kCaptionNewerFirmware) == kUpdateCancelled) {
    return kUpdateCancelled;
  }
  if (!CheckVersionWindow(state, d)) {
    return kUpdateNotSupported;
  }
  if (d.checksBattery) {
    ui.ShowStatus(kStatusBattery);
    int32_t percent = 0;
    if (link.DPCheckBattery(&percent) > 0 && percent < kLowestBatteryPercent) {
      return Fail(state, InstrumentBatteryLowText(), kCaptionBattery, kUpdateBatteryLow);
    }
  }
  return 1;
}

// Login and settings save, with the question around a failed save. 1 or the run's result.
int32_t SaveInstrumentSettings(UpdaterState& state) {
  Vesk_protocol& link = *state.link;
  const DeviceDescriptor& d = state.descriptor;
  const std::string& caption = state.windowCaption;
  const std::string& product = state.productName;
  if (!d.keepsSettings) {
    return 1;
  }
  state.frontEnd->ShowStatus(InstrumentSavingStatus(product));
  if (d.needsAccessLogin) {
    const int login = link.DPLogin();
    if (login < 0) {
      return Fail(state, SettingsErrorText(caption, product), kCaptionLogin, login);
    }
  }
  int saved = 0;
  const int32_t r = SaveDeviceSettings(
      state, d.deviceVersion == static_cast<int32_t>(state.updaterFirmwareVersion), &saved);
  if (r != 0) {
    return r;
  }
  if (saved == proto::kEmptyName) {
    // A logger without a name holds what fresh firmware holds: an earlier run rewrote it.
    const int32_t taken = TakeEarlierRunsSettings(state);
    if (taken != 0) {
      return taken;
    }
  }
  if (state.repMode || state.factoryMode) {
    if (state.frontEnd->Ask(SettingsRetrieveQuestion(caption, product), kCaptionSettingsRetrieve) ==
        kUpdateCancelled) {
      return kUpdateCancelled;
    }
    state.settingsNotRetrieved = true;
    return 1;
  }
  return Fail(state, SettingsErrorText(caption, product), kCaptionSettings, saved);
}

// Boot loader, erase, upload, vectors. 1 or the run's result.
int32_t RewriteInstrument(UpdaterState& state) {
  VeskBSLHost& host = *state.bslHost;
  UpdateFrontEnd& ui = *state.frontEnd;
  const DeviceDescriptor& d = state.descriptor;
  const std::string& caption = state.windowCaption;
  const std::string& product = state.productName;

  int32_t r = BSLConnect(host, state.commPortName.c_str(), static_cast<uint32_t>(d.bootBaud), true,
                         kBootLoaderAttempts);
  if (r == kBslMissing) {
    return Fail(state, NoInstrumentLoaderText(product), kCaptionLoader, kUpdateNoBootLoader);
  }
  if (r < 0) {
    return Fail(state, LoaderUnreachableText(caption, product), kCaptionLoader,
                kUpdateLoaderUnreachable);
  }
  EnterStage(state, UpdateStage::kLoaderStarted);
  if ((r = StopIfRequested(state)) < 0) {
    return r;
  }
  EnterStage(state, UpdateStage::kRewriting);
  ui.StepProgress(2);
  ui.ShowStatus(kStatusErasing);
  r = EraseAndWriteFirmware(state, 0);
  if (r < 0) {
    return r;
  }
  BSLDisconnect(host);
  return 1;
}

// Settings back into the device (or only a new serial number). Problems are shown; the run
// goes on unless the line died. The restore's result, or 1.
int RestoreInstrumentSettings(UpdaterState& state) {
  Vesk_protocol& link = *state.link;
  const std::string& serial = state.newSerialNumber;
  const bool newSerial = state.replaceSerialNumber && !serial.empty();
  if (state.settingsNotRetrieved && newSerial) {
    // Nothing was saved, but the device is to get a serial number: the restore writes just that.
    state.settingsNotRetrieved = false;
    link.settingsValid = 1;
    link.device.validMask = setting::kSerialNumber;
    link.instrument.mask = inst::kSerialNumber;
    link.savedMask = inst::kSerialNumber;
  }
  if (!state.descriptor.keepsSettings || state.settingsNotRetrieved) {
    return 1;
  }
  // Without a settings file (found in its boot loader, and no unfinished run's file) there is
  // nothing to restore from.
  const int r =
      state.settingsFilePath.empty() && link.settingsValid == 0
          ? link_code::kFileNotFound
          : link.DPRestoreInfo(state.settingsFilePath, newSerial ? serial.c_str() : nullptr);
  if (r < 0) {
    state.settingsRestoreFailed = true;
    const std::string refused =
        link.fileProblems.empty() ? std::string() : RefusedFileText(link.fileProblems);
    state.frontEnd->TellUser(
        InstrumentRestoreErrorText(state.windowCaption, state.productName, r) + refused,
        kCaptionSettings, MessageStyle::kError);
    return r;
  }
  state.settingsRestored = true;
  return 1;
}

// Whether the boot loader of a device an earlier run left in the middle listens on the port. A
// boot loader that is still connected answers the command line's questions with "?", which the
// link cannot tell from an old device; asked directly, it says so.
bool LoaderLeftListening(UpdaterState& state) {
  DeviceDescriptor loader;
  BuildDeviceDescriptor(state.bslHost->image.imageDeviceType, kVersionNotAsked, loader);
  const int32_t r =
      BSLCheck(*state.bslHost, state.commPortName.c_str(), static_cast<uint32_t>(loader.bootBaud));
  BSLDisconnect(*state.bslHost);
  if (r == kBslActive || r == kBslWaiting) {
    LogWrite(state.log, kLogResult, "VeskBSL",
             "The device's boot loader still listens (%d): finishing an earlier update", r);
    return true;
  }
  return false;
}

}  // namespace

int32_t UpdateInstrument(UpdaterState& state) {
  Vesk_protocol& link = *state.link;
  VeskBSLHost& host = *state.bslHost;
  UpdateFrontEnd& ui = *state.frontEnd;
  const std::string& caption = state.windowCaption;
  const std::string& product = state.productName;

  int32_t r = link.DPConnect(state.commPortName, kLinkBaudIndex, kLinkRetries, &state.descriptor);
  bool loaderListens = r == kBslActive || r == kBslWaiting;
  if (r < 0 && !loaderListens && r != -5 && r != -2) {
    link.DPDisconnect(false);
    loaderListens = LoaderLeftListening(state);
  }
  if (r < 0 && !loaderListens) {
    const DeviceDescriptor& d = state.descriptor;
    ui.TellUser(
        InstrumentConnectionErrorText(r, caption, product, state.PortDescription(),
                                      std::string(DisplayNameOf(d)), d.deviceVersion, d.typeRow),
        kCaptionConnection, MessageStyle::kError);
    return kUpdateNoConnection;
  }
  ui.StepProgress(2);
  if (loaderListens) {
    // An earlier run left the device in its boot loader: nothing to check or save now; its
    // settings can only come from that run's file.
    state.stage = UpdateStage::kLoaderStarted;
    BuildDeviceDescriptor(host.image.imageDeviceType, kVersionNotAsked, state.descriptor);
    r = TakeEarlierRunsSettings(state);
    if (r < 0) {
      return r;
    }
  } else {
    if ((r = StopIfRequested(state)) < 0) {
      return r;
    }
    r = CheckInstrument(state);
    if (r < 0) {
      return r;
    }
    ui.StepProgress(2);
    r = SaveInstrumentSettings(state);
    if (r < 0) {
      return r;
    }
  }

  // Nothing has been erased yet: an image the device cannot take stops here.
  if (!ImageFitsDevice(state)) {
    return kUpdateImageDoesNotFit;
  }
  // The last point before "boot OIEM" at which the device is untouched.
  if ((r = StopIfRequested(state)) < 0) {
    return r;
  }

  link.DPDisconnect(false);
  ui.SetProgress(6);
  ui.ShowStatus(kStatusStartingLoader);
  r = RewriteInstrument(state);
  if (r < 0) {
    return r;
  }

  Pause(state, static_cast<uint32_t>(state.descriptor.restartWaitMs));
  ui.SetProgress(kProgressAfterUpload);
  // From here the firmware is new: a dead line leaves the settings to the kept file.
  const bool settingsWaiting = state.descriptor.keepsSettings && !state.settingsNotRetrieved;

  r = 0;
  for (int attempt = 0; attempt < kReconnectAttempts; ++attempt) {
    r = link.DPConnect(state.commPortName, kLinkBaudIndex, kLinkRetries, &state.descriptor);
    if (r > 0) {
      break;
    }
    Pause(state, static_cast<uint32_t>(attempt) * kReconnectPauseStepMs);
  }
  if (r < 0) {
    if (settingsWaiting && LineIsDead(r)) {
      return StopOnLostLine(state, r);
    }
    return Fail(state, WorkingErrorText(caption, product, r), kCaptionConnection, r);
  }

  NoticeStopWhileFinishing(state);
  const DeviceDescriptor& d = state.descriptor;
  if (d.needsAccessLogin && link.DPLogin() < 0) {
    ui.TellUser(ReloginErrorText(caption, product), kCaptionLogin, MessageStyle::kError);
  }

  ui.StepProgress(2);
  ui.ShowStatus(kStatusChecking);
  r = link.DPCheckFirmware(d.usesPostInit);
  if (r < 0 && settingsWaiting && LineIsDead(r)) {
    return StopOnLostLine(state, r);
  }
  if (r < 0) {
    return Fail(state, CorruptFirmwareText(product), kCaptionFirmware, r);
  }

  NoticeStopWhileFinishing(state);
  ui.StepProgress(2);
  ui.ShowStatus(kStatusRestoring);
  r = RestoreInstrumentSettings(state);
  if (LineIsDead(r)) {
    return StopOnLostLine(state, r);
  }
  NoticeStopWhileFinishing(state);

  if (d.setsClock) {
    link.DPSetTime();
  }
  ui.StepProgress(2);
  if (d.eraseDataAfter && !state.dontEraseData) {
    ui.ShowStatus(kStatusErasingData);
    r = link.DPEraseData();
    if (r < 0) {
      return Fail(state, DataEraseErrorText(caption, product, r), kCaptionDataErase, r);
    }
  }
  const std::string_view adc = TextOf(link.instrument.adc);
  if (adc.empty() || adc.find(kNoticeAdcMark) != std::string_view::npos) {
    state.descriptor.showNotice = true;
  }
  link.DPDisconnect(true);
  return 1;
}

}  // namespace vesk
