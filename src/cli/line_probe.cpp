#include "cli/line_probe.h"

#include <chrono>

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

// Sends a carriage return and collects what comes back until an answer is complete or the wait
// is over.
std::string Ask(VeskSerial& port) {
  DSPurge(port, 1);
  size_t written = 0;
  if (DSWrite(port, "\r", 1, written) < 0) {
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
    if (answer != LineAnswer::kNothing && answer != LineAnswer::kUnreadable) {
      break;
    }
  }
  return heard;
}

}  // namespace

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
        DSClose(port);
        return probe;
      }
    }
  }
  DSClose(port);
  return probe;
}

}  // namespace vesk::cli
