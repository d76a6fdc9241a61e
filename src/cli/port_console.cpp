/*
 * Funnels the output of several per-port runs, each on its own thread, into one pair of streams.
 * Each Slot owns two LineBuffers behind ostreams; they cut what a run writes into whole lines and
 * pass each to Line, which under one mutex prefixes it, passes it through or holds it, depending
 * on the mode. In bar mode Update stores each port's progress and DrawLocked rewrites one terminal
 * line per slot in place.
 */
#include "cli/port_console.h"

#include <algorithm>
#include <streambuf>

namespace vesk::cli {

// Collects what a run writes and hands each complete line to the console.
class PortConsole::LineBuffer final : public std::streambuf {
 public:
  LineBuffer(PortConsole& console, size_t index, bool error)
      : console_(console), index_(index), error_(error) {}
  ~LineBuffer() override {
    if (!line_.empty()) {
      console_.Line(index_, error_, line_);
    }
  }

 protected:
  // The buffer never sets a put area, so every single character lands here or in xsputn; EOF is
  // only a flush request and is reported as success.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
      return traits_type::not_eof(c);
    }
    Put(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) {
      Put(text[i]);
    }
    return count;
  }

 private:
  // Only a newline ends a line, which goes to the console without it, so an empty line is still
  // passed on.
  void Put(char c) {
    if (c == '\n') {
      console_.Line(index_, error_, line_);
      line_.clear();
    } else {
      line_.push_back(c);
    }
  }

  PortConsole& console_;
  size_t index_;
  bool error_;
  std::string line_;
};

struct PortConsole::Slot {
  Slot(PortConsole& console, size_t index, std::string name)
      : port(std::move(name)),
        outBuffer(console, index, false),
        errBuffer(console, index, true),
        out(&outBuffer),
        err(&errBuffer) {}
  std::string port;
  PortProgress progress;
  Clock::time_point end{};
  std::vector<std::string> heldErrors;
  LineBuffer outBuffer;
  LineBuffer errBuffer;
  std::ostream out;
  std::ostream err;
};

PortConsole::PortConsole(OutputMode mode, std::vector<std::string> ports, std::ostream& out,
                         std::ostream& err, size_t width)
    : mode_(mode), out_(out), err_(err), width_(std::max<size_t>(width, 20)) {
  for (size_t i = 0; i < ports.size(); ++i) {
    // Slots are held on the heap so the buffers' references and the streams' pointers to them stay
    // valid when the vector grows.
    slots_.push_back(std::make_unique<Slot>(*this, i, ports[i]));
  }
}

PortConsole::~PortConsole() {
  // The slots' buffers hand on their last unfinished lines while the console is still whole.
  for (auto& slot : slots_) {
    slot->out.flush();
    slot->err.flush();
  }
}

std::ostream& PortConsole::Out(size_t index) {
  return slots_.at(index)->out;
}

std::ostream& PortConsole::Err(size_t index) {
  return slots_.at(index)->err;
}

// In bar mode ordinary output is dropped and only non-empty error lines are kept; the lock keeps
// lines from two threads whole.
void PortConsole::Line(size_t index, bool error, const std::string& text) {
  std::lock_guard lock(mutex_);
  Slot& slot = *slots_.at(index);
  switch (mode_) {
    case OutputMode::kJson:
      (error ? err_ : out_) << (error ? slot.port + ": " : std::string()) << text << std::endl;
      return;
    case OutputMode::kLines:
      (error ? err_ : out_) << slot.port << ": " << text << std::endl;
      return;
    case OutputMode::kBar:
      if (error && !text.empty()) {
        slot.heldErrors.push_back(text);
      }
      return;
  }
}

void PortConsole::Say(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (mode_ == OutputMode::kBar) {
    // In place of the first per-port line; the per-port lines are drawn again under it.
    if (drawnLines_ > 0) {
      out_ << "\x1b[" << drawnLines_ << "A\r\x1b[2K";
    }
    out_ << text << "\n";
    drawnLines_ = 0;
    DrawLocked();
    return;
  }
  // With --json standard output holds nothing but the runs' events and the summary.
  (mode_ == OutputMode::kJson ? err_ : out_) << text << std::endl;
}

void PortConsole::Update(size_t index, const PortProgress& progress) {
  std::lock_guard lock(mutex_);
  Slot& slot = *slots_.at(index);
  // Only the first finished report stamps the end, so later updates of a finished port keep its
  // time fixed.
  if (progress.finished && !slot.progress.finished) {
    slot.end = Clock::now();
  }
  slot.progress = progress;
}

void PortConsole::Redraw() {
  std::lock_guard lock(mutex_);
  DrawLocked();
}

void PortConsole::DrawLocked() {
  if (mode_ != OutputMode::kBar) {
    return;
  }
  if (drawnLines_ > 0) {
    // Moves back to the first line drawn last time; each line is then cleared before it is written
    // again.
    out_ << "\x1b[" << drawnLines_ << "A";
  }
  const Clock::time_point now = Clock::now();
  for (const auto& slot : slots_) {
    // Created at 0 s and finished at 42 s, a port shows 42 s from then on; unfinished ports count
    // up to now.
    const Clock::time_point until = slot->progress.finished ? slot->end : now;
    const long seconds =
        static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(until - start_).count());
    out_ << "\r\x1b[2K" << ProgressLine(slot->port, slot->progress, seconds, width_) << "\n";
  }
  out_ << std::flush;
  drawnLines_ = slots_.size();
}

std::vector<std::string> PortConsole::HeldErrors(size_t index) const {
  std::lock_guard lock(mutex_);
  return slots_.at(index)->heldErrors;
}

std::string PortConsole::ProgressLine(const std::string& port, const PortProgress& progress,
                                      long seconds, size_t width) {
  std::string line = port;
  if (!progress.device.empty()) {
    line += "  " + progress.device;
  }
  if (!progress.serial.empty()) {
    line += " " + progress.serial;
  }
  std::string phase = progress.phase;
  // A trailing "..." is dropped, so "Erasing..." shows as "Erasing".
  if (phase.size() >= 3 && phase.compare(phase.size() - 3, 3, "...") == 0) {
    phase.resize(phase.size() - 3);
  }
  line += "  " + (phase.empty() ? std::string("waiting") : phase);
  line += "  " + std::to_string(progress.percent) + "%  " + std::to_string(seconds) + " s";
  // A line longer than the terminal wraps, and the next redraw would land in the wrong place.
  if (line.size() >= width) {
    line.resize(width - 1);
  }
  return line;
}

}  // namespace vesk::cli
