// The update of an SDI-12 digital sensor plugged into a Pelmirat reader or a QUORL communication
// device: connect to the reader and check it, hand its port to the boot-loader host, save the
// sensor's settings, start its boot loader, rewrite it, verify, restore.
#include <cctype>
#include <string>

#include "bsl/bsl_host.h"
#include "bsl/device_type_table.h"
#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/record/protocol_device_type.h"
#include "device/sdi12/vesk_sdi12.h"
#include "update/device_settings_save.h"
#include "update/front_end.h"
#include "update/procedure_support.h"
#include "update/sensor_type_menu.h"
#include "update/sensor_update_pauses.h"
#include "update/stop_points.h"
#include "update/update_messages.h"
#include "update/update_procedures.h"
#include "update/version_window.h"

namespace vesk {
namespace {

constexpr int8_t kLinkBaudIndex = 2;
constexpr uint32_t kLinkRetries = 3;
constexpr int32_t kLowestReaderVersion = 123;
constexpr char kLowestReaderRevision = 'B';
constexpr uint32_t kHandOffTries = 10;
constexpr uint32_t kBootCheckBaud = 9600;
constexpr uint32_t kHardwareAnswerBytes = 32;

// Whether the device on the port can pass an update through to a sensor; shows why not.
int32_t CheckReader(UpdaterState& state) {
  Vesk_protocol& link = *state.link;
  const std::string shownName(DisplayNameOf(state.descriptor));
  const int8_t typeCode = link.device.typeCode;
  if (typeCode == device_type::kCommDev) {
    return 1;
  }
  if (typeCode != device_type::kPelmirat) {
    return Fail(state, WrongReaderText(state.windowCaption, shownName), kCaptionWrongDevice,
                kUpdateWrongDevice);
  }
  char answer[kHardwareAnswerBytes] = {};
  size_t length = sizeof answer;
  const int got = link.protocol->DeviceCommand("get -hver\r", '>', 1500, answer, &length, nullptr);
  char revision = '\0';
  for (size_t i = 0; i < length && i < kHardwareAnswerBytes && answer[i] != '\0'; ++i) {
    if (!std::isspace(static_cast<unsigned char>(answer[i]))) {
      revision = answer[i];
      break;
    }
  }
  if (got >= 1 && link.device.version >= kLowestReaderVersion && revision != '\0' &&
      revision >= kLowestReaderRevision) {
    return 1;
  }
  return Fail(state, OldReaderText(shownName, link.device.version, revision),
              kCaptionWrongDeviceVersion, kUpdateNotSupported);
}

// Whether the sensor's firmware answers at all: the address query, which even a sensor that
// ignores other commands answers. A sensor whose firmware an update erased stays silent.
bool SensorFirmwareAnswers(UpdaterState& state) {
  char answer[8] = {};
  size_t length = sizeof answer;
  return state.link->sdi->SDISendCommand("?!", answer, &length, nullptr) >= 0 && length > 0;
}

// The settings of the sensor into its settings file, with the questions around a failed save.
// `foundInBootLoader`: the sensor's boot loader was waiting when the run began, so its firmware
// may be gone. 1 to go on, or the run's negative result.
int32_t SaveSensorSettings(UpdaterState& state, bool foundInBootLoader) {
  Vesk_protocol& link = *state.link;
  state.frontEnd->ShowStatus(kStatusSavingSensor);
  WriteReaderByte(state, kReaderLeaveByte);
  Pause(state, kReaderLeavePauseMs);
  int saved = 0;
  const int32_t r =
      SaveDeviceSettings(state, link.sdi->sensorVersion == state.updaterFirmwareVersion, &saved);
  if (r != 0) {
    return r;
  }
  const VeskSDI12& sdi = *link.sdi;
  const bool blankNewFirmware =
      sdi.sensorVersion == state.updaterFirmwareVersion && TextOf(sdi.sn).empty();
  if (foundInBootLoader || blankNewFirmware || !SensorFirmwareAnswers(state)) {
    // A sensor that an earlier run left without firmware, or with the new firmware's blank
    // state, cannot tell its settings, but that run's file still has them. A sensor whose own
    // firmware answers but would not give its settings is another matter: nobody's file is
    // used for it.
    const int32_t taken = TakeEarlierRunsSettings(state);
    if (taken != 0) {
      return taken;
    }
  }
  if (state.repMode || state.factoryMode) {
    if (state.frontEnd->Ask(SettingsRetrieveQuestion(state.windowCaption, state.productName),
                            kCaptionSettingsRetrieve) == kUpdateCancelled) {
      return kUpdateCancelled;
    }
    state.settingsNotRetrieved = true;
    return 1;
  }
  return Fail(state, SettingsErrorText(state.windowCaption, state.productName), kCaptionSettings,
              saved);
}

// The questions that guard against older firmware and another sensor type. 1 or -40.
int32_t AskBeforeRewriting(UpdaterState& state) {
  VeskSDI12& sdi = *state.link->sdi;
  if (static_cast<uint32_t>(state.descriptor.deviceVersion) > state.updaterFirmwareVersion &&
      state.frontEnd->Ask(NewerFirmwareQuestion(state.productName), kCaptionNewerFirmware) ==
          kUpdateCancelled) {
    return kUpdateCancelled;
  }
  if (!SensorTypeMatches(state.sensorType, sdi.typeChar)) {
    const std::string claimed = SensorTypeName(static_cast<unsigned char>(sdi.typeChar));
    if (state.frontEnd->Ask(WrongSensorTypeQuestion(claimed, state.productName),
                            kCaptionWrongSensorType) == kUpdateCancelled) {
      return kUpdateCancelled;
    }
  }
  return 1;
}

// Erase, upload and vectors through the boot loader. 1 or the failed step's code.
int32_t RewriteSensor(UpdaterState& state) {
  state.frontEnd->StepProgress(2);
  state.frontEnd->ShowStatus(kStatusErasing);
  EnterStage(state, UpdateStage::kRewriting);
  return EraseAndWriteFirmware(state, kBeforeUploadPauseMs);
}

}  // namespace

int32_t UpdateDigitalSensor(UpdaterState& state) {
  Vesk_protocol& link = *state.link;
  VeskBSLHost& host = *state.bslHost;
  VeskSDI12& sdi = *link.sdi;
  UpdateFrontEnd& ui = *state.frontEnd;
  const std::string& caption = state.windowCaption;
  const std::string& product = state.productName;

  // Connect to the reader and make sure it can update sensors.
  int32_t r = link.DPConnect(state.commPortName, kLinkBaudIndex, kLinkRetries, &state.descriptor);
  if (r < 0) {
    ui.TellUser(ReaderConnectionErrorText(r, caption, state.PortDescription()), kCaptionConnection,
                MessageStyle::kError);
    return kUpdateNoConnection;
  }
  r = CheckReader(state);
  if (r < 0) {
    return r;
  }
  if ((r = StopIfRequested(state)) < 0) {
    return r;
  }

  ui.StepProgress(2);
  ui.ShowStatus(kStatusReaderBattery);
  int32_t percent = 0;
  if (link.DPCheckBattery(&percent) >= 1 && percent < kLowestBatteryPercent) {
    return Fail(state, ReaderBatteryLowText(), kCaptionBattery, kUpdateBatteryLow);
  }

  // From here the boot-loader host drives the link's open port.
  ui.StepProgress(2);
  QUORL_Protocol& port = *link.protocol;
  r = BSLHandOff(host, port.backend, port.gReadBuffer, port.portName.c_str(), true, kHandOffTries);
  if (r < 0) {
    return Fail(state, EngineStartErrorText(caption), kCaptionLoader, r);
  }
  WriteReaderByte(state, kReaderEnterByte);
  Pause(state, kReaderEnterPauseMs);
  const int32_t listening = BSLCheck(host, state.commPortName.c_str(), kBootCheckBaud);
  if (listening == kBslWaiting) {
    WriteReaderByte(state, kReaderResetByte);
    Pause(state, kLoaderResetPauseMs);
  }
  const bool loaderActive = listening == kBslActive;

  link.deviceType = static_cast<int8_t>(kDigitalSensorDeviceType);
  BuildDeviceDescriptor(host.image.imageDeviceType, kVersionNotAsked, state.descriptor);

  if (loaderActive) {
    // The firmware is gone: the settings can only come from an unfinished run's file.
    r = TakeEarlierRunsSettings(state);
    if (r < 0) {
      return r;
    }
  } else {
    r = SaveSensorSettings(state, listening == kBslWaiting);
    if (r < 0) {
      return r;
    }
    BuildDeviceDescriptor(host.image.imageDeviceType, static_cast<int32_t>(sdi.sensorVersion),
                          state.descriptor);
    if (!CheckVersionWindow(state, state.descriptor)) {
      return kUpdateNotSupported;
    }
    r = AskBeforeRewriting(state);
    if (r < 0) {
      return r;
    }
  }

  // Nothing has been erased yet: an image the sensor cannot take stops here.
  if (!ImageFitsDevice(state)) {
    return kUpdateImageDoesNotFit;
  }
  // The last point before "?B!" at which the sensor is untouched.
  if (loaderActive) {
    state.stage = UpdateStage::kLoaderStarted;
  }
  if ((r = StopIfRequested(state)) < 0) {
    return r;
  }

  if (!loaderActive) {
    ui.SetProgress(6);
    ui.ShowStatus(kStatusStartingLoader);
    r = sdi.SDIInvokeVeskBSL();
    if (r == kUpdateNoSensorBootLoader) {
      return Fail(state, NoSensorLoaderText(), kCaptionLoader, r);
    }
    if (r < 0) {
      return Fail(state, LoaderUnreachableText(caption, product), kCaptionLoader,
                  kUpdateLoaderUnreachable);
    }
  }
  if (BSLAttach(host) < 0) {
    return Fail(state, LoaderUnreachableText(caption, product), kCaptionLoader,
                kUpdateLoaderUnreachable);
  }
  EnterStage(state, UpdateStage::kLoaderStarted);
  if ((r = StopIfRequested(state)) < 0) {
    return r;
  }

  r = RewriteSensor(state);
  if (r < 0) {
    return r;
  }

  ui.SetProgress(kProgressAfterUpload);
  BSLReleasePort(host);
  WriteReaderByte(state, kReaderLeaveByte);
  ui.StepProgress(2);

  NoticeStopWhileFinishing(state);
  ui.ShowStatus(kStatusChecking);
  Pause(state, kBeforeCheckPauseMs);
  r = sdi.SDICheckBinary();
  if (r == kUpdateSensorFirmwareCorrupt) {
    return Fail(state, CorruptFirmwareText(product), kCaptionFirmware, r);
  }
  if (r < 0) {
    return Fail(state, VerifyErrorText(caption, product, r) + UncheckedFirmwareHint(product),
                kCaptionFirmware, r);
  }

  NoticeStopWhileFinishing(state);
  ui.StepProgress(2);
  ui.ShowStatus(kStatusRestoring);
  if (!state.settingsNotRetrieved) {
    // Without a settings file (a sensor found in its boot loader, and no unfinished run's file)
    // there is nothing to restore from.
    r = state.settingsFilePath.empty() && link.settingsValid == 0
            ? link_code::kFileNotFound
            : link.DPRestoreInfo(state.settingsFilePath, nullptr);
    if (r < 0) {
      state.settingsRestoreFailed = true;
      const std::string refused =
          link.fileProblems.empty() ? std::string() : RefusedFileText(link.fileProblems);
      ui.TellUser(SensorRestoreErrorText(caption, product, r) + refused, kCaptionSettings,
                  MessageStyle::kError);
    } else {
      state.settingsRestored = true;
    }
  }
  r = sdi.SDISetSensorType(static_cast<uint32_t>(state.sensorType));
  if (r < 0) {
    ui.TellUser(SensorTypeErrorText(caption, product, r), kCaptionSettings, MessageStyle::kError);
  }

  ui.StepProgress(2);
  WriteReaderByte(state, kReaderResetByte);
  link.DPDisconnect(false);
  return 1;
}

}  // namespace vesk
