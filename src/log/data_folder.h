// Where the program keeps its per-user files (the log, the settings file).
#pragma once

#include <string>

namespace vesk {

// The per-user data folder, created with its parents when missing: on Windows the user's
// application-data folder + \Norquil\VeskBSL; elsewhere $XDG_DATA_HOME/Norquil/VeskBSL (default
// ~/.local/share/Norquil/VeskBSL). When no such folder can be had, `fallback` (the program's own
// folder).
std::string DataFolder(const std::string& fallback);

// The folder the running program file is in ("." when it cannot be found).
std::string ProgramFolder();

// The log file of a program whose window caption is `caption`: <data folder>/<caption>.errors.txt
std::string ErrorLogPath(const std::string& dataFolder, const std::string& caption);

}  // namespace vesk
