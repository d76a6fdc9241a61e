/*
 * Reports a failed command with one message in the failure log, on standard error and, when asked,
 * as JSON.
 */
#include "cli/command_failure.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace vesk::cli {

int ReportFailure(VeskLog& log, const char* command, bool json, const CommandFailure& failure,
                  int code) {
  LogWrite(&log, kLogFailure, "ErrorOK Told User:", "%s", failure.message.c_str());
  std::cerr << "veskbsl-cli " << command << ": " << failure.message << "\n";
  if (json) {
    std::cout << nlohmann::json{{"error", failure.message},
                                {"code", code},
                                {"exit", failure.exitCode}}
                     .dump(2)
              << "\n";
  }
  // `code` appears only in the JSON; the exit status is the failure's own.
  return failure.exitCode;
}

}  // namespace vesk::cli
