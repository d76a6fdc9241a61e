// A device of the maker with the resident VeskBSL boot loader: its application firmware, the boot
// loader's line protocol and a flash memory model.
//
// Application firmware (9600 baud): "boot OIEM\r" starts the boot loader and is answered "OK";
// without a boot loader the answer is "VeskBSL MISSING", when the firmware refuses it "ERROR".
// Other lines get "ERROR" and the prompt, an empty line just the prompt.
//
// Boot loader (at the boot speed): while it waits for a connection a carriage return is answered
// "$" and "P" connects ("#"); connected, it reads command lines (see bootloader_frames.h) and
// answers "+" (the version request "+<version>+"), "-" for a bad or refused frame and "?" for
// stray input. Connecting erases the top segment, which holds the application's vectors. After
// "V" the device restarts: silent for the restart time, then the application runs, or the boot
// loader again when the new firmware has no reset vector.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "framework/device_model.h"
#include "models/bootloader_flash.h"

namespace vesk::sim {

enum class BootloaderMode {
  kApplication,
  kStartingBootLoader,  // answered "OK"; switches its line to the boot speed in a moment
  kWaiting,             // boot loader waiting for "P"
  kConnected,
  kRestarting,  // took the vectors; silent until the restart time has passed
};

const char* ModeName(BootloaderMode mode);

// A firmware image to compare the flash with, in compact image text.
struct ExpectedImage {
  std::string name;
  int32_t version = 0;  // the digits without the point: 340 for 3.40
  std::string text;
  std::array<uint32_t, 16> vectors{};
};

struct BootloaderOptions {
  FlashLayout layout;
  uint32_t bootBaud = 9600;
  std::chrono::milliseconds restartTime{1000};
  BootloaderMode start = BootloaderMode::kApplication;  // or kWaiting, kConnected
  bool hasBootLoader = true;                            // false: "VeskBSL MISSING"
  bool refuseBoot = false;                              // "ERROR" to the boot command
  // What the firmware answers when it starts the boot loader: "OK", or "$$" as some firmware does.
  std::string startedAnswer = "OK";
  bool acknowledgeVectors = true;
  int32_t bootLoaderVersion = 21;
  // Refuse the refuseOccurrence-th good frame of refuseLetter once (answer refusalAnswer, do
  // nothing). Boot loaders refuse with "-" or "?".
  char refuseLetter = 0;
  uint32_t refuseOccurrence = 0;
  char refusalAnswer = '-';
  // Answer the lateOccurrence-th good frame of lateLetter only after lateDelay, once: longer
  // than the host waits, so the answer comes after the host gave up on it (a busy device, a
  // delaying adapter). The frame itself is carried out as usual.
  char lateLetter = 0;
  uint32_t lateOccurrence = 0;
  std::chrono::milliseconds lateDelay{1300};
  // Follow the answer to the strayOccurrence-th good frame of strayLetter with a stray "+\r"
  // nobody asked for (a repeating adapter, a noisy line), once: it waits in the host's buffer
  // until the next exchange.
  char strayLetter = 0;
  uint32_t strayOccurrence = 0;
  // Start with an old firmware in flash (false: everything erased).
  bool oldFirmware = true;
  std::optional<ExpectedImage> expected;  // compared in Describe()
};

// Options for a device of device-type table row `row`: the memory map, boot speed and restart
// time of the descriptor the updater builds for that row.
BootloaderOptions BootloaderOptionsForRow(int row);

class BootloaderDevice final : public DeviceModel {
 public:
  static constexpr uint32_t kApplicationBaud = 9600;
  // How long after "OK" the device switches its line to the boot speed.
  static constexpr std::chrono::milliseconds kBootLoaderStartTime{50};
  static constexpr size_t kMaxLine = 600;

  explicit BootloaderDevice(BootloaderOptions options);

  void OnReceive(std::string_view bytes, DeviceLine& line) override;
  void OnTimer(DeviceLine& line) override;
  uint32_t DeviceBaud() const override;
  std::string Describe() const override;
  // The flash; a restored device powers up like any other: in its application when the flash
  // holds a reset vector, else in its boot loader, waiting.
  std::string SavedState() const override;
  bool RestoreState(std::string_view state) override;

  BootloaderMode mode() const { return mode_; }
  const FlashMemory& flash() const { return flash_; }
  const BootloaderOptions& options() const { return options_; }
  // Good frames received per command letter (refused ones included).
  uint32_t Frames(char letter) const;
  uint32_t refusedFrames() const { return refusedFrames_; }
  uint32_t lateAnswers() const { return lateAnswers_; }
  uint32_t strayAnswers() const { return strayAnswers_; }
  uint32_t badFrames() const { return badFrames_; }
  uint32_t strayLines() const { return strayLines_; }
  uint32_t bootRequests() const { return bootRequests_; }
  uint32_t restarts() const { return restarts_; }

  // The running firmware hands over to the boot loader by a way of its own (a digital sensor
  // does so on "?B!"): the boot loader then waits for "P". False, with nothing changed, when the
  // device has no boot loader or its firmware is not running.
  bool StartBootLoader();
  uint32_t writeAddress() const { return writeAddress_; }

 private:
  // Adds `c` to the line being received (bounded); true when a carriage return ended it.
  bool CollectLine(char c);
  void ApplicationByte(char c, DeviceLine& line);
  void ApplicationLine(DeviceLine& line);
  void WaitingByte(char c, DeviceLine& line);
  void ConnectedByte(char c, DeviceLine& line);
  void CommandLine(DeviceLine& line);
  void Connect(DeviceLine& line);

  BootloaderOptions options_;
  FlashMemory flash_;
  BootloaderMode mode_;
  std::string line_;
  bool lineOverflow_ = false;
  uint32_t writeAddress_ = 0;
  std::map<char, uint32_t> frames_;
  bool refusalDone_ = false;
  uint32_t refusedFrames_ = 0;
  uint32_t lateAnswers_ = 0;
  uint32_t strayAnswers_ = 0;
  uint32_t badFrames_ = 0;
  uint32_t strayLines_ = 0;
  uint32_t bootRequests_ = 0;
  uint32_t restarts_ = 0;
};

}  // namespace vesk::sim
