// The front end of one port's run in an update of several ports at once.
//
// It shows what CliFrontEnd shows (through `inner`, whose output goes to the port's own streams
// of the shared console), tells the console the port's device, serial number, phase and percent
// for the terminal's per-port line, and never asks: with several devices at once nobody can tell
// which device a question is about, so without --yes a question stops that port's run as Cancel,
// with a line that says so.
//
// JSON events beyond CliFrontEnd's:
//   {"event":"question",...,"answer":"cancel","by":"no --yes","port":"..."}
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_front_end.h"
#include "cli/port_console.h"
#include "update/front_end.h"

namespace vesk {
struct UpdaterState;
}

namespace vesk::cli {

class PortFrontEnd final : public UpdateFrontEnd {
 public:
  // `inner` shows the messages (it has no log: this front end writes the log lines); `state` is
  // the port's, read only on the run's own thread.
  PortFrontEnd(CliFrontEnd& inner, ProgressOutput& output, const UpdaterState& state,
               PortConsole& console, size_t index, bool yes, std::function<bool()> stopRequested,
               VeskLog* log);

  void ShowStatus(const std::string& text) override;
  void HideStatus() override;
  void SetConnectLabel(const std::string& text) override;
  void Beep(MessageStyle style) override;
  bool KeepGoing() const override;

  // The run stopped at a question because --yes was not given.
  bool stoppedAtQuestion() const { return stoppedAtQuestion_; }
  // The last box shown (caption and text), for the line under the table.
  const std::string& lastText() const { return lastText_; }
  // What the run learnt of the device: kind, serial number, firmware version before the update
  // (0 while unknown).
  const PortProgress& progress() const { return progress_; }
  int32_t versionBefore() const { return versionBefore_; }

  // Marks the port's line finished, with `phase` as its last word.
  void Finish(const std::string& phase);

 protected:
  void ShowMessage(const std::string& text, const std::string& caption,
                   MessageStyle style) override;
  bool AskOkCancel(const std::string& text, const std::string& caption) override;
  // The command line cannot show a list: CliFrontEnd refuses and names --settings-file.
  int ChooseFromList(const std::string& text, const std::string& caption,
                     const std::vector<std::string>& choices) override;
  void DrawProgress(int position) override;

 private:
  void Learn();

  CliFrontEnd& inner_;
  ProgressOutput& output_;
  const UpdaterState& state_;
  PortConsole& console_;
  size_t index_;
  bool yes_;
  std::function<bool()> stopRequested_;
  PortProgress progress_;
  int32_t versionBefore_ = 0;
  bool stoppedAtQuestion_ = false;
  std::string lastText_;
};

}  // namespace vesk::cli
