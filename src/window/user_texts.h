// The fixed texts the main window shows: help, about, the quit guard, the data-erase warning,
// the calibration reminders, the serial-port permission hint and the window's own status texts.
// Plain functions so that the wording can be checked without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The "Help" box. `eraseWarning` is the target type's start-up erase-warning flag;
// `digitalSensorMode` picks the reader variant of step 1.
std::string HelpText(std::string_view caption, std::string_view product, bool eraseWarning,
                     bool digitalSensorMode);

// The about box. `engineVersion` is the program's file version ("Unknown" when empty);
// `firmware` the product-and-version text of the image to be loaded.
std::string AboutText(std::string_view caption, std::string_view firmware,
                      std::string_view engineVersion);

// "Don't Quit Now!": the close command while an update runs.
std::string DontQuitText(std::string_view caption, std::string_view product);

// "Data Erase Warning" shown at start-up for kinds whose update erases stored data.
std::string EraseWarningText(std::string_view caption, std::string_view product);

struct CalibrationNotice {
  std::string caption;
  std::string text;
};
// The reminder shown after a successful update of a kind whose calibration it voids; none for
// every other device-type code.
std::optional<CalibrationNotice> CalibrationNoticeFor(int32_t deviceType);

// What a Linux user must do when the serial port exists but may not be opened by them.
std::string PortPermissionText(std::string_view devicePath);

// The status line after a run that changed the device and failed, kept until the next run.
std::string UnfinishedUpdateStatus();

// The status line while a web feature waits on the network.
std::string CheckingVersionStatus();
std::string ReachingFeedbackStatus();

}  // namespace vesk
