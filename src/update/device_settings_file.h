// The settings files of the data folder: one per device, named after it, each guarded by a lock
// while a run works with it, and moved into a dated history once its settings are back in the
// device.
//
//   <data folder>/<product>.<kind>.<serial number>.settings.txt
//   <data folder>/<product>.<kind>.no-serial.address-<a>.<port>.settings.txt   (a sensor without
//                                                                               serial number)
//   <data folder>/<product>.<kind>.no-serial.<port>.settings.txt               (other devices)
//   <data folder>/<file's name>.lock                         while a run holds the file
//   <data folder>/history/<file's name without .settings.txt>.<YYYYMMDD-HHMMSS>.settings.txt
//
// The product name comes first, as in the single "<product>.settings.txt" of earlier versions;
// such a file is still found as an unfinished run's file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "device/settings_file/settings_owner.h"

namespace vesk {

inline constexpr const char* kSettingsFileSuffix = ".settings.txt";
inline constexpr const char* kSettingsHistoryFolder = "history";
inline constexpr size_t kSettingsHistoryPerDevice = 20;

// The file the settings of `owner` are saved in when `productName` is updated.
std::string DeviceSettingsFilePath(const std::string& dataFolder, const std::string& productName,
                                   const SettingsOwner& owner);

// Holds the lock of one settings file: while it lives, no other run (in this process or
// another) can take the same file's lock. Released when destroyed.
class SettingsFileLock {
 public:
  // The lock of `settingsFile`, or null when another run holds it or the lock cannot be made;
  // `why` (may be null) then says which.
  static std::unique_ptr<SettingsFileLock> Take(const std::string& settingsFile,
                                                std::string* why = nullptr);
  ~SettingsFileLock();
  SettingsFileLock(const SettingsFileLock&) = delete;
  SettingsFileLock& operator=(const SettingsFileLock&) = delete;

  const std::string& settingsFile() const { return settingsFile_; }

 private:
  SettingsFileLock(std::string settingsFile, std::string lockFile, intptr_t handle);
  std::string settingsFile_;
  std::string lockFile_;
  intptr_t handle_;
};

// The text a user sees when another run holds a device's file.
std::string SettingsFileInUseText(const SettingsOwner& owner, const std::string& settingsFile);

struct SavedSettingsFile {
  std::string path;
  SettingsOwner owner;
  bool history = false;  // in the history folder: the settings of a finished run
  std::time_t modified = 0;
};

// Reads the owner of the settings file at `path`; false when it is no settings file.
bool ReadSavedSettingsFile(const std::string& path, SavedSettingsFile* out);

// The files unfinished runs of `productName` left in the data folder, newest first; files
// another run holds right now are left out.
std::vector<SavedSettingsFile> UnfinishedSettingsFiles(const std::string& dataFolder,
                                                       const std::string& productName);

// Every settings file in the data folder and its history (any product), newest first.
std::vector<SavedSettingsFile> AllSettingsFiles(const std::string& dataFolder);

// Moves the settings file at `path` into the history folder under a dated name readable by its
// owner only, and removes the oldest history files of the same device beyond
// kSettingsHistoryPerDevice. 1 and `*moved` (may be null) set to the new path, or the system's
// error number, negated (the file then stays where it was).
int MoveToHistory(const std::string& dataFolder, const std::string& path, std::time_t when,
                  std::string* moved = nullptr);

// "the settings saved from sensor SN-0042 on 2026-12-13 05:04:55 UTC"
std::string SavedSettingsDescription(const SavedSettingsFile& file);

}  // namespace vesk
