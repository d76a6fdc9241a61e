// veskbsl-cli: the firmware updater without a window, for scripts and service benches.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <vector>

#include "bsl/build_constants.h"
#include "cli/subcommand.h"
#include "cli/subcommands.h"
#include "version.h"

int main(int argc, char** argv) {
  CLI::App app{"VeskBSL firmware updater for Norquil Devices instruments, loggers and sensors."};
  app.name("veskbsl-cli");
  std::string version = std::string("veskbsl-cli ") + vesk::kProgramVersion + " for the " +
                        vesk::kBuildProductName + " (firmware " + vesk::kBuildFirmwareFileName +
                        ")";
  if (vesk::kBuildStandInImage) {
    version += std::string("\n") + vesk::kStandInImageNotice;
  }
  app.set_version_flag("--version", version);
  app.require_subcommand(0, 1);
  app.footer(
      "Each subcommand's --help lists its options and exit status. Without a subcommand this "
      "help goes to the error output and the exit status is 2.");

  std::vector<std::unique_ptr<vesk::cli::Subcommand>> commands = vesk::cli::AllSubcommands();
  std::vector<std::pair<CLI::App*, vesk::cli::Subcommand*>> registered;
  for (auto& command : commands) {
    registered.emplace_back(command->Register(app), command.get());
  }

  CLI11_PARSE(app, argc, argv);

  for (auto& [sub, command] : registered) {
    if (sub->parsed()) {
      return command->Run();
    }
  }
  // No job given is a usage error: a script that forgot its subcommand must not pass.
  std::cerr << app.help();
  return 2;
}
