/*
 * Updates several serial ports at once. It checks the option combinations, plans one log file per
 * port, then starts one thread per port, each with its own log, updater state and front ends
 * writing to its own lines of a shared console. The main thread polls until every port thread is
 * done, redrawing the console and announcing a Ctrl-C once. It then prints the held error lines, a
 * table or a single JSON summary, and returns the worst exit code among the ports.
 */
#include "cli/multi_port_update.h"

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "bsl/build_constants.h"
#include "cli/cli_front_end.h"
#include "cli/commands/update_exit_codes.h"
#include "cli/device_options.h"
#include "cli/interrupt_request.h"
#include "cli/port_console.h"
#include "cli/port_front_end.h"
#include "cli/port_names.h"
#include "cli/port_results.h"
#include "device/link/vesk_protocol.h"
#include "log/vesk_log.h"
#include "update/updater_state.h"
#include "update/version_window.h"

namespace vesk::cli {

const char kSeveralPortsHelp[] =
    "Several ports (--port given more than once, or --ports-file): every port is updated at the "
    "same time, each with its own settings file and its own log (--log-dir, one file per port "
    "named after it; default: the data folder). On a terminal one line per port shows its "
    "progress; elsewhere each line starts with its port, and with --json every event carries "
    "\"port\". Nobody is asked anything: without --yes a question stops that port's update as "
    "Cancel. The end is a table (port, device, serial number, firmware before and after, "
    "settings restored, seconds, result; with --json one \"summary\" object), and for each port "
    "that needs it where the device was left and what to run next. Ctrl-C stops every port at "
    "its next safe point. --new-serial and --settings-file are for one port only. Exit status: 0 "
    "when every port was "
    "updated, otherwise the code of the worst outcome, from the worst: 12, 13, 16, 14, 15, 11, "
    "10, 9, 8, 7, 6, 5, 4, 3, 2, 1.";

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Gives the column count of the terminal on standard output, used to size the per-port lines. It
// returns 80 when the query fails, when the width comes back as 0, or on Windows.
size_t TerminalWidth() {
#ifndef _WIN32
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
#endif
  return 80;
}

// Quotes a word for a POSIX shell so a printed command can be pasted back. Plain words stay as
// they are, and anything else goes in single quotes with each ' written as '\''. For example, it's
// becomes 'it'\''s', and an empty word becomes ''.
std::string Quoted(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t'\"\\$`") == std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// The options a run of one port takes again to go on where this one stopped.
std::string RepeatedOptions(const UpdateChoices& c) {
  // Only the choices that change what gets written are repeated, and --factory is written instead
  // of --rep when both are set.
  std::string options;
  if (!c.firmwarePath.empty()) {
    options += " --firmware " + Quoted(c.firmwarePath);
  }
  if (c.factory) {
    options += " --factory";
  } else if (c.rep) {
    options += " --rep";
  }
  if (!c.sensorType.empty()) {
    options += " --sensor-type " + Quoted(c.sensorType);
  }
  if (c.dontEraseData) {
    options += " --dont-erase-data";
  }
  return options;
}

struct PortRun {
  std::string port;
  std::string logPath;
};

// results_ is sized to one slot per run, and each slot is written only by its own thread, so the
// results need no lock. finished_ is the only value the threads share with the polling loop.
class MultiPortRunner {
 public:
  // The options, console, data folder and interrupt are held by reference, so they must outlive
  // the runner.
  MultiPortRunner(const MultiPortOptions& options, std::vector<PortRun> runs, PortConsole& console,
                  const std::string& dataFolder, const InterruptRequest& interrupt)
      : options_(options),
        runs_(std::move(runs)),
        console_(console),
        dataFolder_(dataFolder),
        interrupt_(interrupt),
        results_(runs_.size()) {}

  std::vector<PortResult> Run() {
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs_.size(); ++i) {
      // Each thread stores its result before counting itself finished, and all threads are joined
      // before results_ is returned.
      threads.emplace_back([this, i] {
        results_[i] = RunPort(i);
        ++finished_;
      });
    }
    bool stopAnnounced = false;
    // Polls every 200 ms instead of joining at once, so the console keeps redrawing and a Ctrl-C
    // is announced while ports are still running.
    while (finished_.load() < runs_.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (!stopAnnounced && interrupt_.Requested()) {
        stopAnnounced = true;
        console_.Say(
            "Stopping every port at its next safe point (Ctrl-C again ends the program at once).");
      }
      console_.Redraw();
    }
    for (std::thread& thread : threads) {
      thread.join();
    }
    // A last redraw shows each port's final state after every thread has ended.
    console_.Redraw();
    return results_;
  }

 private:
  PortResult RunPort(size_t index) {
    const PortRun& run = runs_[index];
    // Per-port output is either JSON or plain lines, never a bar, because drawing is left to the
    // shared console.
    const OutputMode mode =
        console_.mode() == OutputMode::kJson ? OutputMode::kJson : OutputMode::kLines;
    ProgressOutput output(mode, console_.Out(index), console_.Err(index));
    output.AddToEveryEvent("port", run.port);
    // Each port writes to its own log object on the path PlanRuns gave it.
    VeskLog log(run.logPath.c_str(), kLogDetail, false);
    UpdaterState state;
    ConfigureUpdateState(state, options_.choices, &log, dataFolder_, run.port);

    CliFrontEnd::Options innerOptions;
    innerOptions.yes = options_.yes;
    // The inner front end records the last caption, any settings error and whether erasing began.
    // These later decide the exit code and the description of the port.
    CliFrontEnd inner(output, std::cin, console_.Err(index), innerOptions);
    PortFrontEnd frontEnd(
        inner, output, state, console_, index, options_.yes,
        [this] { return interrupt_.Requested(); }, &log);

    PortResult result;
    result.port = run.port;
    result.log = run.logPath;
    const Clock::time_point start = Clock::now();
    // A non-zero result from preparation is already an exit code. The update is then not run, and
    // the port is reported as failed with the caption of the last box.
    if (const int failed = PrepareUpdateEngines(state, options_.choices, frontEnd, &log);
        failed != 0) {
      result.exitCode = failed;
      result.settings = "no";
      result.result = "exit " + std::to_string(failed) + ": " + inner.lastCaption();
      frontEnd.Finish("failed");
      return result;
    }
    AnnounceUpdate(output, state, options_.choices, run.port, run.logPath, &log);
    const UpdateOutcome outcome = RunUpdate(state, frontEnd);
    const PortError& openError = state.link->protocol->lastOpenError;
    // When the update failed on a port that was denied, the hint is added. The stored code is
    // negated because PortOpenFailureText takes a negated port error number.
    if (outcome.result < 0 && openError.trouble == PortTrouble::kDenied) {
      output.Note(PortOpenFailureText(run.port, -openError.code, openError));
    }
    // This is read once the update has ended. After a failed result it makes the exit code 15,
    // while a finished update keeps 0 or 16.
    const bool stopped = interrupt_.Requested();
    result.exitCode = UpdateExitCode(outcome.result, inner.lastCaption(), inner.settingsProblem(),
                                     stopped, inner.eraseStarted());
    ReportUpdateResult(output, outcome, result.exitCode);
    // Counts from before preparation to the report, truncated to whole seconds. A port whose
    // preparation failed keeps the default value.
    result.seconds = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count());
    Describe(result, outcome, state, inner, frontEnd, stopped);
    frontEnd.Finish(result.exitCode == kUpdateExitOk ? "updated"
                                                     : "exit " + std::to_string(result.exitCode));
    return result;
  }

