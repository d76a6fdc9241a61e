// The one terminal or pipe that the updates of several ports share.
//
// Each port's run writes to streams of its own (Out, Err); the console takes their complete lines
// one at a time, so lines of two ports never mix:
//   a pipe or file (kLines)  every line, prefixed with the port: "/dev/ttyUSB0: Erasing ..."
//   --json (kJson)           every line as it is (the events already carry "port")
//   a terminal (kBar)        one line per port, redrawn in place by Redraw: port, device and
//                            serial number once known, phase, percent and seconds. What the runs
//                            print is kept, and their error lines are shown after the table.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "cli/progress_output.h"

namespace vesk::cli {

// What a terminal shows of one port.
struct PortProgress {
  std::string device;  // the kind of device, once known
  std::string serial;  // its serial number, once known
  std::string phase;   // the status line of the run
  int percent = 0;
  bool finished = false;
};

class PortConsole {
 public:
  using Clock = std::chrono::steady_clock;
  // `width` is the terminal's width (kBar lines are cut to fit).
  PortConsole(OutputMode mode, std::vector<std::string> ports, std::ostream& out, std::ostream& err,
              size_t width = 80);
  ~PortConsole();
  PortConsole(const PortConsole&) = delete;
  PortConsole& operator=(const PortConsole&) = delete;

  OutputMode mode() const { return mode_; }

  // The streams of port `index`'s run.
  std::ostream& Out(size_t index);
  std::ostream& Err(size_t index);

  // A complete line of port `index`'s run (what Out and Err hand on).
  void Line(size_t index, bool error, const std::string& text);
  // A line about all ports: above the per-port lines on a terminal, on the error stream with
  // --json.
  void Say(const std::string& text);

  void Update(size_t index, const PortProgress& progress);
  // Draws the per-port lines of a terminal again (nothing in the other modes).
  void Redraw();
  // The lines port `index`'s run wrote to Err while the terminal showed the per-port lines.
  std::vector<std::string> HeldErrors(size_t index) const;

  // The text of the line that shows `progress` of `port` after `seconds`.
  static std::string ProgressLine(const std::string& port, const PortProgress& progress,
                                  long seconds, size_t width);

 private:
  class LineBuffer;
  struct Slot;
  void DrawLocked();

  OutputMode mode_;
  std::ostream& out_;
  std::ostream& err_;
  size_t width_;
  Clock::time_point start_ = Clock::now();
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Slot>> slots_;
  size_t drawnLines_ = 0;
};

}  // namespace vesk::cli
