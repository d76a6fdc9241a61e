/*
 * Implements `settings list`. Register builds a parent `settings` command with one `list` child,
 * and both share one exit-status footer. Run prints the parent's help unless `list` was given.
 * ListSettingsFiles prints what AllSettingsFiles finds in the data folder. That folder is the
 * folder of the default log path.
 */
#include "cli/commands/settings_command.h"

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/device_options.h"
#include "update/device_settings_file.h"

namespace vesk::cli {

CLI::App* SettingsCommand::Register(CLI::App& app) {
  settings_ = app.add_subcommand(
      "settings", "The settings files updates save in the data folder (see `settings list`).");
  list_ = settings_->add_subcommand(
      "list",
      "List the saved settings files (left by updates that did not finish) and the history "
      "(settings of finished updates, newest 20 per device), with the device each belongs to "
      "and when it was saved. `restore --file FILE` sends any of them back to its device.");
  list_->add_flag("--json", json_,
                  "Print a JSON array: file, state (\"saved\" or \"history\"), kind, "
                  "serialNumber, address, sensorType, savedThrough, savedAt");
  const char* footer =
      "Exit status: 0 the list was shown (it may be empty); 2 no action was given; 100 and "
      "above: the command line could not be read.";
  settings_->footer(footer);
  list_->footer(footer);
  return settings_;
}

int SettingsCommand::Run() {
  // `settings` alone, or with no action, prints its help on stderr and exits 2, as the footer
  // says.
  if (!list_->parsed()) {
    std::cerr << settings_->help();
    return 2;
  }
  // The default log path's parent folder is the data folder, the same one `update` hands to its
  // state, so the list shows the files updates leave there.
  const std::string dataFolder = std::filesystem::path(LogPathOrDefault("")).parent_path().string();
  ListSettingsFiles(dataFolder, json_, std::cout);
  return 0;
}

void ListSettingsFiles(const std::string& dataFolder, bool json, std::ostream& out) {
  const std::vector<SavedSettingsFile> files = AllSettingsFiles(dataFolder);
  // JSON output is always an array, and it is "[]" when there are no files; only text output
  // prints the "No settings files" notice.
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const SavedSettingsFile& file : files) {
      nlohmann::json entry{{"file", file.path},
                           {"state", file.history ? "history" : "saved"},
                           {"kind", file.owner.kind},
                           {"serialNumber", file.owner.serialNumber},
                           {"savedThrough", file.owner.savedThrough},
                           {"savedAt", file.owner.savedAt}};
      // Only entries whose owner is a sensor get "address" and "sensorType"; other entries lack
      // those keys entirely.
      if (file.owner.sensor) {
        entry["address"] = file.owner.address;
        entry["sensorType"] = file.owner.sensorType;
      }
      list.push_back(std::move(entry));
    }
    out << list.dump(2) << "\n";
    return;
  }
  if (files.empty()) {
    out << "No settings files in " << dataFolder << "\n";
    return;
  }
  for (const SavedSettingsFile& file : files) {
    // The state word is padded to nine columns, so paths line up and each description sits
    // indented under its path.
    out << (file.history ? "history  " : "saved    ") << file.path << "\n         "
        << SavedSettingsDescription(file) << "\n";
  }
}

}  // namespace vesk::cli
