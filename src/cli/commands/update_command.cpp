/*
 * Runs `update`. Register binds every option to a member. Run copies the options into
 * UpdateChoices, adds the ports file, then either hands everything to RunMultiPortUpdate or
 * updates one port itself. For one port it refuses options that do not fit together, opens the
 * log, and configures UpdaterState. It then builds a CliFrontEnd to answer the update's questions,
 * prepares the engines, announces and runs the update, and turns the outcome into an exit code.
 */
#include "cli/commands/update_command.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <iostream>

#include "bsl/build_constants.h"
#include "cli/cli_front_end.h"
#include "cli/commands/update_exit_codes.h"
#include "cli/device_options.h"
#include "cli/interrupt_request.h"
#include "cli/multi_port_update.h"
#include "cli/port_names.h"
#include "cli/progress_output.h"
#include "cli/update_setup.h"
#include "device/link/vesk_protocol.h"
#include "log/vesk_log.h"
#include "update/run_update.h"
#include "update/sensor_type_menu.h"
#include "update/updater_state.h"

namespace vesk::cli {
namespace {

// Questions can be asked only where someone types the answers.
bool StdinIsTerminal() {
#ifdef _WIN32
  // _isatty returns nonzero for a terminal, while POSIX isatty returns exactly 1.
  return _isatty(_fileno(stdin)) != 0;
#else
  return ::isatty(STDIN_FILENO) == 1;
#endif
}

// Only factory-menu items are listed, joined by ", ". Erasing one '&' turns the first "&&" of a
// caption into "&", so "A && B" reads "A & B".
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

// Refuses the options as the option parser refuses others: `problem` as a failure, and the
// parser's exit code.
int RefuseOptions(ProgressOutput& output, CLI::ExitCodes exit, const std::string& problem) {
  // Refused combinations return the parser's own exit code, so they share its range with options
  // it refuses itself.
  const int code = static_cast<int>(exit);
  output.Failure("options", -10, code, problem);
  return code;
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
  AddPortsOptions(*sub, ports_, portsFile_);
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
            // Accepts only the caption of a factory-menu item; any other caption, even one on the
            // menu, is refused with the list of valid ones.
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
  sub->add_option("--log-dir", logDir_,
                  "Several ports: write one log per port into this folder, named after the port "
                  "(default: the data folder)")
      ->type_name("DIR");
  sub->footer(std::string(kUpdateExitHelp) + "\n\n" + kSeveralPortsHelp);
  return sub;
}

int UpdateCommand::Run() {
  UpdateChoices choices;
  choices.firmwarePath = firmwarePath_;
  choices.sensorType = sensorType_;
  choices.rep = rep_;
  choices.factory = factory_;
  choices.newSerial = newSerial_;
  choices.dontEraseData = dontEraseData_;
  choices.settingsFile = settingsFile_;
  // A copy, so the ports file's entries go into this local list and not into the bound member.
  std::vector<std::string> ports = ports_;
  if (!portsFile_.empty()) {
    std::string problem;
    if (!ReadPortsFile(portsFile_, ports, problem)) {
      // The output is built here because the single-port output further down does not exist yet.
      ProgressOutput output(ChooseOutputMode(json_, StdoutIsTerminal()), std::cout, std::cerr);
      return RefuseOptions(output, CLI::ExitCodes::ValidationError, problem);
    }
  }
  // Zero ports, several ports or any --log-dir take the multi-port path. The code below therefore
  // runs with exactly one port, so front() has an element.
  if (ports.size() != 1 || !logDir_.empty()) {
    MultiPortOptions options;
    options.choices = choices;
    options.ports = ports;
    options.yes = yes_;
    options.json = json_;
    options.logPath = logPath_;
    options.logDir = logDir_;
    return RunMultiPortUpdate(options, std::cout, std::cerr);
  }
  const std::string& port = ports.front();
  ProgressOutput output(ChooseOutputMode(json_, StdoutIsTerminal()), std::cout, std::cerr);
  // Options that only make sense together are refused as the option parser refuses others.
  if (const std::string problem = UpdateChoicesProblem(choices); !problem.empty()) {
    return RefuseOptions(output, CLI::ExitCodes::RequiresError, problem);
  }

  // Declared before frontEnd, whose lambda holds it by reference, so it is destroyed after
  // frontEnd.
  InterruptRequest interrupt;
  const std::string logPath = LogPathOrDefault(logPath_);
  // The log lives until Run returns; state, frontEnd and the engines receive pointers to it.
  VeskLog log(logPath.c_str(), kLogDetail, false);

  UpdaterState state;
  ConfigureUpdateState(state, choices, &log,
                       std::filesystem::path(LogPathOrDefault("")).parent_path().string(), port);

  CliFrontEnd::Options options;
  options.yes = yes_;
  options.allowOtherDevice = allowOtherDevice_;
  // Without a terminal the front end cannot ask; a question it cannot answer cancels the update,
  // which the note at the end explains.
  options.terminal = StdinIsTerminal();
  options.beep = true;
  CliFrontEnd frontEnd(
      output, std::cin, std::cerr, options, [&interrupt] { return interrupt.Requested(); }, &log);

  // A nonzero result from preparing the engines is itself the exit code; nothing is announced or
  // run.
  if (const int failed = PrepareUpdateEngines(state, choices, frontEnd, &log); failed != 0) {
    return failed;
  }
  AnnounceUpdate(output, state, choices, port, logPath, &log);

  const UpdateOutcome outcome = RunUpdate(state, frontEnd);
  const PortError& openError = state.link->protocol->lastOpenError;
  // openError.code is negated into the negative form PortOpenFailureText also receives in
  // ExplainConnectFailure, so the note can tell the cause of a denied port.
  if (outcome.result < 0 && openError.trouble == PortTrouble::kDenied) {
    // The window's text says "in use by another application" for both; here we can say which.
    output.Note(PortOpenFailureText(port, -openError.code, openError));
  }
  // The exit code also depends on the last question shown, on whether the settings failed, on an
  // interrupt and on whether the erase had begun.
  const int exitCode =
      UpdateExitCode(outcome.result, frontEnd.lastCaption(), frontEnd.settingsProblem(),
                     interrupt.Requested(), frontEnd.eraseStarted());
  ReportUpdateResult(output, outcome, exitCode);
  // The hint goes only with text output, and only when the cancel came from a question no terminal
  // could answer.
  if (output.mode() != OutputMode::kJson && exitCode == kUpdateExitCancelled &&
      frontEnd.cancelledForNoTerminal()) {
    std::cerr << "veskbsl-cli: stopped at a question nobody could answer; nothing was erased. "
                 "Use --yes to answer OK."
              << std::endl;
  }
  return exitCode;
}

}  // namespace vesk::cli
