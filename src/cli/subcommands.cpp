#include "cli/subcommands.h"

#include "cli/commands/backup_command.h"
#include "cli/commands/bsl_flash_command.h"
#include "cli/commands/image_command.h"
#include "cli/commands/info_command.h"
#include "cli/commands/list_ports_command.h"
#include "cli/commands/restore_command.h"
#include "cli/commands/sensor_command.h"
#include "cli/commands/settings_command.h"
#include "cli/commands/update_command.h"
// A build without libcurl (the Windows cross-build) has no version check to offer.
#if VESKBSL_WEB
#include "cli/commands/check_update_command.h"
#endif

namespace vesk::cli {

std::vector<std::unique_ptr<Subcommand>> AllSubcommands() {
  std::vector<std::unique_ptr<Subcommand>> commands;
  // One line per subcommand, in the order --help lists them.
  commands.push_back(std::make_unique<ImageCommand>());
  commands.push_back(std::make_unique<BslFlashCommand>());
  commands.push_back(std::make_unique<InfoCommand>());
  commands.push_back(std::make_unique<UpdateCommand>());
  commands.push_back(std::make_unique<BackupCommand>());
  commands.push_back(std::make_unique<RestoreCommand>());
  commands.push_back(std::make_unique<SettingsCommand>());
  commands.push_back(std::make_unique<ListPortsCommand>());
  commands.push_back(std::make_unique<SensorCommand>());
#if VESKBSL_WEB
  commands.push_back(std::make_unique<CheckUpdateCommand>());
#endif
  return commands;
}

}  // namespace vesk::cli
