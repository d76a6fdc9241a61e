// The update's front end on a terminal, in a script or with --json: messages are printed with
// their captions, questions are asked on the terminal (or answered by --yes), the status line
// and the progress bar go through ProgressOutput.
//
// JSON events (one line each, on stdout):
//   {"event":"status","text":"Erasing firmware memory..."}
//   {"event":"status","instruction":"Do NOT disconnect OMB-3 Rain Gauge until finished."}
//   {"event":"progress","position":42}
//   {"event":"message","caption":"Settings Error","text":"...","style":"error"}
//   {"event":"question","caption":"Newer Firmware","text":"...","answer":"ok","by":"--yes"}
//   {"event":"choice","caption":"...","text":"...","choices":[...],"answer":"none",
//    "by":"--settings-file needed"}
// "by" is "terminal", "--yes" or "no terminal" (then the answer is "cancel").
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/progress_output.h"
#include "update/front_end.h"

namespace vesk::cli {

class CliFrontEnd final : public UpdateFrontEnd {
 public:
  struct Options {
    bool yes = false;       // answer every question with OK
    bool terminal = false;  // questions can be asked on `in` / `prompt`
    bool beep = false;      // ring the terminal's bell on success
  };
  // `stopRequested` (optional) tells when the user asked the program to stop (Ctrl-C).
  CliFrontEnd(ProgressOutput& output, std::istream& in, std::ostream& prompt, Options options,
              std::function<bool()> stopRequested = {}, VeskLog* log = nullptr);

  void ShowStatus(const std::string& text) override;
  void HideStatus() override;
  void SetConnectLabel(const std::string& text) override;
  void Beep(MessageStyle style) override;
  bool KeepGoing() const override;

  // The caption of the last message shown, and whether any of them was a "Settings Error"
  // (settings or sensor type not restored).
  const std::string& lastCaption() const { return lastCaption_; }
  bool settingsProblem() const { return settingsProblem_; }
  // The run showed the erase's status: from here the device's firmware is being replaced.
  bool eraseStarted() const { return eraseStarted_; }
  // A question was answered Cancel because nobody could be asked.
  bool cancelledForNoTerminal() const { return cancelledForNoTerminal_; }

 protected:
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageStyle style) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  int ChooseFromList(const std::string& text, const std::string& caption,
                     const std::vector<std::string>& choices) override;
  void DrawProgress(int position) override;

 private:
  ProgressOutput& output_;
  std::istream& in_;
  std::ostream& prompt_;
  Options options_;
  std::function<bool()> stopRequested_;
  std::string lastCaption_;
  bool settingsProblem_ = false;
  bool eraseStarted_ = false;
  int shownTenth_ = 0;
  bool cancelledForNoTerminal_ = false;
};

// The text of a box as it is printed: "<caption>:" and the text's lines, indented.
std::string BoxText(const std::string& caption, const std::string& text);

}  // namespace vesk::cli
