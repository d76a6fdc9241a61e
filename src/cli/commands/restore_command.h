// veskbsl-cli restore: sends the settings in a settings file back to the device they belong to,
// as the update does after new firmware started, and says what was restored and what failed. A
// file of another kind of device is refused before any setting is sent.
// Exit statuses: settings_transfer.h.
#pragma once

#include <string>

#include "cli/subcommand.h"

namespace vesk::cli {

class RestoreCommand : public Subcommand {
 public:
  CLI::App* Register(CLI::App& app) override;
  int Run() override;

 private:
  std::string port_;
  std::string file_;
  bool sensor_ = false;
  std::string serialNumber_;
  bool force_ = false;
  bool json_ = false;
  std::string logPath_;
};

}  // namespace vesk::cli
