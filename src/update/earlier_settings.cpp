/*
 * Reads a settings file whole and, after a fresh save has rewritten that path, decides whether to
 * put the earlier run's text back. ReadEarlierSettings counts a file as present only when its text
 * begins with the settings header. KeepEarlierSettings compares that earlier text with what the
 * save wrote, checking serial number and content, and logs either outcome.
 */
#include "update/earlier_settings.h"

#include <fstream>
#include <sstream>

#include "device/settings_file.h"
#include "log/vesk_log.h"

namespace vesk {
namespace {

constexpr const char* kLogSource = "VeskBSL";

// Reads the "sn" value out of the file's text through a zeroed 64-byte buffer.
std::string SerialNumberOf(const std::string& text) {
  char sn[64] = {};
  FindTextValue(text, "sn", sn, sizeof sn);
  return sn;
}

}  // namespace

EarlierSettings ReadEarlierSettings(const std::string& path) {
  EarlierSettings earlier;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return earlier;
  }
  std::ostringstream content;
  content << in.rdbuf();
  earlier.text = content.str();
  // rfind from position 0 is a prefix test: text without the header leaves present false, though
  // text and serialNumber are still filled.
  earlier.present = earlier.text.rfind(kSettingsFileHeader, 0) == 0;
  earlier.serialNumber = SerialNumberOf(earlier.text);
  return earlier;
}

bool KeepEarlierSettings(const EarlierSettings& earlier, const std::string& path,
                         bool deviceRunsNewFirmware, VeskLog* log) {
  if (!earlier.present || !deviceRunsNewFirmware) {
    return false;
  }
  const EarlierSettings now = ReadEarlierSettings(path);
  // An empty serial number in the new file, as blank firmware gives, counts as the same device;
  // only a different, non-empty one refuses.
  if (now.present && !now.serialNumber.empty() && now.serialNumber != earlier.serialNumber) {
    return false;  // another device, with settings of its own
  }
  if (now.present && now.text == earlier.text) {
    return false;  // nothing was lost
  }
  // On failure the new save stays in the file and false is returned.
  const int written = ReplaceFileAtomically(path, earlier.text);
  if (written < 0) {
    LogWrite(log, kLogFailure, kLogSource,
             "Could not put back the settings of an earlier run in %s (%d)", path.c_str(), written);
    return false;
  }
  LogWrite(log, kLogResult, kLogSource,
           "Kept the settings an unfinished earlier run saved in %s: the device already runs the "
           "new firmware and holds its defaults",
           path.c_str());
  return true;
}

}  // namespace vesk
