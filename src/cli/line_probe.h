// What answers on a port, found without changing anything on the device: a carriage return is
// sent at each speed in turn and the answer read. The device's own firmware answers with its
// command-line prompt ">", a boot loader waiting for a connection with "$", a connected boot
// loader with "?". Most instruments ignore an empty line, so when nothing answers the carriage
// return at the firmware's speed the line is also asked "get -ver", which every command line
// answers (an old firmware with "?" and its prompt) and which changes nothing; the answer names
// the device's kind. A waiting boot loader stays unconnected and a running firmware keeps
// running.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "serial/vesk_serial.h"

namespace vesk::cli {

enum class LineAnswer {
  kNothing,              // silence at every speed
  kCommandLine,          // the device's own firmware: its prompt
  kBootLoaderWaiting,    // "$"
  kBootLoaderConnected,  // "?"
  kUnreadable,           // something, but nothing this program can read at any speed tried
};

// Short name for JSON ("command-line", "boot-loader-waiting", ...).
const char* LineAnswerName(LineAnswer answer);

// The device type a running firmware told: kDeviceTypeNotTold when it said none (an old
// firmware, or only its prompt answered); kUnknownDeviceType (0) when its word is in no row.
inline constexpr int kDeviceTypeNotTold = -1;

struct LineProbe {
  int32_t opened = 1;  // the DSOpen result; negative when the port could not be opened
  LineAnswer answer = LineAnswer::kNothing;
  uint32_t baud = 0;                    // the speed the answer came at
  int deviceType = kDeviceTypeNotTold;  // with kCommandLine: the kind its "get -ver" answer names
  std::string versionLine;              // that answer's version line, e.g. "SX 1.20"
};

// The device type and version line a "get -ver" answer tells; deviceType stays
// kDeviceTypeNotTold when the answer holds no "WORD major.minor".
void ReadVersionAnswer(std::string_view answer, LineProbe& probe);

// Opens `name`, asks at each of `bauds` (`attempts` times each) and closes the port again.
LineProbe ProbeLine(VeskSerial& port, const std::string& name, const std::vector<uint32_t>& bauds,
                    int attempts);

}  // namespace vesk::cli
