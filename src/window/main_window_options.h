// What the desktop program hands its main window: the pieces that live outside the window (the
// port list, the update procedure, the web features) and the command line. Tests hand in fakes.
// Nothing here belongs to a toolkit: the Qt window and the Windows window take the same options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serial/comm_port_enum.h"

namespace vesk {

class UpdateFrontEnd;
class VeskLog;
struct EmbeddedFirmware;
struct VeskBSLHost;

// The window that owns a box or a child window, as the view hands it out (the Qt window's
// QWidget, a Win32 HWND). The web features' hooks turn it back into their toolkit's window.
using WindowHandle = void*;

// Everything one run of the update needs from the window, copied when Start is pressed so that
// the menus may change the window's own values while the run goes on.
struct UpdateRequest {
  std::string commPortName;     // "ttyUSB0", "COM4": what DSOpen is given
  std::string portDescription;  // the list's text for that port, quoted in messages
  std::string productName;      // "OMB-3 Rain Gauge" or the sensor type picked from the menu
  std::string caption;          // the window caption ("OMB-3 Rain Gauge Firmware Updater")
  std::string dataFolder;       // where the settings file goes
  int32_t sensorType = 0;
  uint32_t updaterFirmwareVersion = 0;
  int32_t progressStep = 1;
  float progressPerBlock = 0.0f;
  bool digitalSensorMode = false;
  bool repMode = false;
  bool factoryMode = false;
  bool replaceSerialNumber = false;
  bool dontEraseData = false;
  std::string newSerialNumber;  // the "New Serial Number" box, for instruments
  VeskLog* log = nullptr;
  VeskBSLHost* bslHost = nullptr;  // holds the image to be written
};

// How a run ended.
struct UpdateRunResult {
  int32_t result = 0;  // not negative: the firmware was replaced
  // The device kind asks for a reminder after a successful update (a row of the device-type
  // table; the window shows its calibration notice).
  bool showNotice = false;
  int32_t noticeDeviceType = 0;
  // Opening the port was refused to this user (not to be confused with a port another program
  // holds, which gives the same result code).
  bool portDenied = false;
  // The run failed after it had changed the device (its firmware loader was started, or the new
  // firmware is in but the settings are not back): running the update again finishes it.
  bool unfinished = false;
};

// Runs one update on a worker thread. Everything the user sees goes through `frontEnd`.
using UpdateRunner = std::function<UpdateRunResult(const UpdateRequest&, UpdateFrontEnd& frontEnd)>;

// Lists the serial ports into `entries` (at most `capacity`); below 1 means an empty list.
using PortLister = std::function<int32_t(VeskLog* log, std::vector<CommPortEntry>& entries,
                                         size_t capacity, bool findAll)>;

// The version check of the maker's web service.
struct VersionCheckRequest {
  uint32_t updaterFirmwareVersion = 0;
  std::string versionFinderPath;  // "/versionfinder/OMB3-Firmware.txt"
  bool quiet = false;             // the start-up check says nothing unless there is news
  std::string productName;        // the product as now chosen ("OMB-3 Rain Gauge")
  std::string title;              // productName + " Firmware Updater"
  WindowHandle window = nullptr;  // the main window, owner of any box
  VeskLog* log = nullptr;
};

// "Send Feedback to Norquil...": what the feedback form sends along.
struct FeedbackRequest {
  std::string windowCaption;    // "OMB-3 Rain Gauge Firmware Updater"
  std::string softwareVersion;  // the image's product and version ("OMB-3 3.26")
  std::string errorLogPath;     // attached to every submission
  WindowHandle window = nullptr;
  VeskLog* log = nullptr;
};

// True when the port's device exists but this user may not open it (Linux: not in "dialout").
using PortPermissionCheck = std::function<bool(const std::string& portName)>;

struct MainWindowOptions {
  // The command-line arguments after the program name ("-rep", "-factory").
  std::vector<std::string> arguments;
  PortLister listPorts;
  // Empty: Start reports that this program has no update procedure built in.
  UpdateRunner runUpdate;
  // Empty: the web features are not part of this program (nothing happens).
  std::function<void(const VersionCheckRequest&)> checkVersion;
  std::function<void(const FeedbackRequest&)> sendFeedback;
  PortPermissionCheck portPermissionDenied;
  // The image the boot-loader host starts with; null for the one compiled in.
  const EmbeddedFirmware* firmware = nullptr;
  // Where the log and the settings files go; empty: the user's data folder (log/data_folder.h).
  std::string dataFolder;
};

}  // namespace vesk
