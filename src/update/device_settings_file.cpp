/*
 * Names, locks, lists and archives per-device settings files in a data folder.
 * DeviceSettingsFilePath builds a file's name from the product and its owner.
 * SettingsFileLock::Take guards a file through a sibling ".lock" file, held until the lock object
 * is destroyed. The listing functions scan folders through ReadSavedSettingsFile and sort the
 * results newest first. MoveToHistory renames a file into the history folder under a UTC stamp and
 * prunes older copies with the same stem.
 */
#include "update/device_settings_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "device/settings_file/settings_file.h"
#include "log/calendar.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vesk {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLockSuffix = ".lock";
// The stamp's length: 8 date digits, '-', and 6 time digits.
constexpr size_t kHistoryStampChars = 15;  // "YYYYMMDD-HHMMSS"

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool StartsWith(const std::string& text, std::string_view start) {
  return text.compare(0, start.size(), start) == 0;
}

// Keeps only the last path part, so "/dev/ttyUSB0" becomes "ttyUSB0" and "COM3" stays "COM3"; when
// the last part is empty, as after a trailing slash, the whole port text is used.
std::string PortWord(const std::string& port) {
  const std::string name = fs::path(port).filename().string();
  return SafeFileWord(name.empty() ? port : name);
}

// UTC, so history names sort the same whatever the local time zone.
std::string HistoryStamp(std::time_t when) {
  const std::tm parts = UtcCalendar(when);
  char text[24];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

// Moves the file-clock time onto the system clock by the gap between the two clocks' current
// times; 0 when the time cannot be read, which SavedSettingsDescription treats as no time.
std::time_t ModifiedTime(const fs::path& path) {
  std::error_code error;
  const auto written = fs::last_write_time(path, error);
  if (error) {
    return 0;
  }
  const auto system = std::chrono::time_point_cast<std::chrono::seconds>(
      written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  return std::chrono::system_clock::to_time_t(system);
}

// The files of `folder` whose names end in the settings suffix, with their owners.
void CollectSettingsFiles(const fs::path& folder, bool history,
                          std::vector<SavedSettingsFile>& out) {
  std::error_code error;
  // Iteration stops at the first error, so a missing or unreadable folder adds nothing instead of
  // throwing.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!EndsWith(name, kSettingsFileSuffix) || !it->is_regular_file(error)) {
      continue;
    }
    SavedSettingsFile file;
    // Files without the settings header are skipped without notice.
    if (ReadSavedSettingsFile(it->path().string(), &file)) {
      file.history = history;
      out.push_back(std::move(file));
    }
  }
}

void NewestFirst(std::vector<SavedSettingsFile>& files) {
  // The stable sort keeps scan order among equal times, so in AllSettingsFiles a main-folder file
  // stays ahead of a history file with the same time.
  std::stable_sort(files.begin(), files.end(),
                   [](const SavedSettingsFile& a, const SavedSettingsFile& b) {
                     return a.modified > b.modified;
                   });
}

// Removes the oldest history files named `stem`.<stamp>.settings.txt beyond the ones to keep.
void PruneHistory(const fs::path& folder, const std::string& stem) {
  std::vector<std::string> names;
  std::error_code error;
  const std::string prefix = stem + ".";
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // The minimum length is the prefix, the 15-character stamp and the 13-character suffix.
    if (StartsWith(name, prefix) && EndsWith(name, kSettingsFileSuffix) &&
        name.size() >= prefix.size() + kHistoryStampChars + std::strlen(kSettingsFileSuffix)) {
      const std::string rest = name.substr(prefix.size());
      // The rest must start with a stamp: either '.' right after it at index 15, or '-' at index 8
      // between date and time, which also admits names such as "YYYYMMDD-HHMMSS-2.settings.txt".
      if (rest.find('.') == kHistoryStampChars || rest.find('-') == 8) {
        names.push_back(name);
      }
    }
  }
  if (names.size() <= kSettingsHistoryPerDevice) {
    return;
  }
  // The stamps have fixed width, so sorting the names as text puts them in date order.
  std::sort(names.begin(), names.end());  // the stamps sort by date
  // Removes all but the last kSettingsHistoryPerDevice names: with 23 names, indices 0 to 2 go. A
  // failed removal is ignored.
  for (size_t i = 0; i + kSettingsHistoryPerDevice < names.size(); ++i) {
    fs::remove(folder / names[i], error);
  }
}

}  // namespace

