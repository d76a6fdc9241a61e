// What an update of several ports ends with: one row per port (its device, firmware before and
// after, whether its settings are back, how long it took, how it ended, where the device was left
// and what to run next), as a table for people or one JSON object, and the exit status of all.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vesk::cli {

struct PortResult {
  std::string port;
  std::string device;          // kind of device ("" when it never answered)
  std::string serial;          // serial number ("" when unknown)
  std::string firmwareBefore;  // "3.25", or "" when unknown
  std::string firmwareAfter;   // the new version, the old one when nothing was erased, or ""
  std::string settings;        // "yes", "partial" or "no": the settings are back in the device
  uint32_t seconds = 0;
  int exitCode = 0;          // the update's exit code for this port alone
  std::string result;        // "updated", or what went wrong
  std::string left;          // where the device was left (after a failure)
  std::string next;          // the command to run next ("" when none is needed)
  std::string settingsFile;  // the kept settings file, or ""
  std::string log;
};

// The order of badness of the update's exit codes: a device left without working firmware first,
// a device that was never touched last.
int WorstExitCode(const std::vector<PortResult>& results);

// The table: a header and one row per port, columns aligned; then a line per port that needs
// attention (where it was left, what to run next) and the summary line.
std::string ResultsTable(const std::vector<PortResult>& results);
// "3 ports: 2 updated, 1 failed."
std::string SummaryLine(const std::vector<PortResult>& results);

// {"event":"summary","ports":[{...row...}],"updated":2,"failed":1,"exit":12}
nlohmann::json ResultsJson(const std::vector<PortResult>& results);

}  // namespace vesk::cli
