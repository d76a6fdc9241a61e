// veskbsl-cli check-update: asks the maker's web service, as the desktop program's "Check for
// Newer Firmware Version" does, whether a newer firmware than the embedded one exists.
//
// The service is found as the desktop program finds it: VESKBSL_WEB_HOST, else the "WebHost"
// value of the program's stored settings, else the maker's own host (HTTPS). A failed request is
// told in words; the HTTP client's own text goes to the log.
//
// Exit status: 0 the check worked (newer version or not); 1 the service could not be reached;
// 2 its answer could not be read.
#pragma once

#include <string>

#include "cli/subcommand.h"

namespace vesk::cli {

inline constexpr int kCheckUpdateExitUnreachable = 1;
inline constexpr int kCheckUpdateExitUnreadable = 2;

class CheckUpdateCommand : public Subcommand {
 public:
  CLI::App* Register(CLI::App& app) override;
  int Run() override;

 private:
  bool json_ = false;
  std::string logPath_;
};

}  // namespace vesk::cli