  // Fills the table row for a port that reached the update: its device, versions, settings state,
  // where the device was left and, when another run can help, the command to run next.
  void Describe(PortResult& r, const UpdateOutcome& outcome, const UpdaterState& state,
                const CliFrontEnd& inner, const PortFrontEnd& frontEnd, bool stopped) const {
    r.device = frontEnd.progress().device;
    r.serial = frontEnd.progress().serial;
    // A version of 0 or less means none was read, and the firmware-before column stays empty.
    if (frontEnd.versionBefore() > 0) {
      r.firmwareBefore = VersionText(frontEnd.versionBefore());
    }
    if (outcome.settingsFileKept) {
      r.settingsFile = outcome.settingsFilePath;
    }
    const std::string again =
        "veskbsl-cli update --port " + Quoted(r.port) + RepeatedOptions(options_.choices);
    const std::string kept = r.settingsFile.empty()
                                 ? std::string()
                                 : " Its settings are kept in " + r.settingsFile + ".";
    if (outcome.succeeded()) {
      r.firmwareAfter = VersionText(state.updaterFirmwareVersion);
      // With a settings error, restored settings show as partial. Without one, restored settings
      // show as yes.
      r.settings = !inner.settingsProblem() ? (state.settingsRestored ? "yes" : "no")
                                            : (state.settingsRestored ? "partial" : "no");
      if (r.exitCode == kUpdateExitOk) {
        r.result = "updated";
        return;
      }
      r.result = "exit " + std::to_string(r.exitCode) + ": settings not restored";
      r.left = "New firmware, but not all of its settings are back." + kept;
      // A restore command is offered only when the settings file was kept, and --sensor is added
      // for a digital sensor.
      if (!r.settingsFile.empty()) {
        r.next = "veskbsl-cli restore --port " + Quoted(r.port) + " --file " +
                 Quoted(r.settingsFile) + (state.digitalSensorMode ? " --sensor" : "");
      }
      return;
    }
    r.settings = "no";
    // A stop at a question is named before a Ctrl-C, and the last caption before a plain "failed".
    const std::string why = frontEnd.stoppedAtQuestion()   ? "stopped at a question"
                            : stopped                      ? "stopped (Ctrl-C)"
                            : !inner.lastCaption().empty() ? inner.lastCaption()
                                                           : "failed";
    r.result = "exit " + std::to_string(r.exitCode) + ": " + why;
    // Once erasing has begun, the advice is always to run the same update again.
    if (inner.eraseStarted()) {
      r.left = "Firmware partly rewritten: the device needs this update finished." + kept;
      r.next = again;
      return;
    }
    // Nothing was erased, so the firmware after is the same as the firmware before.
    r.firmwareAfter = r.firmwareBefore;
    r.left = "Untouched: nothing was erased." + kept;
    // The same command is offered only after a stop, a question stop, or exit 4 or 6. Other
    // untouched failures, such as exit 7 for a wrong device, get no next command.
    if (frontEnd.stoppedAtQuestion() || stopped || r.exitCode == kUpdateExitConnection ||
        r.exitCode == kUpdateExitLoaderUnreachable) {
      r.next = again;
    }
  }

