// The ports of an update of several devices: from --port (given more than once) and from a
// ports file, checked for repeats, and the name each port's log file takes.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace vesk::cli {

// --port PORT (as often as there are devices) and --ports-file FILE.
void AddPortsOptions(CLI::App& sub, std::vector<std::string>& ports, std::string& portsFile);

// Appends the ports of `path`: one port a line; surrounding blanks, blank lines and lines that
// start with '#' are skipped. False, with the reason in `problem`, when the file cannot be read
// or names no port.
bool ReadPortsFile(const std::string& path, std::vector<std::string>& ports, std::string& problem);

// Empty when every port is there once; otherwise why not. Two names of one device (a link in
// /dev/serial/by-id and the port it points to) count as the same port: two runs on one device
// would fight over it.
std::string RepeatedPortProblem(const std::vector<std::string>& ports);

// The log file name of each port, in order: the last part of the port's path with unusual
// characters as '_', then ".log" ("ttyUSB0.log", "COM3.log"); names that would collide get
// "-2", "-3", ... so that no two runs share a log.
std::vector<std::string> PortLogFileNames(const std::vector<std::string>& ports);

}  // namespace vesk::cli
