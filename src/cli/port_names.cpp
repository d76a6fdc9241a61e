/*
 * Gathers and checks the ports of a multi-port update and names their logs. Ports come from
 * repeated --port options and from a ports file read line by line; RepeatedPortProblem compares
 * the device each name resolves to, and PortLogFileNames makes each log name unique regardless of
 * case.
 */
#include "cli/port_names.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace vesk::cli {
namespace {

namespace fs = std::filesystem;

std::string Trimmed(const std::string& line) {
  const char* blanks = " \t\r\n\f\v";
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) {
    return {};
  }
  // The search for the last non-blank cannot fail once a first was found; e.g. "  COM3 " gives
  // first 2, last 5, length 4.
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// The device a port name leads to, so that two names of one device compare equal.
std::string DeviceOf(const std::string& port) {
  std::error_code error;
  // weakly_canonical follows links and resolves dot parts even for a path that does not fully
  // exist; on error the name is compared as given.
  const fs::path resolved = fs::weakly_canonical(fs::path(port), error);
  return error ? port : resolved.string();
}

// Windows and macOS take COM3.log and com3.log for one file.
std::string Lowered(std::string name) {
  for (char& c : name) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

// The last part of the port's path ("ttyUSB0" of /dev/ttyUSB0, "COM3" of \\.\COM3), with
// anything a file name should not hold as '_'.
std::string LogStem(const std::string& port) {
  const size_t slash = port.find_last_of("/\\");
  const std::string name = slash == std::string::npos ? port : port.substr(slash + 1);
  std::string stem;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_';
    stem.push_back(plain ? c : '_');
  }
  // A leading dot would hide the file, and "." or ".." are no file names at all.
  while (!stem.empty() && stem.front() == '.') {
    stem.front() = '_';
  }
  return stem.empty() ? std::string("port") : stem;
}

}  // namespace

void AddPortsOptions(CLI::App& sub, std::vector<std::string>& ports, std::string& portsFile) {
  sub.add_option("--port", ports,
                 "The serial port the device is on (e.g. /dev/ttyUSB0, COM3); give it once per "
                 "device to update several at once")
      ->type_name("PORT")
      ->allow_extra_args(false)
      ->check(
          [](const std::string& value) {
            // An empty value is refused when the option is parsed; a non-empty string from the
            // check is CLI11's error message.
            return value.empty() ? std::string("the port must not be empty") : std::string();
          },
          "");
  sub.add_option("--ports-file", portsFile,
                 "Also update the ports listed in this file, one port a line (blank lines and "
                 "lines starting with # are skipped)")
      ->type_name("FILE");
}

bool ReadPortsFile(const std::string& path, std::vector<std::string>& ports, std::string& problem) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = "cannot read the ports file " + path;
    return false;
  }
  size_t found = 0;
  for (std::string line; std::getline(in, line);) {
    const std::string port = Trimmed(line);
    // A '#' only starts a comment at the beginning of the trimmed line; ports are appended after
    // any already in the vector.
    if (port.empty() || port.front() == '#') {
      continue;
    }
    ports.push_back(port);
    ++found;
  }
  // bad() and not fail(): getline sets failbit at the end of the file, which is not an error.
  if (in.bad()) {
    problem = "cannot read the ports file " + path;
    return false;
  }
  // found counts only this file's ports, so ports already in the vector do not hide an empty file.
  if (found == 0) {
    problem = "the ports file " + path + " names no port";
    return false;
  }
  return true;
}

std::string RepeatedPortProblem(const std::vector<std::string>& ports) {
  std::vector<std::string> devices;
  for (size_t i = 0; i < ports.size(); ++i) {
    const std::string device = DeviceOf(ports[i]);
    for (size_t j = 0; j < devices.size(); ++j) {
      if (devices[j] == device) {
        // Identical text means the same name twice; otherwise two names lead to one device, e.g. a
        // by-id link and the ttyUSB0 it points to.
        return ports[i] == ports[j]
                   ? "the port " + ports[i] + " is given twice"
                   : ports[j] + " and " + ports[i] + " are the same port (" + device + ")";
      }
    }
    devices.push_back(device);
  }
  return {};
}

std::vector<std::string> PortLogFileNames(const std::vector<std::string>& ports) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const std::string& port : ports) {
    const std::string stem = LogStem(port);
    std::string name = stem + ".log";
    // Clashes are checked in lower case; e.g. COM3 then com3 gives COM3.log then com3-2.log.
    for (int n = 2; taken.count(Lowered(name)) != 0; ++n) {
      name = stem + "-" + std::to_string(n) + ".log";
    }
    taken.insert(Lowered(name));
    names.push_back(name);
  }
  return names;
}

}  // namespace vesk::cli
