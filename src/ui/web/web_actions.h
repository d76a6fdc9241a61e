// What the main window's menus and start-up timer call for the web features. The feedback
// window is a child of the main window, made at its first use (WebWindowOf):
//
//   tWebCheck (start-up, quiet):   CheckForNewerVersion(WebWindowOf(w), false, version, path,
//                                                       productName)
//   "Check for Newer Firmware Version":
//                                  CheckForNewerVersion(WebWindowOf(w), true, ...)
//   "Send Feedback to Norquil...": SendFeedbacktoNorquil(WebWindowOf(w), log, launch)
//
// Both run on the window's thread and return when done; the network requests run off it while
// the window's events keep flowing.
#pragma once

#include <cstdint>
#include <string>

#include "ui/web/tfrm_web.h"

namespace vesk {

class VeskLog;

// The feedback window of `mainWindow` (not null): made as its child at the first call, the same
// one afterwards, and gone with the main window.
TfrmWeb& WebWindowOf(QWidget* mainWindow);

// The version check. `userInitiated` false is the quiet start-up check: the user hears of it
// only when a newer version exists. `versionFinderPath` is the product's version file
// ("/versionfinder/OMB3-Firmware.txt"); the title is `productName` + " Firmware Updater".
void CheckForNewerVersion(TfrmWeb& web, bool userInitiated, uint32_t updaterFirmwareVersion,
                          const std::string& versionFinderPath, const std::string& productName);

// Opens the feedback window: hands it the texts, cuts the log to its last 32 KB (or notes in the
// log that it was empty) and shows the window when the service can be reached. `log` may be
// null.
void SendFeedbacktoNorquil(TfrmWeb& web, VeskLog* log, const FeedbackLaunch& launch);

}  // namespace vesk
