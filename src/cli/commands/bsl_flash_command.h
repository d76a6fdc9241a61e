// veskbsl-cli bsl-flash: the rescue path for a device whose update was interrupted, and the
// plainest whole job: start (or take over) the device's boot loader, erase its INFO memory and
// flash, upload the image, write the vectors and let the device restart.
//
// Before anything is sent the image is checked against the device type's memory map, and the
// line is asked what answers (a carriage return, and "get -ver" when that goes unanswered: neither
// changes anything): a device whose own firmware answers is running, and is only rewritten with
// --force (its settings would be lost; `update` keeps them). A firmware that names its kind is
// checked against the image's device type; another kind is not rewritten, even with --force,
// unless --any-device-type is given too. After the vectors the device must come back with its own
// command line.
// --dry-run stops after the check and the question and says what would be erased and written.
//
// Exit status:
//    0  every step succeeded (with --dry-run: the image fits and a device answered)
//    1  the embedded image is damaged
//    2  the firmware file could not be loaded
//    4  the port could not be opened
//    5  the device has no working boot loader ("VeskBSL MISSING", or it never answered)
//    6  the boot loader could not be reached (refused, or answering at another speed)
//    7  the device refused a command while erasing or writing
//    8  the device stopped answering while erasing or writing
//    9  stopped on request (Ctrl-C)
//   10  the image does not fit the device's memory map (nothing was sent)
//   11  nothing answered on the port
//   12  transmission errors: the line garbled commands while erasing or writing
//   13  the device's own firmware answers: not rewritten without --force
//   14  the firmware was written, but the device restarted into its boot loader
//   15  the device's firmware names another kind of device than the image is for (nothing sent)
//  100 and above: the command line could not be read (from the option parser)
#pragma once

#include <string>

#include "cli/subcommand.h"

namespace vesk::cli {

inline constexpr int kFlashExitImageDamaged = 1;
inline constexpr int kFlashExitFileError = 2;
inline constexpr int kFlashExitPort = 4;
inline constexpr int kFlashExitNoBootLoader = 5;
inline constexpr int kFlashExitUnreachable = 6;
inline constexpr int kFlashExitRefused = 7;
inline constexpr int kFlashExitNoAnswer = 8;
inline constexpr int kFlashExitStopped = 9;
inline constexpr int kFlashExitDoesNotFit = 10;
inline constexpr int kFlashExitNothingAnswered = 11;
inline constexpr int kFlashExitLineErrors = 12;
inline constexpr int kFlashExitFirmwareRuns = 13;
inline constexpr int kFlashExitNoRestart = 14;
inline constexpr int kFlashExitOtherDeviceType = 15;

class BslFlashCommand : public Subcommand {
 public:
  CLI::App* Register(CLI::App& app) override;
  int Run() override;

 private:
  std::string port_;
  std::string firmwarePath_;
  int deviceType_ = -1;  // -1: the image's device type
  int baud_ = 0;         // 0: the descriptor's boot speed
  bool json_ = false;
  bool dryRun_ = false;
  bool force_ = false;
  bool anyDeviceType_ = false;
  std::string logPath_;
};

}  // namespace vesk::cli
