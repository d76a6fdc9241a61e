// veskbsl-cli sensor: reads an SDI-12 digital sensor through the Pelmirat reader or QUORL
// communication device it is plugged into. Connects to the reader (9600 baud, 3 attempts per
// command), identifies it, switches it to SDI-12 pass-through, reads the sensor's identity,
// address, version, type, serial number and calibrations, and returns the reader to its command
// line. Nothing on the sensor is changed.
//
// Exit status:
//    0  the sensor was read
//    1  anything else went wrong (see the message)
//    4  the port could not be opened
//    5  nothing answered on the port
//    6  a boot loader answered instead of the reader's command line
//    7  something answered, but not as a reader's command line does
//    9  the device on the port is neither a Pelmirat reader nor a QUORL communication device
//   10  the sensor did not answer through the reader
//  100 and above: the command line could not be read (from the option parser)
#pragma once

#include <string>

#include "cli/subcommand.h"

namespace vesk::cli {

inline constexpr int kSensorExitOther = 1;
inline constexpr int kSensorExitPort = 4;
inline constexpr int kSensorExitNoAnswer = 5;
inline constexpr int kSensorExitBootLoader = 6;
inline constexpr int kSensorExitNotUnderstood = 7;
inline constexpr int kSensorExitNotAReader = 9;
inline constexpr int kSensorExitSensorSilent = 10;

class SensorCommand : public Subcommand {
 public:
  CLI::App* Register(CLI::App& app) override;
  int Run() override;

 private:
  std::string port_;
  bool json_ = false;
  std::string logPath_;
};

}  // namespace vesk::cli