// The name is built by appending: GCC 12 warns falsely (-Wrestrict) about "literal" + a temporary.
std::string DeviceSettingsFilePath(const std::string& dataFolder, const std::string& productName,
                                   const SettingsOwner& owner) {
  // An empty kind becomes "unknown"; each owner part goes through SafeFileWord before it joins the
  // dotted name.
  std::string name = productName + "." + SafeFileWord(owner.kind.empty() ? "unknown" : owner.kind);
  if (!owner.serialNumber.empty()) {
    name += '.';
    name += SafeFileWord(owner.serialNumber);
  } else {
    // Without a serial number the port keeps devices apart, and a sensor also adds its address, so
    // several sensors on one port get separate files.
    name += ".no-serial";
    if (owner.sensor) {
      name += ".address-";
      name += SafeFileWord(owner.address);
    }
    if (!owner.savedThrough.empty()) {
      name += '.';
      name += PortWord(owner.savedThrough);
    }
  }
  return (fs::path(dataFolder) / (name + kSettingsFileSuffix)).string();
}

SettingsFileLock::SettingsFileLock(std::string settingsFile, std::string lockFile, intptr_t handle)
    : settingsFile_(std::move(settingsFile)), lockFile_(std::move(lockFile)), handle_(handle) {}

#ifdef _WIN32

std::unique_ptr<SettingsFileLock> SettingsFileLock::Take(const std::string& settingsFile,
                                                         std::string* why) {
  const std::string lockFile = settingsFile + kLockSuffix;
  // No sharing: a second open of the same lock file fails until this handle is closed, and the
  // file goes with the handle.
  HANDLE handle =
      CreateFileA(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  // A sharing violation or access denial is reported as another holder; any other error names the
  // lock file and the error code.
  if (handle == INVALID_HANDLE_VALUE) {
    if (why != nullptr) {
      const DWORD error = GetLastError();
      *why = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED
                 ? "in use by another update"
                 : "the lock file " + lockFile + " could not be made (error " +
                       std::to_string(error) + ")";
    }
    return nullptr;
  }
  // The handle is stored as an intptr_t and turned back into a HANDLE in the destructor, where
  // closing it also deletes the file.
  return std::unique_ptr<SettingsFileLock>(
      new SettingsFileLock(settingsFile, lockFile, reinterpret_cast<intptr_t>(handle)));
}

SettingsFileLock::~SettingsFileLock() {
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

#else

std::unique_ptr<SettingsFileLock> SettingsFileLock::Take(const std::string& settingsFile,
                                                         std::string* why) {
  const std::string lockFile = settingsFile + kLockSuffix;
  // The holder removes the lock file on release; a run that opened it just before then holds a
  // lock on a file without a name, so it checks that its file is still the named one.
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Mode 0600 keeps the lock file to its owner; O_CLOEXEC keeps child processes from inheriting
    // the descriptor and its lock.
    const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (why != nullptr) {
        *why = "the lock file " + lockFile + " could not be made (" + std::strerror(errno) + ")";
      }
      return nullptr;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; flock locks
    // belong to each open, so a second open in the same process is refused too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      close(fd);
      if (why != nullptr) {
        *why = error == EWOULDBLOCK ? std::string("in use by another update")
                                    : "the lock file " + lockFile + " could not be locked (" +
                                          std::strerror(error) + ")";
      }
      return nullptr;
    }
    struct stat opened {};
    struct stat named {};
    // Device and inode identify the file itself: a mismatch means the holder unlinked the name
    // after this open, so the loop opens again.
    if (fstat(fd, &opened) == 0 && stat(lockFile.c_str(), &named) == 0 &&
        opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
      return std::unique_ptr<SettingsFileLock>(new SettingsFileLock(settingsFile, lockFile, fd));
    }
    close(fd);
  }
  if (why != nullptr) {
    *why = "the lock file " + lockFile + " keeps changing";
  }
  return nullptr;
}

