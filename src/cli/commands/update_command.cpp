#include "cli/commands/update_command.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "bsl/bsl_host.h"
#include "bsl/build_constants.h"
#include "bsl/device_type_table.h"
#include "bsl/firmware_file_messages.h"
#include "bsl/image_names.h"
#include "bsl/ti_text.h"
#include "cli/cli_front_end.h"
#include "cli/commands/update_exit_codes.h"
#include "cli/device_options.h"
#include "cli/interrupt_request.h"
#include "cli/progress_output.h"
#include "device/vesk_protocol.h"
#include "log/vesk_log.h"
#include "update/run_update.h"
#include "update/sensor_type_menu.h"
#include "update/updater_state.h"

namespace vesk::cli {
namespace {

// Questions can be asked only where someone types the answers.
bool StdinIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdin)) != 0;
#else
  return ::isatty(STDIN_FILENO) == 1;
#endif
}

constexpr const char* kCliTag = "veskbsl-cli";

std::string SensorTypeCaptions() {
  std::string list;
  for (const SensorTypeMenuItem& item : kSensorTypeMenu) {
    if (item.factoryMenu) {
      std::string caption = item.caption;
      if (const size_t amp = caption.find("&&"); amp != std::string::npos) {
        caption.erase(amp, 1);
      }
      list += (list.empty() ? "" : ", ") + caption;
    }
  }
  return list;
}

}  // namespace

CLI::App* UpdateCommand::Register(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "update",
      std::string("Update the firmware of the ") + kBuildProductName +
          (kBuildDigitalSensorMode ? " plugged into a Pelmirat or QUORL communication device"
                                   : "") +
          " on the port, as the desktop program's Start button does: check the device, save its "
          "settings, rewrite the firmware, verify it and restore the settings. Run it again to "
          "finish an update that was interrupted.");
  AddPortOption(*sub, port_);
  sub->add_option("--firmware", firmwarePath_,
                  "Service mode: load this TI-Text file instead of the embedded image (its name "
                  "gives product and version); needs --rep or --factory")
      ->type_name("FILE");
  sub->add_option("--sensor-type", sensorType_,
                  "Digital-sensor builds, factory mode: the sensor type to update and set (" +
                      SensorTypeCaptions() + "); needs --factory")
      ->type_name("NAME")
      ->check(CLI::Validator(
          [](std::string& name) -> std::string {
            const int index = MenuIndexOfCaption(name);
            if (index >= 0 && kSensorTypeMenu[static_cast<size_t>(index)].factoryMenu) {
              return {};
            }
            return "not a sensor type: " + name + " (one of " + SensorTypeCaptions() + ")";
          },
          ""));
  sub->add_flag("--rep", rep_,
                "Service mode: a failed settings save or a refused version may be overridden");
  sub->add_flag("--factory", factory_, "Factory mode (includes service mode)");
  sub->add_flag("--yes", yes_,
                "Answer OK to every question but the one that writes another kind of device's "
                "firmware");
  sub->add_flag("--allow-other-device", allowOtherDevice_,
                "Factory mode: answer OK when the device is of another kind than the firmware "
                "is for (writes this firmware into it)");
  sub->add_option("--new-serial", newSerial_,
                  "Instrument builds, factory mode: give the instrument this serial number; "
                  "needs --factory")
      ->type_name("SN");
  sub->add_flag("--dont-erase-data", dontEraseData_,
                "Instrument builds, factory mode: keep the data stored in the instrument; needs "
                "--factory");
  sub->add_option("--settings-file", settingsFile_,
                  "The settings file to restore when the device cannot say who it is (blank in "
                  "its boot loader after an interrupted update) and several unfinished updates "
                  "left one; `settings list` shows them")
      ->type_name("FILE")
      ->check(CLI::ExistingFile);
  sub->add_flag("--json", json_, "Print one JSON object per line (events) instead of text");
  AddLogOption(*sub, logPath_);
  sub->footer(kUpdateExitHelp);
  return sub;
}

