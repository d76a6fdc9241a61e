// veskbsl-cli update: the whole firmware update of this build, as the desktop program's Start
// button runs it: connect, check, save the settings, rewrite the firmware, verify, restore.
// Given several ports (--port more than once, or --ports-file) it updates them all at once
// (cli/multi_port_update.h).
// Exit codes: cli/commands/update_exit_codes.h.
#pragma once

#include <string>
#include <vector>

#include "cli/subcommand.h"

namespace vesk::cli {

class UpdateCommand : public Subcommand {
 public:
  CLI::App* Register(CLI::App& app) override;
  int Run() override;

 private:
  std::vector<std::string> ports_;
  std::string portsFile_;
  std::string firmwarePath_;
  std::string sensorType_;
  bool rep_ = false;
  bool factory_ = false;
  bool yes_ = false;
  bool allowOtherDevice_ = false;
  std::string newSerial_;
  bool dontEraseData_ = false;
  std::string settingsFile_;
  bool json_ = false;
  std::string logPath_;
  std::string logDir_;
};

}  // namespace vesk::cli