SettingsFileLock::~SettingsFileLock() {
  // Unlinks before closing, so a waiter that had the old file open gets the lock only after the
  // name is gone and then fails the identity check in Take.
  unlink(lockFile_.c_str());
  close(static_cast<int>(handle_));
}

#endif

std::string SettingsFileInUseText(const SettingsOwner& owner, const std::string& settingsFile) {
  return "Another update is already working with the settings of " + DescribeOwner(owner) + " (" +
         settingsFile +
         "). Only one update at a time may run on a device: wait until the other one has "
         "finished, then try again.";
}

// Reads the whole file but only checks that it starts with the header; on false, `out` is left
// untouched.
bool ReadSavedSettingsFile(const std::string& path, SavedSettingsFile* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  const std::string text = content.str();
  if (text.rfind(kSettingsFileHeader, 0) != 0) {
    return false;
  }
  out->path = path;
  out->owner = ReadSettingsOwner(text);
  out->history = false;
  out->modified = ModifiedTime(path);
  return true;
}

std::vector<SavedSettingsFile> UnfinishedSettingsFiles(const std::string& dataFolder,
                                                       const std::string& productName) {
  std::vector<SavedSettingsFile> all;
  CollectSettingsFiles(fs::path(dataFolder), false, all);
  std::vector<SavedSettingsFile> files;
  // The "." after the product matches both per-device names and a plain "<product>.settings.txt",
  // and excludes products whose names merely start with this one.
  const std::string prefix = productName + ".";
  for (SavedSettingsFile& file : all) {
    if (!StartsWith(fs::path(file.path).filename().string(), prefix)) {
      continue;
    }
    // The lock is only a probe: the temporary is destroyed at the end of this statement, so the
    // file is listed when nobody held it at that moment.
    if (!SettingsFileLock::Take(file.path)) {
      continue;  // another run is working with it
    }
    files.push_back(std::move(file));
  }
  NewestFirst(files);
  return files;
}

std::vector<SavedSettingsFile> AllSettingsFiles(const std::string& dataFolder) {
  std::vector<SavedSettingsFile> files;
  CollectSettingsFiles(fs::path(dataFolder), false, files);
  // History files are read from the subfolder and flagged as history.
  CollectSettingsFiles(fs::path(dataFolder) / kSettingsHistoryFolder, true, files);
  NewestFirst(files);
  return files;
}

int MoveToHistory(const std::string& dataFolder, const std::string& path, std::time_t when,
                  std::string* moved) {
  const fs::path folder = fs::path(dataFolder) / kSettingsHistoryFolder;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    // A positive system error code is returned negated; any other value becomes -EIO.
    return error.value() > 0 ? -error.value() : -EIO;
  }
  std::string stem = fs::path(path).filename().string();
  if (EndsWith(stem, kSettingsFileSuffix)) {
    stem.resize(stem.size() - std::strlen(kSettingsFileSuffix));
  }
  const std::string stamp = HistoryStamp(when);
  fs::path target = folder / (stem + "." + stamp + kSettingsFileSuffix);
  // Several moves in one second get "-2", "-3" and so on; if checking existence fails, the loop
  // ends with the current name.
  for (int n = 2; fs::exists(target, error); ++n) {
    target = folder / (stem + "." + stamp + "-" + std::to_string(n) + kSettingsFileSuffix);
  }
  // A failed permission change does not stop the move, because the rename resets `error`.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, error);
  fs::rename(path, target, error);
  if (error) {
    return error.value() > 0 ? -error.value() : -EIO;
  }
  // Pruning runs after the rename, so the new file counts among the files kept.
  PruneHistory(folder, stem);
  if (moved != nullptr) {
    *moved = target.string();
  }
  return 1;
}

std::string SavedSettingsDescription(const SavedSettingsFile& file) {
  std::string text = "the settings saved from " + DescribeOwner(file.owner);
  // The save time stored in the file comes first, then the file's modification time, and with
  // neither no time is given.
  if (!file.owner.savedAt.empty()) {
    text += " on " + file.owner.savedAt;
  } else if (file.modified != 0) {
    text += " on " + UtcTimeText(file.modified);
  }
  return text;
}

}  // namespace vesk
