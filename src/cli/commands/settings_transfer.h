// What `veskbsl-cli backup` and `restore` share: connecting through the device link, their exit
// statuses, the words for a failure, and the names of the settings they moved.
//
// Exit status of both:
//    0  done: every setting was saved (backup) or sent back (restore)
//    1  anything else went wrong (see the message)
//    4  the port could not be opened
//    5  nothing answered on the port
//    6  a boot loader answered instead of the device's command line
//    7  something answered that this program cannot save or restore: not a Norquil device's
//       command line, or a kind or firmware version it does not support
//    8  partly done: some settings could not be read (backup) or sent (restore); restore: the
//       settings file misses keys, is cut short or holds values the device cannot take (nothing
//       was sent)
//    9  the device keeps no settings this program saves, or is not set up (a logger without a
//       name)
//   10  the settings file could not be written (backup) or read (restore)
//   11  restore: the settings file belongs to another kind of device, or names another device
//       than the one connected (without --force); nothing was sent
//  100 and above: the command line could not be read (from the option parser)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_failure.h"
#include "device/link/vesk_protocol.h"

namespace vesk::cli {

inline constexpr int kSettingsExitOther = 1;
inline constexpr int kSettingsExitPort = 4;
inline constexpr int kSettingsExitNoAnswer = 5;
inline constexpr int kSettingsExitBootLoader = 6;
inline constexpr int kSettingsExitNotSupported = 7;
inline constexpr int kSettingsExitPartial = 8;
inline constexpr int kSettingsExitNoSettings = 9;
inline constexpr int kSettingsExitFile = 10;
inline constexpr int kSettingsExitWrongFile = 11;

inline constexpr const char* kSettingsExitFooter =
    "Exit status: 0 done; 1 another failure; 4 the port could not be opened; 5 nothing "
    "answered; 6 a boot loader answered instead of the device; 7 the device or its firmware is "
    "not one this program can save or restore; 8 partly done (some settings failed), or the "
    "settings file misses "
    "keys, is cut short or holds values the device cannot take (nothing was sent); 9 the "
    "device keeps no settings this program saves, or is not set up; 10 the settings file could "
    "not be written or read; 11 the settings file belongs to another kind of device, or to another "
    "device (nothing was sent); 100 and above: the command line could not be read.";

using SettingsFailure = CommandFailure;

// The words and exit status for a DPConnect that failed with `code` on `port`; `openError` is
// the port's VeskSerial::lastOpenError.
SettingsFailure ExplainConnectFailure(int code, const std::string& port,
                                      const PortError& openError);

// The device kind as people know it ("RJ8 Pro"), from the device-type table.
std::string KindName(const Vesk_protocol& link);

// What the settings belong to, as the JSON "type" says it: the type code of a logger or an
// instrument ("BR4"); for a digital sensor the sensor's kind ("WH8 Sensor") when it told its
// type, else "Digital Sensor" (never the reader it is plugged into).
std::string SettingsTypeName(const Vesk_protocol& link);

// The names of the settings in `bits`: setting:: bits for a logger, inst:: bits for an
// instrument, in bit order.
std::vector<std::string> SettingNames(const Vesk_protocol& link, uint32_t bits);

// "a, b and c"; "nothing" for none.
std::string JoinNames(const std::vector<std::string>& names);

// The reader's SDI-12 pass-through to the sensor plugged into it, and back to its own command
// line.
void EnterPassThrough(Vesk_protocol& link);
void LeavePassThrough(Vesk_protocol& link);

// The default settings file of a device: <data folder>/<type code>-<serial number>.settings.txt
// (characters a file name cannot hold become '_'; "unknown" for an empty serial number).
std::string DefaultSettingsFile(const std::string& typeCode, const std::string& serialNumber);

}  // namespace vesk::cli
