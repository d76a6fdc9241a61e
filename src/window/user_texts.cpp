/*
 * Builds the main window's fixed texts from literals and the caller's caption and product name,
 * joined in order by a local Join helper. No function keeps state, so each call builds its text
 * afresh. The help text ends with the shared contact block, and the notice for device type 9 ends
 * with the shared literature page constant.
 */
#include "window/user_texts.h"

namespace vesk {

namespace {

// The maker's contact block that ends the help text.
constexpr std::string_view kContactBlock =
    "Norquil Devices, Inc.\n"
    "1140 Harbor Loop Road\n"
    "Springvale, OR 97000 USA\n"
    "Phone: +1 555 014 2300\n"
    "Toll free (US and Canada): 1 800 555 0199\n"
    "Fax: +1 555 014 2301\n"
    "E-mail: support@norquil.example\n"
    "Web: https://www.norquil.example";

constexpr std::string_view kLiteraturePage = "https://www.norquil.example/literature";

// Appends the pieces in order with no separator, and an empty list gives an empty string. Each
// piece is a string_view, so it must stay alive for the call; literals and the callers' arguments
// do.
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) {
    text.append(piece);
  }
  return text;
}

}  // namespace

std::string HelpText(std::string_view caption, std::string_view product, bool eraseWarning,
                     bool digitalSensorMode) {
  // Sections are appended in reading order: the introduction, the erase warning only when
  // eraseWarning is set, the power-on line, one of two step 1 wordings, then steps 2 to 4, the two
  // running warnings and the contact block.
  std::string text =
      Join({"The ", caption, " replaces the firmware that operates your ", product, ".\n",
            "Following the simple steps will help ensure a successful update.\n\n"});
  // The erase warning comes before the power-on line, so the user reads it before step 1.
  if (eraseWarning) {
    text += Join({"WARNING: Updating the firmware in your ", product,
                  " will erase any stored measurement data.\n",
                  "Please download any measurement data stored in your", product,
                  " that you want to save.\n\n"});
  }
  text += "Before beginning these steps, please make sure your instrument is powered on.\n\n";
  // The digitalSensorMode wording names a second instrument to connect and breaks the line before
  // "on your computer".
  if (digitalSensorMode) {
    text += Join({"Step 1. Connect your Pelmirat and ", product,
                  " to an available serial communication port ", "\non your computer.\n\n"});
  } else {
    text += Join({"Step 1. Connect your ", product, " to an available serial communication port ",
                  "on your computer.\n\n"});
  }
  text += Join({
      "Step 2. Select the correct serial port from the Comm Port control.\n\n",
      "Step 3. Click the \"Start\" button. The updater shows progress in the Status area.\n\n",
      "WARNING: Do not disconnect your ",
      product,
      " from the computer while the updater is running.\n",
      "An incomplete firmware update could leave your ",
      product,
      " unusable.\n\n",
      "WARNING: Do not quit the ",
      product,
      " Firmware Updater while the updater is running.\n",
      "An incomplete firmware update could leave your ",
      product,
      " unusable.\n\n",
      "Step 4. Once the update is complete, you can disconnect your ",
      product,
      " from the computer.\n",
      "Please verify your ",
      product,
      " configuration is correct. ",
      "Enjoy using the updated firmware version.\n\n",
      "If you have trouble with this ",
      product,
      " Firmware Updater, Please contact Norquil or\n",
      "an authorized Norquil Distributor for help:\n\n",
      kContactBlock,
  });
  return text;
}

std::string AboutText(std::string_view caption, std::string_view firmware,
                      std::string_view engineVersion) {
  if (engineVersion.empty()) {
    // Replacing an empty version here keeps the about box from showing a blank after the version
    // label.
    engineVersion = "Unknown";
  }
  // The character 169 is the copyright sign; the rights notice follows it.
  return Join({caption, "\n\n", "Firmware: ", firmware, "\n", "VeskBSL engine version ",
               engineVersion, "\n\n",
               "Copyright \u00a9 2026 Norquil Devices, Inc. All rights reserved.\n",
               "You may copy and use this program to update Norquil products.\n",
               "It comes without warranty of any kind."});
}

std::string DontQuitText(std::string_view caption, std::string_view product) {
  // "updating your" runs straight into the product name, as it always has.
  return Join({"The ", caption, " is updating your ", product, "!\n",
               "This process should NOT be interrupted.\n\n", "Your ", product,
               " may be unusable or have missing settings\n",
               "until you complete the firmware update process.\n\n",
               "Click OK to continue updating your", product, ".\n"});
}

std::string EraseWarningText(std::string_view caption, std::string_view product) {
  return Join({"WARNING: The ", caption, " will erase all measurement data\n stored in your ",
               product, ".\n\n Please download any data you want to save before continuing."});
}

// Only codes 7, 8 and 9 have a notice. Every other code, negative ones included, gets
// std::nullopt, so the caller shows nothing. Each notice is a fresh caption and text pair, and the
// one for code 9 is built with Join so that it ends with the literature page.
std::optional<CalibrationNotice> CalibrationNoticeFor(int32_t deviceType) {
  switch (deviceType) {
    case 7:
      return CalibrationNotice{"RJ8 Pro Calibration",
                               "The calibration of your RJ8 Pro is outdated or missing.\n\n"
                               "Please contact Norquil or your authorized Norquil representative\n"
                               "to have your RJ8 Pro calibrated."};
    case 8:
      return CalibrationNotice{
          "Please Calibrate Your QK-37",
          "Updating the firmware in your Solvane QK-37 requires you to calibrate\n"
          "the internal sensors using the external sensor as a reference.\n\n"
          "Please see your QK-37 user manual for probe calibration instructions.\n\n"
          "Please also reset the Daylight Savings setting in your Solvane QK-37."};
    case 9:
      return CalibrationNotice{
          "Please Calibrate Your Porometer",
          Join({"Updating the firmware in your Stomavex requires you to calibrate\n",
                "the the sensor head using the Norquil-supplied calibration plate.\n\n",
                "Please see the Stomavex user manual (version 7 or newer) for\n",
                "calibration instructions. The latest user manual is available for download "
                "from:\n",
                kLiteraturePage})};
    default:
      return std::nullopt;
  }
}

// devicePath is quoted as given. The text gives the usermod command for the dialout group and asks
// for a new login, since a group change applies only to later logins.
std::string PortPermissionText(std::string_view devicePath) {
  return Join({"You do not have permission to open the serial port \"", devicePath, "\".\n\n",
               "On Linux, serial ports belong to the \"dialout\" group. Add your user to it:\n\n",
               "    sudo usermod -aG dialout $USER\n\n",
               "then log out and back in, and press Start again."});
}

std::string UnfinishedUpdateStatus() {
  // Short enough for the status line, which does not wrap.
  return "Not finished: press Start again to finish the update.";
}

// Both network status texts are plain constants with no state.
std::string CheckingVersionStatus() {
  return "Asking Norquil for a newer firmware version...";
}

std::string ReachingFeedbackStatus() {
  return "Reaching Norquil's feedback service...";
}

}  // namespace vesk
