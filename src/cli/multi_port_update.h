// `veskbsl-cli update` on several ports at once: one run per port, each on a thread of its own
// with its own UpdaterState, engines, front end, settings file and log. The procedures are the
// ones a single update runs; only the front end differs (cli/port_front_end.h), and the runs
// share nothing but the console (cli/port_console.h).
//
// It ends with a table (cli/port_results.h), or with --json one "summary" object after the
// runs' events (each of which carries "port"). Ctrl-C asks every run to stop at its next safe
// point; the table then says where each device was left and what to run next.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/update_setup.h"

namespace vesk::cli {

struct MultiPortOptions {
  UpdateChoices choices;
  std::vector<std::string> ports;
  bool yes = false;
  bool json = false;
  std::string logPath;  // --log: one file, so only for a single port
  std::string logDir;   // --log-dir: one log per port in this folder (default: the data folder)
};

// How several ports are shown, and the exit status of several, for update --help.
extern const char kSeveralPortsHelp[];

// Runs the updates and prints the table; the result is the exit status of all (WorstExitCode).
int RunMultiPortUpdate(const MultiPortOptions& options, std::ostream& out, std::ostream& err);

}  // namespace vesk::cli
