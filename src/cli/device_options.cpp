/*
 * Sets up the --port and --log options that device subcommands share, and the texts they report.
 * LogFileProblem serves as the CLI11 validator for --log, so an unusable log path fails while the
 * command line is parsed. LogPathOrDefault supplies the path when none was given.
 * PortOpenFailureText builds a message from the backend's trouble class and falls back to the
 * numeric code when there is none.
 */
#include "cli/device_options.h"

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "bsl/build_constants.h"
#include "log/data_folder.h"

namespace vesk::cli {
namespace {

namespace fs = std::filesystem;

// Tests write permission with access() on POSIX. On Windows it always reports true and leaves the
// real check to opening the file.
bool Writable(const fs::path& path) {
#ifdef _WIN32
  (void)path;
  return true;  // the open itself tells; Windows has no cheap honest check
#else
  return ::access(path.c_str(), W_OK) == 0;
#endif
}

// Formats the system's reason as a parenthesised suffix, or nothing when the backend gave none, so
// messages never end in empty parentheses.
std::string SystemReasonOf(const PortError& error) {
  return error.reason.empty() ? std::string() : " (" + error.reason + ")";
}

}  // namespace

void AddPortOption(CLI::App& sub, std::string& port) {
  sub.add_option("--port", port, "The serial port the device is on (e.g. /dev/ttyUSB0, COM3)")
      ->required()
      ->type_name("PORT")
      ->check(
          [](const std::string& value) {
            // CLI11 takes a non-empty return as the validation error and an empty string as
            // acceptance.
            return value.empty() ? std::string("the port must not be empty") : std::string();
          },
          "");
}

void AddLogOption(CLI::App& sub, std::string& logPath) {
  sub.add_option(
         "--log", logPath,
         "Write the log here instead of the program's log in the data folder "
         "(~/.local/share/Norquil/VeskBSL; on Windows %APPDATA%\\Norquil\\VeskBSL); the file "
         "must be writable")
      ->type_name("FILE")
      ->check(LogFileProblem, "");
}

std::string LogFileProblem(const std::string& path) {
  if (path.empty()) {
    return "the log file name must not be empty";
  }
  // The status is taken without throwing. When it cannot be read, the path counts as not existing
  // and its folder is checked instead.
  std::error_code error;
  const fs::path file(path);
  const fs::file_status status = fs::status(file, error);
  if (fs::is_directory(status)) {
    return path + " is a folder, not a file";
  }
  if (fs::exists(status)) {
    // Character devices are accepted, so a log can go to /dev/null or a terminal. Pipes, sockets
    // and other special files are refused.
    if (!fs::is_regular_file(status) && !fs::is_character_file(status)) {
      return path + " is not a regular file";
    }
    return Writable(file) ? std::string() : "cannot write " + path + " (Permission denied)";
  }
  // A bare name such as log.txt has no parent path, so the current folder is the one checked for
  // permission to create it.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, error)) {
    return "the folder " + folder.string() + " of the log file does not exist";
  }
  return Writable(folder) ? std::string()
                          : "cannot create a file in " + folder.string() + " (Permission denied)";
}

std::string LogPathOrDefault(const std::string& requested) {
  if (!requested.empty()) {
    return requested;
  }
  // An empty value means no --log was given, and the path is built from the program's data folder
  // and the window caption constant.
  return ErrorLogPath(DataFolder(ProgramFolder()), kBuildWindowCaption);
}

std::string PortOpenFailureText(const std::string& port, int32_t code, const PortError& error) {
  const std::string head = "Cannot open " + port;
  // The trouble class is preferred because it leads to a specific hint. kNone and kOther fall
  // through to the numeric code below.
  switch (error.trouble) {
    case PortTrouble::kNotFound:
      return head + ": there is no such port" + SystemReasonOf(error) + ".";
    case PortTrouble::kDenied:
      // The system's reason replaces the generic "Permission denied" when there is one, and the
      // dialout hint is always added.
      return head + ": " + (error.reason.empty() ? "Permission denied" : error.reason) +
             ". Your user may not use this port: on Linux, join the dialout group (sudo usermod "
             "-aG dialout $USER), then log out and in again.";
    case PortTrouble::kBusy:
      return head + ": it is in use by another program" + SystemReasonOf(error) +
             ". Close the other program and try again.";
    case PortTrouble::kNotSerial:
      return head + ": it is not a serial port this program can use" + SystemReasonOf(error) + ".";
    case PortTrouble::kNone:
    case PortTrouble::kOther:
      break;
  }
  // A backend that names no trouble still has the number the callers rely on.
  switch (code) {
    // Without a trouble class, -2 gets the same wording as kNotFound, and -5 is worded to cover
    // both a port in use and one this user may not open.
    case -2:
      return head + ": there is no such port" + SystemReasonOf(error) + ".";
    case -5:
      return head + ": it is in use by another program, or you are not allowed to use it" +
             SystemReasonOf(error) + ".";
    default:
      // Any other code is shown as a number. For example, port COM3 with code -7 and reason "I/O
      // error" gives "Cannot open COM3 (error -7: I/O error)."
      return head + " (error " + std::to_string(code) +
             (error.reason.empty() ? std::string() : ": " + error.reason) + ").";
  }
}

}  // namespace vesk::cli
