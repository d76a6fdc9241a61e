/*
 * Holds the steps that every update run performs in the same order: UpdateChoicesProblem rejects
 * option combinations, ConfigureUpdateState fills an UpdaterState from the build and the choices,
 * PrepareUpdateEngines creates the engines and may load a firmware file, and AnnounceUpdate and
 * ReportUpdateResult write events and lines through a ProgressOutput. AnnounceUpdate reads the
 * image from state.bslHost, so it must come after PrepareUpdateEngines has returned 0. Failures in
 * preparation are reported to the user through the front end and come back as the update's exit
 * codes.
 */
#include "cli/update_setup.h"

#include "bsl/bsl_host.h"
#include "bsl/build_constants.h"
#include "bsl/device_type_table.h"
#include "bsl/firmware_file_messages.h"
#include "bsl/image_names.h"
#include "bsl/ti_text.h"
#include "cli/commands/update_exit_codes.h"
#include "log/vesk_log.h"
#include "update/front_end.h"
#include "update/sensor_type_menu.h"
#include "update/updater_state.h"

namespace vesk::cli {
namespace {

constexpr const char* kCliTag = "veskbsl-cli";

}  // namespace

// The checks run in a fixed order and only the first problem is returned; for example, --firmware
// without --rep or --factory reports that message even if --sensor-type is also misused. The build
// flag decides which factory options make sense.
std::string UpdateChoicesProblem(const UpdateChoices& c) {
  if (!c.firmwarePath.empty() && !c.rep && !c.factory) {
    return "--firmware is the service mode's: it needs --rep or --factory.";
  }
  if ((!c.sensorType.empty() || !c.newSerial.empty() || c.dontEraseData) && !c.factory) {
    return "--sensor-type, --new-serial and --dont-erase-data need --factory.";
  }
  if (!c.sensorType.empty() && !kBuildDigitalSensorMode) {
    return "--sensor-type is for digital-sensor builds; this one updates instruments.";
  }
  if ((!c.newSerial.empty() || c.dontEraseData) && kBuildDigitalSensorMode) {
    return "--new-serial and --dont-erase-data are for instrument builds; this one updates "
           "digital sensors.";
  }
  return {};
}

void ConfigureUpdateState(UpdaterState& state, const UpdateChoices& choices, VeskLog* log,
                          const std::string& dataFolder, const std::string& port) {
  // -1 when no sensor type was given; any negative index skips SelectSensorType below.
  const int sensorMenuIndex =
      choices.sensorType.empty() ? -1 : MenuIndexOfCaption(choices.sensorType);
  // The build configuration is applied first, so the assignments below overwrite what it set for
  // the same fields.
  ApplyBuildConfiguration(state);
  // Factory mode implies the service mode.
  state.repMode = choices.rep || choices.factory;
  state.factoryMode = choices.factory;
  if (sensorMenuIndex >= 0) {
    SelectSensorType(state, kSensorTypeMenu[static_cast<size_t>(sensorMenuIndex)].code);
  }
  // A serial number is replaced only when a new one was given.
  state.replaceSerialNumber = !choices.newSerial.empty();
  state.newSerialNumber = choices.newSerial;
  state.dontEraseData = choices.dontEraseData;
  // The state keeps only the pointer, so the log must outlive the state.
  state.log = log;
  state.dataFolder = dataFolder;
  state.commPortName = port;
  state.chosenSettingsFile = choices.settingsFile;
}

int PrepareUpdateEngines(UpdaterState& state, const UpdateChoices& choices,
                         UpdateFrontEnd& frontEnd, VeskLog* log) {
  // A negative status means the engines could not be built; the run stops with the damaged-image
  // exit code.
  const int32_t status = state.CreateEngines();
  if (status < 0) {
    frontEnd.TellUser(ImageConstructionErrorText(status, state.windowCaption),
                      "Application Launch Error", MessageStyle::kError);
    return kUpdateExitImageDamaged;
  }
  // Without --firmware the image that CreateEngines set up is used unchanged.
  if (choices.firmwarePath.empty()) {
    return 0;
  }
  // Dereferenced without a check; reaching this line means CreateEngines returned a non-negative
  // status.
  VeskBSLHost& host = *state.bslHost;
  const std::string fileName(FileNameOf(choices.firmwarePath));
  const int32_t loaded = BSLLoadTIFile(host.image, choices.firmwarePath, log);
  if (loaded < 0) {
    frontEnd.TellUser(FirmwareFileErrorText(loaded, fileName, state.windowCaption), "File Error",
                      MessageStyle::kError);
    return kUpdateExitFileError;
  }
  // A file whose device type is unknown is refused in instrument builds, while digital-sensor
  // builds treat it as a digital sensor image.
  if (host.image.imageDeviceType == kUnknownDeviceType) {
    if (!kBuildDigitalSensorMode) {
      frontEnd.TellUser(FirmwareFileNameErrorText(fileName, state.windowCaption), "File Name Error",
                        MessageStyle::kError);
      return kUpdateExitFileError;
    }
    host.image.imageDeviceType = kDigitalSensorDeviceType;
  }
  // Called only after a file has loaded and its device type is settled.
  state.ImageChanged();
  return 0;
}

void AnnounceUpdate(ProgressOutput& output, const UpdaterState& state, const UpdateChoices& choices,
                    const std::string& port, const std::string& logPath, VeskLog* log) {
  const std::string image(ImageName(state.bslHost->image));
  const bool standIn = kBuildStandInImage && choices.firmwarePath.empty();
  LogWrite(log, kLogResult, kCliTag, "update of the %s on %s with %s", state.productName.c_str(),
           port.c_str(), image.c_str());
  // Event writes only in JSON mode; the Notes below become "info" events in JSON, so a JSON run
  // gets both.
  output.Event("start", {{"port", port},
                         {"product", state.productName},
                         {"image", image},
                         {"imageVersion", state.updaterFirmwareVersion},
                         {"standIn", standIn},
                         {"log", logPath}});
  output.Note("Updating the " + state.productName + " on " + port + " to " + image);
  if (standIn) {
    output.Note(kStandInImageNotice);
  }
}

void ReportUpdateResult(ProgressOutput& output, const UpdateOutcome& outcome, int exitCode) {
  output.Event("result", {{"result", outcome.result},
                          {"exit", exitCode},
                          {"seconds", outcome.seconds},
                          {"text", outcome.successText},
                          {"settingsFileKept", outcome.settingsFileKept},
                          {"settingsFile", outcome.settingsFilePath}});
  // JSON output already carries the path in the "result" event, so the line is written for people
  // only.
  if (output.mode() != OutputMode::kJson && outcome.settingsFileKept) {
    output.Note("The device's saved settings are kept in " + outcome.settingsFilePath);
  }
}

}  // namespace vesk::cli
