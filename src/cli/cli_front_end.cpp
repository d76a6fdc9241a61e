/*
 * Serves the update's front-end calls on a command line, choosing for each call between a JSON
 * event, a plain note, a step with a progress bar, or text on the prompt stream, according to
 * ProgressOutput's mode. Questions are answered by --yes, counted as Cancel when there is no
 * terminal, or read as a line from the input stream. Choices from a list are never answered. While
 * it runs, it records sticky flags the caller can read afterwards: the last caption, whether a
 * settings error was shown, whether the erase status appeared, and whether a question was
 * cancelled for lack of a terminal.
 */
#include "cli/cli_front_end.h"

#include <cctype>
#include <istream>
#include <ostream>

#include "update/update_messages.h"

namespace vesk::cli {
namespace {

// kCustom, and any value outside the listed cases, gives "plain".
const char* StyleName(MessageStyle style) {
  switch (style) {
    case MessageStyle::kWarning:
      return "warning";
    case MessageStyle::kError:
      return "error";
    case MessageStyle::kInformation:
      return "information";
    case MessageStyle::kConfirmation:
      return "confirmation";
    case MessageStyle::kCustom:
      break;
  }
  return "plain";
}

bool EndsWithEllipsis(const std::string& text) {
  return text.size() >= 3 && text.compare(text.size() - 3, 3, "...") == 0;
}

// Trailing spaces and carriage returns (from CRLF input) are trimmed, but leading ones are not, so
// " y" counts as No, as does an empty line.
bool IsYes(std::string answer) {
  for (char& c : answer) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r')) {
    answer.pop_back();
  }
  return answer == "o" || answer == "ok" || answer == "y" || answer == "yes";
}

}  // namespace

// Example: caption "Err" with text "a\nb" gives "Err:\n  a\n  b". Empty text gives just "Err:",
// because the trailing indent and newline are stripped.
std::string BoxText(const std::string& caption, const std::string& text) {
  std::string out = caption + ":\n  ";
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') {
      out += "  ";
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) {
    out.pop_back();
  }
  return out;
}

CliFrontEnd::CliFrontEnd(ProgressOutput& output, std::istream& in, std::ostream& prompt,
                         Options options, std::function<bool()> stopRequested, VeskLog* log)
    : UpdateFrontEnd(log),
      output_(output),
      in_(in),
      prompt_(prompt),
      options_(options),
      stopRequested_(std::move(stopRequested)) {}

void CliFrontEnd::ShowStatus(const std::string& text) {
  // Stays true once the erasing status has been shown.
  eraseStarted_ = eraseStarted_ || text == kStatusErasing;
  if (output_.mode() == OutputMode::kJson) {
    output_.Event("status", {{"text", text}});
  } else if (EndsWithEllipsis(text)) {
    // The status line of a step that goes on: the progress bar follows it.
    output_.Step("status", text.substr(0, text.size() - 3));
  } else {
    output_.Note(text);
  }
}

void CliFrontEnd::HideStatus() {}

void CliFrontEnd::SetConnectLabel(const std::string& text) {
  if (output_.mode() == OutputMode::kJson) {
    output_.Event("status", {{"instruction", text}});
  } else {
    output_.Note(text);
  }
}

void CliFrontEnd::Beep(MessageStyle /*style*/) {
  if (options_.beep && output_.mode() == OutputMode::kBar) {
    prompt_ << '\a' << std::flush;
  }
}

bool CliFrontEnd::KeepGoing() const {
  // Without a callback the update always keeps going.
  return !stopRequested_ || !stopRequested_();
}

void CliFrontEnd::ShowMessage(const std::string& text, const std::string& caption,
                              MessageStyle style) {
  lastCaption_ = caption;
  settingsProblem_ = settingsProblem_ || caption == kCaptionSettings;
  if (output_.mode() == OutputMode::kJson) {
    output_.Event("message", {{"caption", caption}, {"text", text}, {"style", StyleName(style)}});
    return;
  }
  // The blank note separates the box from the status and progress output before it.
  output_.Note("");
  if (style == MessageStyle::kError) {
    // Errors go to the prompt stream, and std::endl flushes them at once.
    prompt_ << BoxText(caption, text) << std::endl;
  } else {
    output_.Note(BoxText(caption, text));
  }
}

int CliFrontEnd::ChooseFromList(const std::string& text, const std::string& caption,
                                const std::vector<std::string>& choices) {
  // A pick from a list is never answered for the user (not even by --yes): a wrong pick would
  // give a device another one's settings. The file is named on the command line instead.
  if (output_.mode() == OutputMode::kJson) {
    output_.Event("choice", {{"caption", caption},
                             {"text", text},
                             {"choices", choices},
                             {"answer", "none"},
                             {"by", "--settings-file needed"}});
  } else {
    std::string box = text;
    for (const std::string& choice : choices) {
      box += "\n  " + choice;
    }
    output_.Note("");
    output_.Note(BoxText(caption, box));
    output_.Note("Run again with --settings-file FILE naming the settings of this device.");
  }
  return -1;
}

bool CliFrontEnd::AskOkCancel(const std::string& text, const std::string& caption) {
  const bool json = output_.mode() == OutputMode::kJson;
  auto report = [&](bool ok, const char* by) {
    if (json) {
      output_.Event(
          "question",
          {{"caption", caption}, {"text", text}, {"answer", ok ? "ok" : "cancel"}, {"by", by}});
    }
    return ok;
  };
  if (!json) {
    output_.Note("");
    output_.Note(BoxText(caption, text));
  }
  // --yes is checked before the terminal, so scripts without a terminal still get OK.
  if (options_.yes) {
    if (!json) {
      output_.Note("Answered OK (--yes).");
    }
    return report(true, "--yes");
  }
  if (!options_.terminal) {
    cancelledForNoTerminal_ = true;
    const char* line =
        "No terminal to ask on and no --yes: the question counts as Cancel. Run again with --yes "
        "to answer OK.";
    if (!json) {
      output_.Note(line);
    } else {
      output_.Event("info", {{"text", line}});
    }
    return report(false, "no terminal");
  }
  // In JSON mode no note printed the box, so it is written to the prompt stream before asking.
  if (json) {
    prompt_ << BoxText(caption, text) << "\n";
  }
  prompt_ << "OK or Cancel? [o/c] " << std::flush;
  std::string answer;
  // End of input or a failed read counts as Cancel.
  const bool ok = static_cast<bool>(std::getline(in_, answer)) && IsYes(answer);
  return report(ok, "terminal");
}

void CliFrontEnd::DrawProgress(int position) {
  switch (output_.mode()) {
    case OutputMode::kJson:
      output_.Event("progress", {{"position", position}});
      return;
    case OutputMode::kLines:
      // One line each time the whole update passes another tenth, under the current status.
      if (position / 10 > shownTenth_) {
        shownTenth_ = position / 10;
        output_.Progress("status", static_cast<uint64_t>(position), 100);
      }
      return;
    case OutputMode::kBar:
      // Position 0 draws no bar.
      if (position > 0) {
        output_.Progress("status", static_cast<uint64_t>(position), 100);
      }
      return;
  }
}

}  // namespace vesk::cli
