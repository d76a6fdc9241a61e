// MainWindowView: what the main window's model needs from a toolkit.
//
// The model (main_window_model.h) decides every label, every menu item's state, what Start,
// Close and Exit do and how a run on the worker thread reaches the window; a view only draws
// and asks. The Qt window and the Windows window each implement this once. All calls come on
// the window's own thread except Post, which any thread may call. Texts are UTF-8.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "update/front_end.h"
#include "window/main_window_options.h"

namespace vesk {

// The texts of the window the model sets.
enum class WindowText {
  kCaption,          // the window's title
  kApplicationName,  // the program's name as the desktop shows it (taskbar, dialogs)
  kAboutItem,        // the menu item "About ..." of the Help menu
  kUserText1,        // "This utility updates <product> firmware to"
  kUserText2,        // the image's product and version ("OMB-3 3.26")
  kCommLabel,        // "Connect to ... with Comm Port"
  kConnectLabel,     // the instruction line ("Connect Pelmirat to computer comm port.")
  kStatus,           // the status line (shown with kStatusLine)
  kNewSerialNumber,  // the "New Serial Number" box (set only to clear it)
};

// The components and menu items whose state the model sets.
enum class WindowItem {
  kStart,
  kClose,
  kPortList,
  kStatusLine,
  kNewSerialNumber,  // the box and its label
  kOpenFirmwareFile,
  kUpdateFirmware,
  kDumpFirmwareImage,
  kVerboseErrorFile,
  kForceFindAllCommPorts,
  kDontEraseData,
  kReplaceSerialNumber,
  kSensorTypeSeparator,  // the line above "Set Digital Sensor to:"
  kSetDigitalSensorTo,   // the heading of the sensor types
  kSensorType,           // one of the sensor-type items: `index` into kSensorTypeMenu
  kOther,                // a menu item the model never changes (main_window_menus.h)
};

struct ItemRef {
  WindowItem item;
  size_t index = 0;  // kSensorType only
};

// The window's one-shot timers; a view starts them with TimerDelayMs and calls
// MainWindowModel::TimerFired when one runs out.
enum class WindowTimer {
  kStart,              // timerStart: the run begins after Start has repainted the window
  kEraseWarning,       // timerEraseWarn: the data-erase warning after the first show
  kConstructorErrors,  // timerConstructorErrors: the damaged-image launch error
  kWebCheck,           // tWebCheck: the quiet version check after start-up
};
int TimerDelayMs(WindowTimer timer);

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  virtual void SetText(WindowText which, const std::string& text) = 0;
  virtual void SetEnabled(ItemRef item, bool enabled) = 0;
  virtual void SetVisible(ItemRef item, bool visible) = 0;
  virtual void SetChecked(ItemRef item, bool checked) = 0;
  // Which of Start and Close Return presses.
  virtual void SetDefaultButton(WindowItem button) = 0;
  virtual void Focus(WindowItem item) = 0;
  // The port list's lines and the line shown (-1: none).
  virtual void SetPortList(const std::vector<std::string>& lines, int current) = 0;
  virtual void SetProgress(int position) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  virtual void StartTimer(WindowTimer timer) = 0;
  // The text of the "New Serial Number" box.
  virtual std::string SerialNumberText() const = 0;

  // Modal boxes, on the window's thread; each returns when the user has closed it.
  // TellUser's box: the style's sound first, then its icon and OK.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageStyle style) = 0;
  // The exclamation-icon question with OK (the default) and Cancel. True for OK.
  virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
  // A list to pick one line of: the index, or -1 for Cancel (nothing is picked beforehand).
  virtual int ChooseFromList(const std::string& text, const std::string& caption,
                             const std::vector<std::string>& choices) = 0;
  // "Don't Quit Now!": exclamation icon and OK only.
  virtual void ShowDontQuit(const std::string& text) = 0;
  // The file dialogs of "Open Firmware File..." and "Dump Firmware Image..." (nothing: cancelled).
  virtual std::optional<std::string> ChooseFirmwareFile() = 0;
  virtual std::optional<std::string> ChooseDumpFile() = 0;
  virtual void Beep(MessageStyle style) = 0;

  // Closes the window; the view's close handling then asks MainWindowModel::CloseRequested.
  virtual void CloseWindow() = 0;
  // Runs `work` on the window's thread soon (from any thread; Win32: PostMessage). Work posted
  // after the window is gone may be dropped.
  virtual void Post(std::function<void()> work) = 0;
  // Serves the window's events (posted work included) until `done` holds: how the window's
  // thread waits for a worker that may still need it.
  virtual void ServeEventsUntil(const std::function<bool()>& done) = 0;
  // The run has ended and the window is idle again.
  virtual void UpdateFinished(int result) = 0;

  // The stored settings (the registry on Windows, an INI file elsewhere).
  virtual std::optional<int> ReadStoredInt(const std::string& key) const = 0;
  virtual std::optional<std::string> ReadStoredText(const std::string& key) const = 0;
  virtual void StoreInt(const std::string& key, int value) = 0;
  virtual void StoreText(const std::string& key, const std::string& value) = 0;
  // The program's own folder, with a trailing separator (the data folder's last resort).
  virtual std::string ProgramFolder() const = 0;
  // This window as the web features' hooks take it.
  virtual WindowHandle Handle() = 0;
};

}  // namespace vesk
