/*
 * Turns the update procedure's signed result and the caption of the last message box into the
 * process exit status described in the help text. A finished update and a Ctrl-C stop are settled
 * first, then an image too large for the device before erasing, then the specific result codes.
 * Only after that does the caption of the last box decide, so one generic failure number maps to
 * different statuses depending on which stage showed it.
 */
#include "cli/commands/update_exit_codes.h"

#include "update/update_messages.h"
#include "update/update_procedures.h"

namespace vesk::cli {

// The numbers in this text are plain literals, so they must be kept in step with the kUpdateExit
// constants in the header by hand.
const char kUpdateExitHelp[] =
    "Exit status: 0 the firmware was replaced and the settings restored; 1 the embedded image is "
    "damaged; 2 the firmware file could not be loaded; 3 a question was answered Cancel (also "
    "when there was no terminal to ask on and no --yes); 4 no usable connection to the device; 5 "
    "the device has no working boot loader; 6 the boot loader could not be reached; 7 the wrong "
    "kind of device is connected; 8 the device or its firmware version is not supported; 9 the "
    "battery is too low; 10 the image does not fit the device's memory map (nothing was "
    "erased); 11 the device's settings could not be saved (nothing was erased); 12 erasing or "
    "writing the firmware failed (run update again to finish); 13 the new firmware is corrupt or "
    "could not be checked; 14 the old data could not be erased; 15 stopped on request (Ctrl-C); "
    "16 the firmware was replaced but the settings or the sensor type were not restored (the "
    "settings file is kept); 100 and above: the command line could not be read.";

int UpdateExitCode(int32_t result, const std::string& caption, bool settingsProblem, bool stopped,
                   bool eraseStarted) {
  // Any non-negative result counts as a replaced firmware. A settings error box turns it into 16
  // instead of 0, so a script can tell that the firmware changed but the settings did not all come
  // back.
  if (result >= 0) {
    return settingsProblem ? kUpdateExitSettingsNotRestored : kUpdateExitOk;
  }
  // This is checked before the result code, so whatever failure the stop produced is reported as
  // 15 and not as the stage it interrupted.
  if (stopped) {
    return kUpdateExitStopped;
  }
  // Only a too-large image under the upload caption, before erasing began, gives 10. The same
  // result after erasing started falls through to the caption checks and, since the upload caption
  // matches none of them, ends at 12.
  if (result == kUpdateImageDoesNotFit && caption == kCaptionUpload && !eraseStarted) {
    return kUpdateExitDoesNotFit;
  }
  switch (result) {
    case kUpdateCancelled:
      // A Cancel in a question; the host's -40 (the user stopped it) is caught above.
      return kUpdateExitCancelled;
    case kUpdateNoConnection:
      return kUpdateExitConnection;
    case kUpdateNoSensorBootLoader:
    case kUpdateNoBootLoader:
      return kUpdateExitNoBootLoader;
    case kUpdateLoaderUnreachable:
      return kUpdateExitLoaderUnreachable;
    case kUpdateWrongDevice:
      return kUpdateExitWrongDevice;
    case kUpdateNotSupported:
      return kUpdateExitNotSupported;
    case kUpdateBatteryLow:
      return kUpdateExitBatteryLow;
    case kUpdateSettingsNotRestored:
      return kUpdateExitSettingsNotRestored;
    default:
      break;
  }
  // Results with no specific code fall back to the caption of the last box. For example, a failure
  // shown under the login caption gives 11, the same as a settings failure.
  if (caption == kCaptionSettings || caption == kCaptionLogin) {
    return kUpdateExitSettingsNotSaved;
  }
  if (caption == kCaptionFirmware) {
    return kUpdateExitFirmwareBad;
  }
  if (caption == kCaptionDataErase) {
    return kUpdateExitDataErase;
  }
  if (caption == kCaptionConnection) {
    return kUpdateExitConnection;
  }
  if (caption == kCaptionLoader) {
    return kUpdateExitLoaderUnreachable;
  }
  // Any other caption, an empty one included, is reported as a failed erase or write.
  return kUpdateExitRewriteFailed;
}

}  // namespace vesk::cli