  const MultiPortOptions& options_;
  std::vector<PortRun> runs_;
  PortConsole& console_;
  const std::string& dataFolder_;
  const InterruptRequest& interrupt_;
  std::vector<PortResult> results_;
  // Atomic because the port threads increment it while the polling loop reads it.
  std::atomic<size_t> finished_{0};
};

// Where each port's log goes; empty with the reason in `problem` when a log cannot be written.
std::vector<PortRun> PlanRuns(const MultiPortOptions& options, const std::string& dataFolder,
                              std::string& problem) {
  std::vector<PortRun> runs;
  // A single port with --log writes to that one file. Every other case gets one file per port, in
  // --log-dir or the data folder.
  if (options.ports.size() == 1 && !options.logPath.empty()) {
    runs.push_back({options.ports.front(), options.logPath});
    return runs;
  }
  const fs::path folder = options.logDir.empty() ? fs::path(dataFolder) : fs::path(options.logDir);
  std::error_code error;
  // Errors from creating the folder are ignored, and only whether it is a folder afterwards
  // decides. An existing folder passes, and a failed creation is reported.
  fs::create_directories(folder, error);
  if (!fs::is_directory(folder, error)) {
    problem = "the log folder " + folder.string() + " does not exist and cannot be made";
    return {};
  }
  // The names are indexed in step with ports, so names[i] is the log of ports[i].
  const std::vector<std::string> names = PortLogFileNames(options.ports);
  for (size_t i = 0; i < options.ports.size(); ++i) {
    const std::string path = (folder / names[i]).string();
    // Every planned file is checked before any port starts, so one unwritable log stops the whole
    // run before any device is touched.
    if (const std::string bad = LogFileProblem(path); !bad.empty()) {
      problem = bad;
      return {};
    }
    runs.push_back({options.ports[i], path});
  }
  return runs;
}

}  // namespace

