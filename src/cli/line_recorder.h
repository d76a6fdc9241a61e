// A SerialBackend that passes everything through to the real port and keeps what the device
// sent, with the speed the line ran at when it came. A front end reads it after a failure to
// say what actually happened on the line: nothing at all (cable, port, speed), a boot loader
// answering at another speed, a device without a boot loader, or a line that garbles commands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/serial_backend.h"

namespace vesk::cli {

// What was heard on the line, reduced to what the messages need.
struct LineEvidence {
  size_t bytes = 0;                 // bytes the device sent
  size_t unreadableBytes = 0;       // bytes no device of the maker sends at the right speed
  bool saidMissing = false;         // "VeskBSL MISSING"
  bool startedBootLoader = false;   // the firmware answered "boot" with "OK" or "$$"
  bool refusedBoot = false;         // the firmware answered "boot" with "ERROR"
  bool bootLoaderAnswered = false;  // "$", "#" or "?"
  uint32_t bootLoaderBaud = 0;      // the speed the last of those came at
  uint32_t strayAnswers = 0;        // "?": the boot loader did not recognise a command at all
  uint32_t failedAnswers = 0;       // "-": a command was not taken
  bool goodAfterFailed = false;     // a command went through after one was not taken
};

class LineRecorder final : public SerialBackend {
 public:
  explicit LineRecorder(SerialBackend& port) : port_(port) {}

  PortError Open(const std::string& name, uint32_t baud) override;
  bool IsOpen() const override { return port_.IsOpen(); }
  long Handle() const override { return port_.Handle(); }
  PortError Close() override { return port_.Close(); }
  PortTransfer Read(char* dest, size_t capacity) override;
  PortTransfer Write(const char* data, size_t length) override { return port_.Write(data, length); }
  PortError SetBaud(uint32_t baud) override;
  void PurgeInput() override { port_.PurgeInput(); }
  bool WaitReadable(std::chrono::milliseconds timeout) override {
    return port_.WaitReadable(timeout);
  }

  // Forgets what was heard so far (the next stage starts afresh).
  void Forget() { heard_.clear(); }
  // Everything heard since the last Forget, with the speed it came at.
  struct Chunk {
    uint32_t baud;
    std::string bytes;
  };
  const std::vector<Chunk>& heard() const { return heard_; }

  // The evidence in what was heard; `applicationBaud` is the speed of the device's own firmware.
  LineEvidence Evidence(uint32_t applicationBaud) const;

 private:
  SerialBackend& port_;
  uint32_t baud_ = 0;
  std::vector<Chunk> heard_;
};

}  // namespace vesk::cli
