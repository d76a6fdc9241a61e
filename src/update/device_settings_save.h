// Which settings file a run saves to and restores from.
//
// A device that can say who it is gets its own file (device_settings_file.h), locked for the
// run. A device that cannot (a sensor blank in its boot loader, fresh firmware without a serial
// number) gets back the settings an unfinished run saved: the one such file, named in a question,
// or the one the user picks from a list. Nothing is deleted to make the choice, and a file whose
// device says it is another one is never used.
#pragma once

#include <cstdint>

#include "update/updater_state.h"

namespace vesk {

// Results besides the procedures' own (shown with the "Settings Error" caption; nothing was
// erased).
inline constexpr int32_t kUpdateSettingsFileInUse = -141;
inline constexpr int32_t kUpdateSettingsFileNotChosen = -142;

// Collects the connected device's settings and saves them in the device's own file, which stays
// locked until the run ends. An earlier, unfinished run's file of the same device is kept (and
// restored) when the device already runs the new firmware (`runsNewFirmware`): that run had
// rewritten it, so what it holds now is fresh firmware's or a restore cut short; what was read is
// then kept in the history. Otherwise the fresh save replaces it and the earlier file goes to
// the history. A device on the new firmware that cannot say who it is gets an unfinished run's
// settings (TakeEarlierRunsSettings). 1 saved (or taken); 0 the settings could not be collected
// or written (`*collectError` says why; nothing was shown); a negative run result after a
// message or a Cancel.
int32_t SaveDeviceSettings(UpdaterState& state, bool runsNewFirmware, int* collectError,
                           bool leaveDeviceUnchanged = false);

// For a device that cannot say whose settings it holds: state.chosenSettingsFile when one was
// named, else the one unfinished run's file (after the user agreed), else the one the user picks
// among several. Sets state.settingsFilePath, locks it and makes the restore read it. 1 taken; 0
// there is none; a negative run result after a message or a Cancel.
int32_t TakeEarlierRunsSettings(UpdaterState& state);

}  // namespace vesk