int RunMultiPortUpdate(const MultiPortOptions& options, std::ostream& out, std::ostream& err) {
  const OutputMode mode = ChooseOutputMode(options.json, StdoutIsTerminal());
  ProgressOutput usageOutput(mode, out, err);
  // Refusals go through the same ProgressOutput as events, so with --json they also come out as
  // JSON. They return CLI11's exit code, which the help places at 100 and above.
  const auto refuse = [&](CLI::ExitCodes code, const std::string& text) {
    usageOutput.Failure("options", -10, static_cast<int>(code), text);
    return static_cast<int>(code);
  };
  if (options.ports.empty()) {
    return refuse(CLI::ExitCodes::RequiredError, "--port or --ports-file is required");
  }
  if (options.ports.size() > 1 && !options.choices.settingsFile.empty()) {
    // A settings file belongs to one device.
    return refuse(CLI::ExitCodes::ValidationError,
                  "--settings-file names one device's settings: update that port alone.");
  }
  if (options.ports.size() > 1 && !options.choices.newSerial.empty()) {
    // Every instrument would get the same serial number.
    return refuse(CLI::ExitCodes::ValidationError,
                  "--new-serial gives one instrument its serial number: update that port alone.");
  }
  // The choices, then repeated ports, are checked before PlanRuns can create any log folder.
  if (const std::string problem = UpdateChoicesProblem(options.choices); !problem.empty()) {
    return refuse(CLI::ExitCodes::RequiresError, problem);
  }
  if (const std::string problem = RepeatedPortProblem(options.ports); !problem.empty()) {
    return refuse(CLI::ExitCodes::ValidationError, problem);
  }
  // --log is refused with --log-dir even for one port, because PlanRuns would otherwise use --log
  // and ignore the folder.
  if (!options.logPath.empty() && (options.ports.size() > 1 || !options.logDir.empty())) {
    return refuse(CLI::ExitCodes::ValidationError,
                  "--log names one file: with several ports use --log-dir, one log per port.");
  }
  // The data folder is taken as the folder of the default log path, so per-port logs sit beside
  // the program's own log when --log-dir is not given.
  const std::string dataFolder = fs::path(LogPathOrDefault("")).parent_path().string();
  std::string problem;
  std::vector<PortRun> runs = PlanRuns(options, dataFolder, problem);
  // Ports are non-empty here, so PlanRuns returns no runs only when it has set a problem.
  if (runs.empty()) {
    return refuse(CLI::ExitCodes::ValidationError, problem);
  }

  InterruptRequest interrupt;
  std::vector<PortResult> results;
  {
    PortConsole console(mode, options.ports, out, err, TerminalWidth());
    MultiPortRunner runner(options, std::move(runs), console, dataFolder, interrupt);
    results = runner.Run();
    // In bar mode, the console's held error lines are printed here once every port has ended, each
    // prefixed with its port.
    if (mode == OutputMode::kBar) {
      for (size_t i = 0; i < results.size(); ++i) {
        for (const std::string& line : console.HeldErrors(i)) {
          err << results[i].port << ": " << line << "\n";
        }
      }
    }
  }
  if (mode == OutputMode::kJson) {
    // The replace handler makes dump substitute invalid UTF-8 in strings instead of throwing.
    out << ResultsJson(results).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
        << std::endl;
  } else {
    out << "\n" << ResultsTable(results) << std::flush;
  }
  // Returns WorstExitCode over all the results; the help text gives the ranking it follows.
  return WorstExitCode(results);
}

}  // namespace vesk::cli
