#include <windows.h>
// windows.h first: the shell's header builds on it.
#include <shlobj.h>

#include <filesystem>

#include "log/data_folder.h"

namespace vesk {

std::string DataFolder(const std::string& fallback) {
  namespace fs = std::filesystem;
  char appData[MAX_PATH] = {};
  // The user's roaming application-data folder, created when it does not exist yet.
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                       appData) != S_OK) {
    return fallback;
  }
  const fs::path folder = fs::path(appData) / "Norquil" / "VeskBSL";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error || !fs::is_directory(folder)) {
    return fallback;
  }
  return folder.string();
}

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return ".";
  }
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace vesk
