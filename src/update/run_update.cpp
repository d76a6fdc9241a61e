#include "update/run_update.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "bsl/bsl_host.h"
#include "device/link/vesk_protocol.h"
#include "log/vesk_log.h"
#include "serial/timing.h"
#include "update/device_settings_file.h"
#include "update/front_end.h"
#include "update/procedure_support.h"
#include "update/update_messages.h"
#include "update/update_procedures.h"

namespace vesk {
namespace {

bool FileExists(const std::string& path) {
  std::error_code ignored;
  return !path.empty() && std::filesystem::exists(path, ignored);
}

// The settings are back in the device: the file goes into the history, where it stays for a
// while in case the device loses them again.
void RetireSettingsFile(UpdaterState& state) {
  std::string moved;
  const std::time_t now = state.link->clock().Now().value_or(std::time(nullptr));
  const int r = MoveToHistory(state.dataFolder, state.settingsFilePath, now, &moved);
  if (r > 0) {
    LogWrite(state.log, kLogResult, "VeskBSL Host", "The device's saved settings were moved to %s",
             moved.c_str());
  } else {
    LogWrite(state.log, kLogFailure, "VeskBSL Host",
             "The device's saved settings could not be moved to the history (%d)", r);
  }
}

// Gives the port back and closes the connection after a failed run, wherever it stopped.
void CleanUpAfterFailure(UpdaterState& state) {
  UpdateFrontEnd& ui = *state.frontEnd;
  ui.HideStatus();
  ui.SetProgress(0);
  if (state.digitalSensorMode) {
    // Takes the reader out of whatever the run left it in; harmless when the port is closed.
    WriteReaderByte(state, kReaderResetByte);
    BSLReleasePort(*state.bslHost);
  } else {
    BSLDisconnect(*state.bslHost);
  }
  state.link->DPDisconnect(false);
  ui.SetConnectLabel(ConnectLabel(state.productName));
}

}  // namespace

UpdateOutcome RunUpdate(UpdaterState& state, UpdateFrontEnd& frontEnd, TickSource tick) {
  if (!tick) {
    tick = [] { return TickMs(); };
  }
  UpdateOutcome outcome;
  if (!state.link || !state.bslHost) {
    outcome.result = -10;  // CreateEngines was not called
    return outcome;
  }
  state.frontEnd = &frontEnd;
  state.busy = true;
  state.keepGoing = true;
  state.stage = UpdateStage::kUntouched;
  state.stopNoticed = false;
  frontEnd.SetProgress(0);
  frontEnd.SetConnectLabel(KeepConnectedLabel(state.productName));
  state.settingsFilePath.clear();
  state.settingsLock.reset();
  state.link->ClearForNewRun();
  state.descriptor = DeviceDescriptor{};
  state.settingsNotRetrieved = false;
  state.settingsRestored = false;
  state.settingsRestoreFailed = false;
  state.progressPosition = 0.0f;
  frontEnd.ShowStatus(ConnectingStatus(state.productName));

  const uint32_t start = tick();
  outcome.result = state.digitalSensorMode ? UpdateDigitalSensor(state) : UpdateInstrument(state);
  outcome.settingsFilePath = state.settingsFilePath;

  if (outcome.result < 0) {
    CleanUpAfterFailure(state);
  } else {
    outcome.seconds = (tick() - start) / 1000;
    outcome.showNotice = state.descriptor.showNotice;
    outcome.noticeDeviceType = state.descriptor.typeRow;
    frontEnd.SetProgress(100);
    // A failed restore is no success: the device has its new firmware but not its settings.
    outcome.successText = state.settingsRestoreFailed ? SettingsNotRestoredStatus(outcome.seconds)
                                                      : SuccessStatus(outcome.seconds);
    frontEnd.ShowStatus(outcome.successText);
    frontEnd.Beep(MessageStyle::kInformation);
    LogWrite(state.log, kLogFailure, "VeskBSL Host", "Finished updating device in %d seconds",
             static_cast<int>(outcome.seconds));
    if (state.settingsRestored && FileExists(state.settingsFilePath)) {
      RetireSettingsFile(state);
    }
    frontEnd.SetConnectLabel(state.settingsRestoreFailed
                                 ? SettingsKeptLabel(state.productName, state.settingsFilePath)
                                 : MayDisconnectLabel(state.productName));
  }
  outcome.settingsFileKept = FileExists(state.settingsFilePath);
  if (outcome.settingsFileKept) {
    // The only copy of the device's settings until they are back in it.
    LogWrite(state.log, kLogFailure, "VeskBSL Host", "The device's saved settings are kept in %s",
             state.settingsFilePath.c_str());
  }
  state.settingsLock.reset();
  state.busy = false;
  state.frontEnd = nullptr;
  return outcome;
}

}  // namespace vesk
