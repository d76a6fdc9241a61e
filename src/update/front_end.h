// UpdateFrontEnd: the one way the update procedures reach the user.
//
// The procedures never print or draw. Whatever a person should see or answer goes through this
// interface, which the desktop program, the command line and the tests implement. An update runs
// on a worker thread, so every call below may come from a thread other than the one that owns a
// window; an implementation that draws must hand the work to its own thread and, for the modal
// calls, block until the user has answered.
#pragma once

#include <string>
#include <vector>

namespace vesk {

class VeskLog;

// The kinds of message box, with the sound each one plays first.
enum class MessageStyle : int {
  kWarning = 0,       // exclamation sound (0x30): the data-erase warning, calibration reminders
  kError = 1,         // hand sound (0x10): every failure of an update, the launch error
  kInformation = 2,   // asterisk sound (0x40): the about box
  kConfirmation = 3,  // question sound (0x20)
  kCustom = 4,        // no icon, exclamation sound (0x30): the help text
};

// The MessageBeep value of a style (any unknown style sounds like a warning).
unsigned BeepSoundOf(MessageStyle style);

class UpdateFrontEnd {
 public:
  // `log` may be null (before start-up has opened it); it receives one line per message shown.
  explicit UpdateFrontEnd(VeskLog* log = nullptr) : log_(log) {}
  virtual ~UpdateFrontEnd() = default;
  UpdateFrontEnd(const UpdateFrontEnd&) = delete;
  UpdateFrontEnd& operator=(const UpdateFrontEnd&) = delete;

  void SetLog(VeskLog* log) { log_ = log; }
  VeskLog* log() const { return log_; }

  // Shows a message that only needs acknowledging and returns once the user has closed it; then
  // writes the text at level 1 with the source "ErrorOK Told User:".
  void TellUser(const std::string& text, const std::string& caption, MessageStyle style);

  // An OK/Cancel question with the exclamation icon: 1 for OK, -40 for Cancel.
  int Ask(const std::string& text, const std::string& caption);

  // A choice among `choices` (a list the user picks one line of, or Cancel): the index chosen,
  // or -1. A front end that cannot show a list refuses (-1) and may say how else to choose.
  int Choose(const std::string& text, const std::string& caption,
             const std::vector<std::string>& choices);

  // The progress bar, 0 to 100. Step adds to the last position set; neither goes past 100.
  void SetProgress(int position);
  void StepProgress(int by);
  int progress() const { return progress_; }

  // The status line: shows it with this text (and makes it visible).
  virtual void ShowStatus(const std::string& text) = 0;
  virtual void HideStatus() = 0;
  // The instruction line above the port list ("Do NOT disconnect ...").
  virtual void SetConnectLabel(const std::string& text) = 0;
  // A sound of the given style, without a box (the success of an update).
  virtual void Beep(MessageStyle style) = 0;
  // False once the user has asked the program to stop (the window is closing, Ctrl-C): the
  // boot-loader host then ends its operation with -40.
  virtual bool KeepGoing() const = 0;

 protected:
  // What the user sees of TellUser and Ask. ShowMessage plays the style's sound first.
  virtual void ShowMessage(const std::string& text, const std::string& caption,
                           MessageStyle style) = 0;
  virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
  // What the user sees of Choose; refuses unless a front end can show a list.
  virtual int ChooseFromList(const std::string& text, const std::string& caption,
                             const std::vector<std::string>& choices);
  // Draws the bar at `position` (already limited to 0..100).
  virtual void DrawProgress(int position) = 0;

 private:
  VeskLog* log_;
  int progress_ = 0;
};

}  // namespace vesk
