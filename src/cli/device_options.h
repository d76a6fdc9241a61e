// Options and checks every subcommand that talks to a device shares, so that each one fails the
// same way before it touches a device: the port, where the log goes, and what a port that will
// not open means.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

#include "serial/serial_backend.h"

namespace vesk::cli {

// --port PORT (required, never empty; any length the system allows).
void AddPortOption(CLI::App& sub, std::string& port);
// --log FILE. The file must be one this user can write (an existing file, or a new one in an
// existing folder): a log that cannot be written is refused while the command line is read, so
// the device is never touched and no message points to a log that does not exist.
void AddLogOption(CLI::App& sub, std::string& logPath);

// "" when `path` can be written as a log (and is not a folder); otherwise why not, e.g.
// "/tmp/x is a folder". Creates nothing.
std::string LogFileProblem(const std::string& path);

// The log file to write: `requested` when given, otherwise the desktop program's log in the
// per-user data folder (or beside the program when there is none).
std::string LogPathOrDefault(const std::string& requested);

// What to tell the user when opening `port` failed with `code` (a negated port error number) and
// `error` (VeskSerial::lastOpenError): the trouble in words, the system's own reason, and for a
// port this user may not open the hint to join the dialout group.
std::string PortOpenFailureText(const std::string& port, int32_t code, const PortError& error);

}  // namespace vesk::cli