int UpdateCommand::Run() {
  ProgressOutput output(ChooseOutputMode(json_, StdoutIsTerminal()), std::cout, std::cerr);
  // Options that only make sense together are refused as the option parser refuses others.
  const auto usage = [&](const std::string& text) {
    const int code = static_cast<int>(CLI::ExitCodes::RequiresError);
    output.Failure("options", -10, code, text);
    return code;
  };
  if (!firmwarePath_.empty() && !rep_ && !factory_) {
    return usage("--firmware is the service mode's: it needs --rep or --factory.");
  }
  if ((!sensorType_.empty() || !newSerial_.empty() || dontEraseData_) && !factory_) {
    return usage("--sensor-type, --new-serial and --dont-erase-data need --factory.");
  }
  if (!sensorType_.empty() && !kBuildDigitalSensorMode) {
    return usage("--sensor-type is for digital-sensor builds; this one updates instruments.");
  }
  if ((!newSerial_.empty() || dontEraseData_) && kBuildDigitalSensorMode) {
    return usage(
        "--new-serial and --dont-erase-data are for instrument builds; this one updates "
        "digital sensors.");
  }
  const int sensorMenuIndex = sensorType_.empty() ? -1 : MenuIndexOfCaption(sensorType_);

  InterruptRequest interrupt;
  const std::string logPath = LogPathOrDefault(logPath_);
  VeskLog log(logPath.c_str(), kLogDetail, false);

  UpdaterState state;
  ApplyBuildConfiguration(state);
  state.repMode = rep_ || factory_;
  state.factoryMode = factory_;
  if (sensorMenuIndex >= 0) {
    SelectSensorType(state, kSensorTypeMenu[static_cast<size_t>(sensorMenuIndex)].code);
  }
  state.replaceSerialNumber = !newSerial_.empty();
  state.newSerialNumber = newSerial_;
  state.dontEraseData = dontEraseData_;
  state.log = &log;
  state.dataFolder = std::filesystem::path(LogPathOrDefault("")).parent_path().string();
  state.commPortName = port_;
  state.chosenSettingsFile = settingsFile_;

  CliFrontEnd::Options options;
  options.yes = yes_;
  options.allowOtherDevice = allowOtherDevice_;
  options.terminal = StdinIsTerminal();
  options.beep = true;
  CliFrontEnd frontEnd(
      output, std::cin, std::cerr, options, [&interrupt] { return interrupt.Requested(); }, &log);

  const int32_t status = state.CreateEngines();
  if (status < 0) {
    frontEnd.TellUser(ImageConstructionErrorText(status, state.windowCaption),
                      "Application Launch Error", MessageStyle::kError);
    return kUpdateExitImageDamaged;
  }
  VeskBSLHost& host = *state.bslHost;
  if (!firmwarePath_.empty()) {
    const std::string fileName(FileNameOf(firmwarePath_));
    const int32_t loaded = BSLLoadTIFile(host.image, firmwarePath_, &log);
    if (loaded < 0) {
      frontEnd.TellUser(FirmwareFileErrorText(loaded, fileName, state.windowCaption), "File Error",
                        MessageStyle::kError);
      return kUpdateExitFileError;
    }
    if (host.image.imageDeviceType == kUnknownDeviceType) {
      if (!kBuildDigitalSensorMode) {
        frontEnd.TellUser(FirmwareFileNameErrorText(fileName, state.windowCaption),
                          "File Name Error", MessageStyle::kError);
        return kUpdateExitFileError;
      }
      host.image.imageDeviceType = kDigitalSensorDeviceType;
    }
    state.ImageChanged();
  }

  const std::string image(ImageName(host.image));
  LogWrite(&log, kLogResult, kCliTag, "update of the %s on %s with %s", state.productName.c_str(),
           port_.c_str(), image.c_str());
  output.Event("start", {{"port", port_},
                         {"product", state.productName},
                         {"image", image},
                         {"imageVersion", state.updaterFirmwareVersion},
                         {"standIn", kBuildStandInImage && firmwarePath_.empty()},
                         {"log", logPath}});
  output.Note("Updating the " + state.productName + " on " + port_ + " to " + image);
  if (kBuildStandInImage && firmwarePath_.empty()) {
    output.Note(kStandInImageNotice);
  }

  const UpdateOutcome outcome = RunUpdate(state, frontEnd);
  const PortError& openError = state.link->protocol->lastOpenError;
  if (outcome.result < 0 && openError.trouble == PortTrouble::kDenied) {
    // The window's text says "in use by another application" for both; here we can say which.
    output.Note(PortOpenFailureText(port_, -openError.code, openError));
  }
  const int exitCode =
      UpdateExitCode(outcome.result, frontEnd.lastCaption(), frontEnd.settingsProblem(),
                     interrupt.Requested(), frontEnd.eraseStarted());
  output.Event("result", {{"result", outcome.result},
                          {"exit", exitCode},
                          {"seconds", outcome.seconds},
                          {"text", outcome.successText},
                          {"settingsFileKept", outcome.settingsFileKept},
                          {"settingsFile", outcome.settingsFilePath}});
  if (output.mode() != OutputMode::kJson) {
    if (outcome.settingsFileKept) {
      output.Note("The device's saved settings are kept in " + outcome.settingsFilePath);
    }
    if (exitCode == kUpdateExitCancelled && frontEnd.cancelledForNoTerminal()) {
      std::cerr << "veskbsl-cli: stopped at a question nobody could answer; nothing was erased. "
                   "Use --yes to answer OK."
                << std::endl;
    }
  }
  return exitCode;
}

}  // namespace vesk::cli
