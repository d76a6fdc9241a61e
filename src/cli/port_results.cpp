/*
 * Turns the per-port results of a multi-port update into a text table, a JSON summary and one
 * overall exit code. The exit code is the failure ranked worst by kBadness, so success comes back
 * only when every port succeeded; the table's summary line and the JSON both count a port as
 * updated only when its exit code is 0.
 */
#include "cli/port_results.h"

#include <algorithm>
#include <array>

#include "cli/commands/update_exit_codes.h"

namespace vesk::cli {
namespace {

// From the worst: a device without working firmware, then one with new firmware but without its
// settings, one whose data erase failed, a stopped run, and then the refusals that left the
// device as it was.
constexpr std::array<int, 16> kBadness = {
    kUpdateExitRewriteFailed, kUpdateExitFirmwareBad,       kUpdateExitSettingsNotRestored,
    kUpdateExitDataErase,     kUpdateExitStopped,           kUpdateExitSettingsNotSaved,
    kUpdateExitDoesNotFit,    kUpdateExitBatteryLow,        kUpdateExitNotSupported,
    kUpdateExitWrongDevice,   kUpdateExitLoaderUnreachable, kUpdateExitNoBootLoader,
    kUpdateExitConnection,    kUpdateExitCancelled,         kUpdateExitFileError,
    kUpdateExitImageDamaged};

// Rank 1 is the worst listed code and larger ranks are milder; 0, for an unlisted code, ranks
// above all of them.
size_t BadnessOf(int exitCode) {
  const auto at = std::find(kBadness.begin(), kBadness.end(), exitCode);
  // A code outside the list (there is none today) counts as the worst: never as a success.
  return at == kBadness.end() ? 0 : static_cast<size_t>(at - kBadness.begin()) + 1;
}

size_t Updated(const std::vector<PortResult>& results) {
  return static_cast<size_t>(std::count_if(results.begin(), results.end(),
                                           [](const PortResult& r) { return r.exitCode == 0; }));
}

std::string Firmware(const PortResult& r) {
  const std::string before = r.firmwareBefore.empty() ? "?" : r.firmwareBefore;
  const std::string after = r.firmwareAfter.empty() ? "?" : r.firmwareAfter;
  return before + " -> " + after;
}

}  // namespace

// The lowest rank wins; e.g. kUpdateExitCancelled and kUpdateExitDataErase have ranks 14 and 4, so
// DataErase is returned. An empty list gives kUpdateExitOk.
int WorstExitCode(const std::vector<PortResult>& results) {
  int worst = kUpdateExitOk;
  size_t worstBadness = 0;
  for (const PortResult& r : results) {
    if (r.exitCode == kUpdateExitOk) {
      continue;
    }
    const size_t badness = BadnessOf(r.exitCode);
    // The first failure is always taken, since its rank may be 0 and could never be below the
    // starting worstBadness.
    if (worst == kUpdateExitOk || badness < worstBadness) {
      worst = r.exitCode;
      worstBadness = badness;
    }
  }
  return worst;
}

std::string SummaryLine(const std::vector<PortResult>& results) {
  const size_t updated = Updated(results);
  // Any non-zero code counts as failed, stopped runs and refusals included.
  const size_t failed = results.size() - updated;
  return std::to_string(results.size()) + (results.size() == 1 ? " port: " : " ports: ") +
         std::to_string(updated) + " updated, " + std::to_string(failed) + " failed.";
}

std::string ResultsTable(const std::vector<PortResult>& results) {
  using Row = std::array<std::string, 7>;
  std::vector<Row> rows = {
      {"Port", "Device", "Serial", "Firmware", "Settings", "Seconds", "Result"}};
  for (const PortResult& r : results) {
    rows.push_back({r.port, r.device.empty() ? "?" : r.device, r.serial.empty() ? "?" : r.serial,
                    Firmware(r), r.settings, std::to_string(r.seconds), r.result});
  }
  // Each column is as wide as its longest cell, header included.
  std::array<size_t, 7> widths{};
  for (const Row& row : rows) {
    for (size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], row[c].size());
    }
  }
  std::string text;
  for (const Row& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) {
        // Two spaces after the widest cell separate columns; the last column is not padded, so
        // lines carry no trailing blanks.
        line.append(widths[c] - row[c].size() + 2, ' ');
      }
    }
    text += line + "\n";
  }
  // Below the table comes one line for each port that has a 'left' note, followed by its next step
  // when there is one.
  for (const PortResult& r : results) {
    if (!r.left.empty()) {
      text += r.port + ": " + r.left + (r.next.empty() ? "" : " Next: " + r.next) + "\n";
    }
  }
  return text + SummaryLine(results) + "\n";
}

nlohmann::json ResultsJson(const std::vector<PortResult>& results) {
  nlohmann::json ports = nlohmann::json::array();
  for (const PortResult& r : results) {
    // Unlike the table, empty fields stay empty strings here instead of "?".
    ports.push_back({{"port", r.port},
                     {"device", r.device},
                     {"serialNumber", r.serial},
                     {"firmwareBefore", r.firmwareBefore},
                     {"firmwareAfter", r.firmwareAfter},
                     {"settingsRestored", r.settings},
                     {"seconds", r.seconds},
                     {"exit", r.exitCode},
                     {"result", r.result},
                     {"left", r.left},
                     {"next", r.next},
                     {"settingsFile", r.settingsFile},
                     {"log", r.log}});
  }
  const size_t updated = Updated(results);
  return {{"event", "summary"},
          {"ports", ports},
          {"updated", updated},
          {"failed", results.size() - updated},
          {"exit", WorstExitCode(results)}};
}

}  // namespace vesk::cli
