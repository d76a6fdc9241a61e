/*
 * Shows a subcommand's progress in one of three modes fixed at construction: JSON events written
 * through Emit, a bar redrawn in place on a terminal, or plain lines. Step records the text that
 * later Progress lines and the bar repeat, and it resets the tenths counter, so each step's Step
 * call must come before its Progress calls. Note, Step, StepDone and Failure call EndBar first, so
 * a bar left mid-line is ended with a newline before other text appears. The fields set by
 * AddToEveryEvent are merged into each JSON event as it is written.
 */
#include "cli/progress_output.h"

#include <algorithm>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vesk::cli {

bool StdoutIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  // isatty returns 1 for a terminal and 0 otherwise, so any other value counts as not a terminal.
  return ::isatty(STDOUT_FILENO) == 1;
#endif
}

OutputMode ChooseOutputMode(bool json, bool terminal) {
  if (json) {
    return OutputMode::kJson;
  }
  return terminal ? OutputMode::kBar : OutputMode::kLines;
}

ProgressOutput::ProgressOutput(OutputMode mode, std::ostream& out, std::ostream& err, Clock clock)
    : mode_(mode), out_(out), err_(err), clock_(std::move(clock)) {
  // An empty clock falls back to the steady clock; a caller can pass its own clock to control
  // redraw timing.
  if (!clock_) {
    clock_ = [] { return std::chrono::steady_clock::now(); };
  }
}

void ProgressOutput::AddToEveryEvent(const std::string& key, nlohmann::json value) {
  // A later call with the same key replaces the earlier value.
  everyEvent_[key] = std::move(value);
}

void ProgressOutput::Emit(const nlohmann::json& event) {
  nlohmann::json marked;
  // The merged copy is made only when there are shared fields; update lets a shared field
  // overwrite an event field of the same name.
  if (!everyEvent_.empty()) {
    marked = event;
    marked.update(everyEvent_);
  }
  // Port and file names are 8-bit text of any code page; never let one break the stream.
  out_ << (everyEvent_.empty() ? event : marked)
              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
       << std::endl;
}

void ProgressOutput::Event(std::string_view event, nlohmann::json fields) {
  if (mode_ != OutputMode::kJson) {
    return;
  }
  // "event" goes in first, so a field named "event" in `fields` would overwrite it.
  nlohmann::json line = {{"event", event}};
  line.update(fields);
  Emit(line);
}

void ProgressOutput::Note(std::string_view text) {
  if (mode_ == OutputMode::kJson) {
    Emit({{"event", "info"}, {"text", text}});
    return;
  }
  EndBar();
  out_ << text << std::endl;
}

void ProgressOutput::Step(std::string_view step, std::string_view text) {
  stepText_ = text;
  // Resetting the tenths counter to -1 makes the first Progress of the new step print its line,
  // even at 0%.
  lastTenth_ = -1;
  if (mode_ == OutputMode::kJson) {
    Emit({{"event", "step"}, {"step", step}, {"text", text}});
    return;
  }
  EndBar();
  if (mode_ == OutputMode::kLines) {
    out_ << text << "..." << std::endl;
    return;
  }
  // On a terminal the bar, when one follows, is drawn over this line.
  out_ << text << "..." << std::flush;
  // The step text counts as a shown bar, so the next EndBar ends its line; lastDraw_ is cleared so
  // the first Progress is not held back by the duplicate or interval checks.
  barShown_ = true;
  lastDraw_ = {};
}

void ProgressOutput::Progress(std::string_view step, uint64_t done, uint64_t total) {
  switch (mode_) {
    case OutputMode::kJson:
      Emit({{"event", "progress"}, {"step", step}, {"done", done}, {"total", total}});
      return;
    case OutputMode::kLines: {
      // Example: 37 of 61 gives 370 / 61 = 6, printed as "60%"; a total of 0 counts as 10 tenths
      // (100%). A line is printed only when the tenth rises.
      const int tenth =
          total == 0 ? 10 : static_cast<int>(std::min<uint64_t>(done, total) * 10 / total);
      if (tenth > lastTenth_) {
        lastTenth_ = tenth;
        out_ << "  " << stepText_ << ": " << tenth * 10 << "%" << std::endl;
      }
      return;
    }
    case OutputMode::kBar: {
      const auto now = clock_();
      const bool finished = done >= total;
      // A draw is skipped when `done` is unchanged since the last draw, or when less than
      // kRedrawInterval has passed and the step is not finished; a finished step therefore draws
      // at once unless nothing changed.
      const bool same = barShown_ && done == lastDone_ && lastDraw_ != Clock::result_type{};
      if (same || (barShown_ && !finished && now - lastDraw_ < kRedrawInterval)) {
        return;
      }
      lastDraw_ = now;
      lastDone_ = done;
      DrawBar(done, total);
      return;
    }
  }
}

void ProgressOutput::DrawBar(uint64_t done, uint64_t total) {
  const uint64_t shown = std::min(done, total);
  // Example: 45 of 61 gives 73% and 45 * 30 / 61 = 22 '#' followed by 8 '.'; `done` beyond `total`
  // is clamped to a full bar.
  const int percent = total == 0 ? 100 : static_cast<int>(shown * 100 / total);
  const int filled = total == 0 ? kBarWidth : static_cast<int>(shown * kBarWidth / total);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '.');
  // The carriage return moves back to the start of the line, so the bar overwrites the Step text;
  // the trailing spaces cover leftovers of a longer earlier line.
  out_ << "\r" << stepText_ << " [" << bar << "] " << percent << "%   " << std::flush;
  barShown_ = true;
}

void ProgressOutput::EndBar() {
  if (barShown_) {
    out_ << std::endl;
    barShown_ = false;
  }
}

void ProgressOutput::StepDone(std::string_view step, std::string_view text) {
  if (mode_ == OutputMode::kJson) {
    Emit({{"event", "step-done"}, {"step", step}, {"text", text}});
    return;
  }
  EndBar();
  out_ << text << std::endl;
}

void ProgressOutput::Failure(std::string_view step, int32_t code, int exitCode,
                             std::string_view message) {
  if (mode_ == OutputMode::kJson) {
    Emit({{"event", "error"},
          {"step", step},
          {"code", code},
          {"exit", exitCode},
          {"message", message}});
    return;
  }
  EndBar();
  // Failures for people go to the error stream, prefixed with the program name, while progress
  // stays on `out_`.
  err_ << "veskbsl-cli: " << message << std::endl;
}

}  // namespace vesk::cli
