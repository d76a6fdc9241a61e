#include "cli/line_probe.h"

#include <algorithm>
#include <chrono>

#include "bsl/device_type_table.h"
#include "device/channel/answer_parsing.h"

namespace vesk::cli {
namespace {

// A device answers a carriage return within a few character times; the boot loader of a slow
// device within 200 ms.
constexpr auto kAnswerWait = std::chrono::milliseconds(400);

bool Readable(const std::string& text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (!((u >= 0x20 && u < 0x7F) || c == '\r' || c == '\n')) {
      return false;
    }
  }
  return true;
}

LineAnswer Classify(const std::string& text) {
  if (text.empty()) {
    return LineAnswer::kNothing;
  }
  if (!Readable(text)) {
    return LineAnswer::kUnreadable;
  }
  if (text.find('>') != std::string::npos) {
    return LineAnswer::kCommandLine;
  }
  if (text.find('$') != std::string::npos) {
    return LineAnswer::kBootLoaderWaiting;
  }
  if (text.find('?') != std::string::npos) {
    return LineAnswer::kBootLoaderConnected;
  }
  return LineAnswer::kUnreadable;
}

constexpr std::string_view kVersionQuestion = "get -ver\r";

// Sends `question` and collects what comes back until an answer is complete or the wait is over.
// A command line's answer is complete only with its prompt: "?" may come before it.
std::string Ask(VeskSerial& port, std::string_view question = "\r", bool untilPrompt = false) {
  DSPurge(port, 1);
  size_t written = 0;
  if (DSWrite(port, question.data(), question.size(), written) < 0) {
    return {};
  }
  std::string heard;
  const auto until = std::chrono::steady_clock::now() + kAnswerWait;
  while (std::chrono::steady_clock::now() < until) {
    char buffer[64];
    size_t got = 0;
    if (DSRead(port, buffer, sizeof buffer, got) < 0) {
      break;
    }
    heard.append(buffer, got);
    const LineAnswer answer = Classify(heard);
    if (untilPrompt ? answer == LineAnswer::kCommandLine
                    : answer != LineAnswer::kNothing && answer != LineAnswer::kUnreadable) {
      break;
    }
  }
  return heard;
}

}  // namespace

void ReadVersionAnswer(std::string_view answer, LineProbe& probe) {
  // Some kinds end their lines with CR LF, some echo the question first.
  std::string text(answer);
  std::erase(text, '\n');
  if (const size_t echo = text.find(kVersionQuestion); echo != std::string::npos) {
    text.erase(0, echo + kVersionQuestion.size());
  }
  const std::optional<std::string_view> line = VersionLineOf(text);
  if (!line) {
    return;
  }
  const std::optional<VersionFields> fields = ParseVersionLine(*line);
  if (!fields) {
    return;
  }
  probe.versionLine = std::string(*line);
  probe.deviceType = FindDeviceTypeByCode(TextOf(fields->word));
}

const char* LineAnswerName(LineAnswer answer) {
  switch (answer) {
    case LineAnswer::kNothing:
      return "nothing";
    case LineAnswer::kCommandLine:
      return "command-line";
    case LineAnswer::kBootLoaderWaiting:
      return "boot-loader-waiting";
    case LineAnswer::kBootLoaderConnected:
      return "boot-loader-connected";
    case LineAnswer::kUnreadable:
      return "unreadable";
  }
  return "nothing";
}

LineProbe ProbeLine(VeskSerial& port, const std::string& name, const std::vector<uint32_t>& bauds,
                    int attempts) {
  LineProbe probe;
  bool opened = false;
  for (uint32_t baud : bauds) {
    if (!opened) {
      probe.opened = DSOpen(port, name, baud);
      if (probe.opened < 0) {
        return probe;
      }
      opened = true;
    } else if (DSHostBaud(port, baud) < 0) {
      continue;
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
      const LineAnswer answer = Classify(Ask(port));
      if (answer == LineAnswer::kUnreadable && probe.answer == LineAnswer::kNothing) {
        probe.answer = answer;
        probe.baud = baud;
      } else if (answer != LineAnswer::kNothing && answer != LineAnswer::kUnreadable) {
        probe.answer = answer;
        probe.baud = baud;
        break;
      }
    }
    // Asked at the firmware's speed before any other, so nothing sent at a wrong speed has
    // garbled the device's line yet. The carriage return before it ends any half line.
    if (probe.answer == LineAnswer::kNothing && baud == bauds.front()) {
      std::string question = "\r";  // appended: GCC 12 warns falsely about "literal" + temporary
      question += kVersionQuestion;
      const std::string heard = Ask(port, question, true);
      if (Classify(heard) == LineAnswer::kCommandLine) {
        probe.answer = LineAnswer::kCommandLine;
        probe.baud = baud;
        ReadVersionAnswer(heard, probe);
      }
    }
    if (probe.answer == LineAnswer::kCommandLine) {
      // Whose firmware it is, when the prompt came without a version.
      if (probe.deviceType == kDeviceTypeNotTold) {
        ReadVersionAnswer(Ask(port, kVersionQuestion, true), probe);
      }
      break;
    }
    if (probe.answer != LineAnswer::kNothing && probe.answer != LineAnswer::kUnreadable) {
      break;
    }
  }
  DSClose(port);
  return probe;
}

}  // namespace vesk::cli
