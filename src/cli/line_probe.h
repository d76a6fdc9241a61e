// What answers on a port, found without changing anything on the device: a carriage return is
// sent at each speed in turn and the answer read. The device's own firmware answers with its
// command-line prompt ">", a boot loader waiting for a connection with "$", a connected boot
// loader with "?". Nothing else is sent, so a waiting boot loader stays unconnected and a
// running firmware keeps running.
#pragma once

#include <cstdint>
#include <string>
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

struct LineProbe {
  int32_t opened = 1;  // the DSOpen result; negative when the port could not be opened
  LineAnswer answer = LineAnswer::kNothing;
  uint32_t baud = 0;  // the speed the answer came at
};

// Opens `name`, asks at each of `bauds` (`attempts` times each) and closes the port again.
LineProbe ProbeLine(VeskSerial& port, const std::string& name, const std::vector<uint32_t>& bauds,
                    int attempts);

}  // namespace vesk::cli
