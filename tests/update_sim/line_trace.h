// What the host did on the line, in order: every write to the port, every emptying of its input
// and every pause of the procedures (a wait on nothing but the clock), so a test can check which
// bytes went out and which pause followed them without timing anything.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "serial/message_pump.h"
#include "serial/posix_serial_backend.h"
#include "serial/serial_backend.h"

namespace vesk::test {

struct LineEvent {
  bool pause = false;
  std::string bytes;   // a write
  uint32_t ms = 0;     // a pause
  bool purge = false;  // the input was emptied
};

class LineTrace {
 public:
  void Write(const char* data, size_t length) {
    std::lock_guard lock(mutex_);
    events_.push_back({false, std::string(data, length), 0});
  }
  void Pause(uint32_t ms) {
    std::lock_guard lock(mutex_);
    events_.push_back({true, {}, ms});
  }
  void Purge() {
    std::lock_guard lock(mutex_);
    events_.push_back({false, {}, 0, true});
  }
  std::vector<LineEvent> Events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LineEvent> events_;
};

// The real port, with its writes traced.
class TracingBackend final : public SerialBackend {
 public:
  explicit TracingBackend(LineTrace& trace) : trace_(trace) {}
  PortError Open(const std::string& name, uint32_t baud) override { return real_.Open(name, baud); }
  bool IsOpen() const override { return real_.IsOpen(); }
  long Handle() const override { return real_.Handle(); }
  PortError Close() override { return real_.Close(); }
  PortTransfer Read(char* dest, size_t capacity) override { return real_.Read(dest, capacity); }
  PortTransfer Write(const char* data, size_t length) override {
    trace_.Write(data, length);
    return real_.Write(data, length);
  }
  PortError SetBaud(uint32_t baud) override { return real_.SetBaud(baud); }
  void PurgeInput() override {
    trace_.Purge();
    real_.PurgeInput();
  }
  bool WaitReadable(std::chrono::milliseconds timeout) override {
    return real_.WaitReadable(timeout);
  }

 private:
  LineTrace& trace_;
  PosixSerialBackend real_;
};

// Sleeps as the command line's pump does, and traces the pauses.
class TracingPump final : public MessagePump {
 public:
  explicit TracingPump(LineTrace& trace) : trace_(trace) {}
  bool Wait(std::chrono::milliseconds timeout, InputSignal* input) override {
    if (input == nullptr) {
      trace_.Pause(static_cast<uint32_t>(timeout.count()));
    }
    return sleeping_.Wait(timeout, input);
  }

 private:
  LineTrace& trace_;
  SleepingPump sleeping_;
};

}  // namespace vesk::test
