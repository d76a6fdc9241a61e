// veskbsl-cli settings list: the settings files in the data folder, those unfinished updates
// left (saved) and those of finished ones (history), each with whose settings they are and when
// they were saved. `restore --file` takes any of them.
//
// Exit status:
//    0  the list was shown (it may be empty)
//    2  no action was given (`settings` alone prints its help)
//  100 and above: the command line could not be read (from the option parser)
#pragma once

#include <iosfwd>
#include <string>

#include "cli/subcommand.h"

namespace vesk::cli {

class SettingsCommand : public Subcommand {
 public:
  CLI::App* Register(CLI::App& app) override;
  int Run() override;

 private:
  CLI::App* settings_ = nullptr;
  CLI::App* list_ = nullptr;
  bool json_ = false;
};

// The list of the settings files in `dataFolder`, as text or JSON, on `out`.
void ListSettingsFiles(const std::string& dataFolder, bool json, std::ostream& out);

}  // namespace vesk::cli
