/*
 * Finds the per-user data folder under XDG_DATA_HOME or HOME and creates it, and finds the
 * program's folder through the /proc/self/exe link, falling back when either step fails.
 */
#include <cstdlib>
#include <filesystem>

#include "log/data_folder.h"

namespace vesk {

std::string DataFolder(const std::string& fallback) {
  namespace fs = std::filesystem;
  fs::path base;
  // A relative XDG_DATA_HOME is ignored, because only a value starting with '/' is taken.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = fs::path(home) / ".local" / "share";
  } else {
    return fallback;
  }
  const fs::path folder = base / "Norquil" / "VeskBSL";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    return fallback;
  }
  return folder.string();
}

std::string ProgramFolder() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : exe.parent_path().string();
}

}  // namespace vesk
