// The parts of `veskbsl-cli update` that every run does the same way, whether it updates one port
// or several at once: checking the options, preparing the run's UpdaterState, loading a chosen
// firmware file, and announcing the run and its result.
#pragma once

#include <cstdint>
#include <string>

#include "cli/progress_output.h"
#include "update/run_update.h"

namespace vesk {
class UpdateFrontEnd;
class VeskLog;
struct UpdaterState;
}  // namespace vesk

namespace vesk::cli {

// What the user chose on the command line, apart from the port and the output.
struct UpdateChoices {
  std::string firmwarePath;
  std::string sensorType;  // a factory-menu caption, or empty
  bool rep = false;
  bool factory = false;
  std::string newSerial;
  bool dontEraseData = false;
  std::string settingsFile;  // the file to restore onto a device that cannot say who it is
};

// Why these choices cannot go together (for the usage error), or empty when they can.
std::string UpdateChoicesProblem(const UpdateChoices& choices);

// The build's configuration and the user's choices, for a run on `port` logging to `log` (which
// must outlive the state) and keeping its files in `dataFolder`.
void ConfigureUpdateState(UpdaterState& state, const UpdateChoices& choices, VeskLog* log,
                          const std::string& dataFolder, const std::string& port);

// Creates the run's engines and loads the chosen firmware file into them. 0 when the run can
// start; otherwise the update's exit code, after telling the user why.
int PrepareUpdateEngines(UpdaterState& state, const UpdateChoices& choices,
                         UpdateFrontEnd& frontEnd, VeskLog* log);

// The "start" event and the line that says what is updated with what.
void AnnounceUpdate(ProgressOutput& output, const UpdaterState& state, const UpdateChoices& choices,
                    const std::string& port, const std::string& logPath, VeskLog* log);

// The "result" event, and the kept settings file's path for people.
void ReportUpdateResult(ProgressOutput& output, const UpdateOutcome& outcome, int exitCode);

}  // namespace vesk::cli
