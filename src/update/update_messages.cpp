/*
 * Builds the texts an update run shows: connection and port errors, wrong or old devices,
 * questions asked before loading, restore, verify and erase errors, and the status and instruction
 * lines. Each function only joins its arguments into fixed wording. Switches on error codes pick
 * the wording, and an unrecognised code falls back to a generic text that ends with the number.
 * Versions arrive in hundredths and are shown through TwoDecimals.
 */
#include "update/update_messages.h"
#include "text/c_numbers.h"

#include <cstdio>

namespace vesk {
namespace {

// Wraps the port description in double quotes, as every port message shows it.
std::string Quoted(const std::string& port) {
  return "\"" + port + "\"";
}

std::string CommPortInUse(const std::string& port) {
  return "Comm Port " + Quoted(port) + " is already in use by another application.\n" +
         "Please choose a new Comm Port to use or quit the application using this port.";
}

std::string CommPortMissing(const std::string& port) {
  return "Comm Port " + Quoted(port) + " isn't available.\nPlease choose a new Comm Port to use.";
}

// Shared by both connection-error builders. `what` is either the product or a generic device kind,
// and the port is always quoted.
std::string UnableToConnect(const std::string& caption, const std::string& what,
                            const std::string& port) {
  return "The " + caption + " is unable to connect to your " + what + "\n on Comm Port " +
         Quoted(port) + ".\n\nPlease check your serial cable and Comm Port choice.";
}

}  // namespace

std::string TwoDecimals(int64_t hundredths) {
  // Scales hundredths by 0.01 before formatting to two places. For example, 123 becomes the value
  // 1.23 and 5 becomes 0.05.
  return FormatFixed(static_cast<double>(hundredths) * 0.01, 2);
}

std::string ReaderConnectionErrorText(int32_t code, const std::string& caption,
                                      const std::string& port) {
  // -5 gets the port-in-use text and -2 the missing-port text. -20 gets the plain connection text,
  // and any other code gets the same text with its number appended.
  switch (code) {
    case -5:
      return CommPortInUse(port);
    case -2:
      return CommPortMissing(port);
    case -20:
      return UnableToConnect(caption, "communication device", port);
    default:
      return UnableToConnect(caption, "communication device", port) + "\nError " +
             std::to_string(code);
  }
}

std::string InstrumentConnectionErrorText(int32_t code, const std::string& caption,
                                          const std::string& product, const std::string& port,
                                          const std::string& displayName, int32_t deviceVersion,
                                          int32_t typeRow) {
  switch (code) {
    case -5:
      return CommPortInUse(port);
    case -2:
      return CommPortMissing(port);
    case -20:
    // The instrument side shows -21 like -20, without a number; the reader side appends -21 to its
    // text.
    case -21:
      return UnableToConnect(caption, product, port);
    case -120:
      // The wording that names the device and its version needs both a known version and a type
      // row. If either is zero, it falls back to the unknown-device text.
      if (deviceVersion != 0 && typeRow != 0) {
        return "The " + caption + " does not support your " + displayName + "\n" +
               "running version " + std::to_string(deviceVersion) + ".";
      }
      return UnableToConnect(caption, "unknown device", port) + "\n\n" +
             "Please verify the device connected is a \"" + product +
             "\" and has a version of\nfirmware that supports updates.";
    // A failed log-in gets its own text, with no error number.
    case -25:
      return "The " + caption + " is unable to log into to your " + product + "\n on Comm Port " +
             Quoted(port) + ".\n\nPlease try again or contact your Norquil representative.";
    default:
      return UnableToConnect(caption, product, port) + "\nError " + std::to_string(code);
  }
}

std::string WrongReaderText(const std::string& caption, const std::string& displayName) {
  return "The " + caption + " expected to find a Pelmirat (or QUORL Comm Device)" +
         ";\nhowever, it found a " + displayName + ".\n\nThis updater can not work with a " +
         displayName + ".";
}

std::string OldReaderText(const std::string& displayName, int32_t version, char revision) {
  // A zero revision leaves the quotes empty instead of putting a null character into the string.
  const std::string letter = revision != '\0' ? std::string(1, revision) : std::string();
  return "Your " + displayName + " version " + TwoDecimals(version) + " with hardware revision '" +
         letter + "' " +
         "doesn't\nsupport bootstrapping digital sensors.\n\nPlease use a supported Pelmirat "
         "(or QUORL Comm Device)";
}

std::string WrongInstrumentText(const std::string& caption, const std::string& product,
                                const std::string& displayName, bool factoryMode) {
  std::string text = "The " + caption + " expected to find a " + product +
                     ";\nhowever, it found a " + displayName +
                     ".\n\nThis updater can not update a " + displayName + ".";
  // Only factory mode adds the override line; otherwise the text is the same.
  if (factoryMode) {
    text += "\n\n[Factory Mode Override: Click OK to load FW anyway]";
  }
  return text;
}

std::string FirmwareTooOldText(const std::string& product) {
  return "The firmware in the connected " + product +
         "\nis too old.\n\nThis updater can not update this device.";
}

std::string ReaderBatteryLowText() {
  return std::string("The battery power in the Pelmirat is too low!\n\n") +
         "Please replace the batteries before running this updater.";
}

std::string InstrumentBatteryLowText() {
  return std::string("The battery power is too low!\n\n") +
         "Please replace the batteries before running this updater.";
}

// Written as a two-way question: OK goes on loading without the settings, and CANCEL tries to
// retrieve them again.
std::string SettingsRetrieveQuestion(const std::string& caption, const std::string& product) {
  return "The " + caption + " could not retrieve the settings from your " + product +
         ".\nThis can happen when an intrument is new or doesn't have " +
         "a serial number set yet.\n\nClick OK to continue loading new firmware." +
         "\nClick CANCEL to try retrieving the settings again.";
}

std::string SettingsErrorText(const std::string& caption, const std::string& product) {
  return "This " + caption + " could not retrieve the settings from your " + product +
         ".\nPlease try again or contact Norquil for help.";
}

std::string ReloginErrorText(const std::string& caption, const std::string& product) {
  return "This " + caption + " failed to log into your " + product +
         ".\nPlease check the settings on your instrument or contact Norquil for help.";
}

std::string SensorRestoreErrorText(const std::string& caption, const std::string& product,
                                   int32_t code) {
  return "The " + caption + " failed to restore the calibration and address\n" + "for your " +
         product + ".\n\nPlease calibrate this sensor and check the address.\n\n[Error " +
         std::to_string(code) + "]";
}

std::string SensorTypeErrorText(const std::string& caption, const std::string& product,
                                int32_t code) {
  return "The " + caption + " failed to set the sensor type for your " + product +
         ".\n\nThe sensor type will be auto-determined by the firmware.\n\n[Error " +
         std::to_string(code) + "]";
}

std::string InstrumentRestoreErrorText(const std::string& caption, const std::string& product,
                                       int32_t code) {
  // -102 gets the missing-file text, -105 and -106 the unreadable-file text with the number, and
  // -35 the partial-restore text with no number. Any other code gets the generic restore text with
  // the number.
  switch (code) {
    case -102:
      return "The " + caption + " couldn't find the settings file for your " + product +
             ".\n\nPlease try again or contact Norquil for help.";
    case -105:
    case -106:
      return "The " + caption + " failed to read the settings file for your " + product +
             ".\n\nPlease try again or contact Norquil for help." +
             "\n\nError: " + std::to_string(code);
    case -35:
      return "The " + caption + " failed to restore some of the settings for your " + product +
             ".\n\nPlease check the settings after this updater is finished.";
    default:
      return "The " + caption + " failed to restore the settings for your " + product +
             ".\n\nPlease try again.\n\n[Error " + std::to_string(code) + "]";
  }
}

std::string NewerFirmwareQuestion(const std::string& product) {
  return "The firmware in your " + product + "\nis newer than the version in this updater.\n\n" +
         "Are you sure you want to load older firmware.";
}

// `claimed` is the type name the sensor reports, shown quoted against the product the updater is
// for.
std::string WrongSensorTypeQuestion(const std::string& claimed, const std::string& product) {
  return "The attached sensor is claiming to be a \"" + claimed + "\"\n\n" +
         "This firmware updater is for a \"" + product + "\".\n\n" +
         "Are you sure you want to load the firmware for a " + product + "?\n";
}

std::string VersionWindowText(const std::string& caption, const std::string& product,
                              int32_t deviceVersion, int32_t limit, bool newer, bool mayForce) {
  // `newer` decides whether `limit` reads as a floor or a ceiling. For example, a device at 412
  // against a limit of 500 with `newer` set reads as version 4.12 against 5.00 (or newer).
  std::string text = "The " + caption + " doesn't support this " + product + "\nrunning version " +
                     TwoDecimals(deviceVersion) +
                     ".\n\nThis updater only works with firmware version " + TwoDecimals(limit) +
                     (newer ? " (or newer)." : " (or older).");
  // The OK/CANCEL lines appear only when forcing is allowed, so the same text also serves as a
  // plain refusal.
  if (mayForce) {
    text += "\n\nClick OK to force the update anyway.";
    text += "\nClick CANCEL to quit the updater.";
  }
  return text;
}

std::string EngineStartErrorText(const std::string& caption) {
  return "The " + caption + " is unable to start the VeskBSL engine.\n\nPlease try again.";
}

std::string NoSensorLoaderText() {
  return std::string("This digital sensor does not have a working firmware loader.") +
         ".\n\nPlease contact Norquil for help.";
}

std::string NoInstrumentLoaderText(const std::string& product) {
  return "This " + product + " does not have a working firmware loader." +
         "\n\nPlease contact Norquil for help.";
}

std::string LoaderUnreachableText(const std::string& caption, const std::string& product) {
  return "The " + caption + " is unable to connect to the firmware loader in your " + product +
         ".\n\nPlease try again.";
}

// The generic error with its code. RewriteFailedText and ImageFitsDevice build on this text.
std::string WorkingErrorText(const std::string& caption, const std::string& product, int32_t code) {
  return "The " + caption + " encountered an error working with your " + product +
         ".\n\nPlease try again.\n\n[Error " + std::to_string(code) + "]";
}

std::string CorruptFirmwareText(const std::string& product) {
  return "The new firmware for your " + product +
         " is corrupt!\n\nPlease try again or contact Norquil.";
}

std::string VerifyErrorText(const std::string& caption, const std::string& product, int32_t code) {
  return "The " + caption + " was unable to verify the new firmware in your " + product +
         ".\n\nPlease try again or contact Norquil.\n\n[Error " + std::to_string(code) + "]";
}

std::string DataEraseErrorText(const std::string& caption, const std::string& product,
                               int32_t code) {
  // -65 gets the storage-chip text, which suggests no retry and shows no number. Other codes ask
  // for a retry and show the code.
  if (code == -65) {
    return "The " + caption + " was unable to erase the data in your " + product + " " +
           "because the data storage chip is reporting errors.\n\nPlease contact Norquil for "
           "help.";
  }
  return "The " + caption + " was unable to erase the data in your " + product +
         ".\nPlease try again.\n[Error: " + std::to_string(code) + "]";
}

// The first status of every run, shown by RunUpdate before the procedure starts.
std::string ConnectingStatus(const std::string& product) {
  return "Connecting to " + product + "...";
}

std::string RestartingStatus(const std::string& product) {
  return "Restarting the " + product + ", please wait...";
}

std::string InstrumentSavingStatus(const std::string& product) {
  return "Saving settings for this " + product + "...";
}

// `seconds` is whole seconds from RunUpdate's integer division of milliseconds by 1000, so a
// 59.9-second run reads 59.
std::string SuccessStatus(uint32_t seconds) {
  return "Successfully updated firmware in " + std::to_string(seconds) + " seconds.";
}

// RunUpdate shows this instead of SuccessStatus when the restore failed, so the text does not
// claim a full success.
std::string SettingsNotRestoredStatus(uint32_t seconds) {
  return "Updated the firmware in " + std::to_string(seconds) +
         " seconds, but the settings were not restored.";
}

// RunUpdate sets this as the connect label after a failed restore, telling the user where the
// settings file stays.
std::string SettingsKeptLabel(const std::string& product, const std::string& path) {
  return "The firmware of your " + product + " is new; its settings are kept in " + path + ".";
}

std::string RefusedFileText(const std::vector<std::string>& problems) {
  // The leading blank line lets this follow another message. Each problem goes on its own line,
  // and an empty list leaves only the heading.
  std::string text = "\n\nThe settings file was refused, nothing of it was sent:";
  for (const std::string& problem : problems) {
    text += "\n" + problem;
  }
  return text;
}

// RunUpdate shows this label at the start of each run. ConnectLabel replaces it after a failure,
// and MayDisconnectLabel after a success whose restore did not fail.
std::string KeepConnectedLabel(const std::string& product) {
  return "Do NOT disconnect " + product + " until finished.";
}

std::string ConnectLabel(const std::string& product) {
  return "Connect " + product + " to computer comm port.";
}

std::string MayDisconnectLabel(const std::string& product) {
  return "You may disconnect your " + product + " now.";
}

}  // namespace vesk
