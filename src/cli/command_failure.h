// How a device command ends when it could not do its work: the same words in the log, on standard
// error and, with --json, as one JSON object, so scripts and people read one story.
#pragma once

#include <string>

#include "log/vesk_log.h"

namespace vesk::cli {

struct CommandFailure {
  int exitCode;
  std::string message;
};

// Logs the message as told to the user, prints "veskbsl-cli <command>: <message>" on standard
// error and, with `json`, {"error", "code", "exit"} on standard output. Returns the exit status.
int ReportFailure(VeskLog& log, const char* command, bool json, const CommandFailure& failure,
                  int code);

}  // namespace vesk::cli
