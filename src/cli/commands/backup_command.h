// veskbsl-cli backup: saves a device's settings to a settings file, as the update does before it
// replaces the firmware, without writing anything to the device. The device is a logger or
// instrument on the port, or with --sensor the digital sensor behind the reader on the port.
// Exit statuses: settings_transfer.h.
#pragma once

#include <string>

#include "cli/subcommand.h"

namespace vesk::cli {

class BackupCommand : public Subcommand {
 public:
  CLI::App* Register(CLI::App& app) override;
  int Run() override;

 private:
  std::string port_;
  std::string file_;
  bool sensor_ = false;
  bool json_ = false;
  std::string logPath_;
};

}  // namespace vesk::cli
