// Writing and reading the settings file as a whole: which family's lines, and the file itself.
#include "device/settings_file/settings_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>

#include "device/channel/protocol_codes.h"
#include "device/link/vesk_protocol.h"
#include "device/settings_file/settings_owner.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vesk {
namespace {

// Makes what was written to `file` survive a power cut before the rename that follows.
bool FlushToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) {
    return false;
  }
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

// After the rename, the folder's entry must reach the disk too, or a power cut could bring the
// old name back. Windows commits the rename itself.
void FlushFolder(const std::filesystem::path& file) {
#ifndef _WIN32
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) {
    folder = ".";
  }
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
#else
  (void)file;
#endif
}

int ReadError(int error) {
  switch (error) {
    case ENOENT:
      return link_code::kFileNotFound;
    case EACCES:
    case EPERM:
      return link_code::kFileAccessDenied;
    case EBADF:
      return link_code::kFileBadHandle;
    default:
      return error > 0 ? -error : proto::kBadAnswer;
  }
}

}  // namespace

SettingsFamily SettingsFamilyOf(int deviceType) {
  switch (deviceType) {
    case 2:
    case 3:
    case 4:
    case 18:
    case 19:
      return SettingsFamily::kLogger;
    case 10:
      return SettingsFamily::kDigitalSensor;
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
      return SettingsFamily::kInstrument;
    default:
      return SettingsFamily::kNone;
  }
}

int ReplaceFileAtomically(const std::string& path, std::string_view text,
                          const std::function<bool()>& beforeRename) {
  const std::filesystem::path target(path);
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  std::FILE* file = std::fopen(temporary.string().c_str(), "wb");
  if (file == nullptr) {
    return errno > 0 ? -errno : -1;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int writeError = errno;
  const bool flushed = written && FlushToDisk(file);
  const int flushError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !flushed || !closed) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    const int error = !written ? writeError : flushError;
    return error > 0 ? -error : -EIO;
  }
  if (beforeRename && !beforeRename()) {
    return -EINTR;  // the run stopped here, as a crash would: the old file is still whole
  }
  std::error_code renamed;
  std::filesystem::rename(temporary, target, renamed);
  if (renamed) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return renamed.value() > 0 ? -renamed.value() : -EIO;
  }
  FlushFolder(target);
  return proto::kOk;
}

int WriteInfoFile(Vesk_protocol& link, const std::string& path,
                  const std::function<bool()>& beforeRename) {
  if (path.empty()) {
    return proto::kMissingArgument;
  }
  std::string text;
  switch (SettingsFamilyOf(link.deviceType)) {
    case SettingsFamily::kLogger:
      text = WriteLoggerInfo(link.device);
      break;
    case SettingsFamily::kDigitalSensor:
      text = WriteSensorInfo(link);
      break;
    default:
      text = WriteInstrumentInfo(link);
      break;
  }
  text += OwnerLines(OwnerOfDevice(link, link.clock().Now()));
  const int rc = ReplaceFileAtomically(path, text, beforeRename);
  if (rc < 0) {
    LogWrite(link.log, kLogFailure, kLinkLogSource,
             "WriteInfoFile got error %d trying to open settings file %s", -rc, path.c_str());
  }
  return rc;
}

int ReadInfoFile(Vesk_protocol& link, const std::string& path) {
  if (path.empty()) {
    return proto::kMissingArgument;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return ReadError(errno);
  }
  std::string text;
  try {
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
      text.append(chunk, got);
    }
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    return proto::kOutOfMemory;
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) {
    return error > 0 ? -error : -EIO;
  }
  link.fileProblems.clear();
  const SettingsFamily family = SettingsFamilyOf(link.deviceType);
  if (family != SettingsFamily::kDigitalSensor && !text.empty() && text.back() != '\n') {
    // Every line of a settings file ends in CR LF: one that does not was cut off mid-way, and
    // the keys after it are gone too. (A sensor's file is checked key by key.)
    const size_t lineStart = text.find_last_of('\n');
    const std::string last =
        text.substr(lineStart == std::string::npos ? 0 : lineStart + 1).substr(0, 40);
    link.fileProblems.push_back("the file ends inside the line \"" + last +
                                "\": it was cut short, and what followed is missing");
    LogWrite(link.log, kLogFailure, kLinkLogSource, "ReadInfoFile refused %s: %s", path.c_str(),
             link.fileProblems.back().c_str());
    return link_code::kFileRefused;
  }
  switch (family) {
    case SettingsFamily::kLogger:
      return ReadLoggerInfo(link, text);
    case SettingsFamily::kDigitalSensor:
      return ReadSensorInfo(link, text);
    case SettingsFamily::kInstrument:
      return ReadInstrumentInfo(link, text);
    default:
      return proto::kNotAvailable;
  }
}

}  // namespace vesk
