// Settings an earlier, unfinished run left behind.
//
// A run deletes its settings file only once the settings are back in the device, so a file that
// is there when a run starts belongs to a run that did not get that far. If that run had already
// rewritten the firmware, the device now holds the new firmware's defaults, and saving them
// would replace the only copy of the real settings. These helpers keep the earlier file in that
// case, and let a run whose save fails fall back on it.
#pragma once

#include <string>

namespace vesk {

class VeskLog;

struct EarlierSettings {
  bool present = false;
  std::string text;  // the file's whole text
  std::string serialNumber;
};

// Reads the settings file at `path`, if there is one.
EarlierSettings ReadEarlierSettings(const std::string& path);

// After a save wrote `path` anew: puts the earlier text back when the device looks like one the
// earlier run had already rewritten: it runs the version this program loads
// (`deviceRunsNewFirmware`) and either has no serial number or the earlier file's. Returns true
// when the earlier settings were kept (the restore must then read them from the file).
bool KeepEarlierSettings(const EarlierSettings& earlier, const std::string& path,
                         bool deviceRunsNewFirmware, VeskLog* log);

}  // namespace vesk
