// A serial port whose far end is a simulated device model answering at once, for test programs
// that check what the host does with each answer rather than how long it waits for it.
//
// A test file that includes this header is built into a program of its own, linked with the fake
// clock (fuzz/support/fake_timing.cpp) in place of the real one: a time-out passes after a few
// turns of the loop that waits for it, so a device that stays silent costs no real time. The
// model's own delays are not kept: whatever it sends is there for the host's next read. Its clock
// follows the host's (fake) millisecond counter, and a timer it asked for fires at the first read
// once that time has come. Both ends always run at the same speed.
#pragma once

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "framework/device_model.h"
#include "serial/serial_backend.h"
#include "serial/timing.h"

namespace vesk::test {

class FakeLine final : public SerialBackend, private sim::DeviceLine {
 public:
  explicit FakeLine(std::unique_ptr<sim::DeviceModel> model) : model_(std::move(model)) {}

  // Puts another device at the far end; what the line held is dropped.
  void Attach(std::unique_ptr<sim::DeviceModel> model) {
    model_ = std::move(model);
    received_.clear();
    pending_.clear();
    wakeAt_.reset();
  }

  // The device at the far end, as the type the test gave.
  template <typename Model>
  Model& device() {
    return static_cast<Model&>(*model_);
  }

  // Every byte the host wrote, in order.
  const std::string& Received() const { return received_; }

  PortError Open(const std::string& /*name*/, uint32_t baud) override {
    open_ = true;
    baud_ = baud;
    pending_.clear();
    model_->OnHostOpened(*this);
    return {};
  }
  bool IsOpen() const override { return open_; }
  long Handle() const override { return 1; }
  PortError Close() override {
    open_ = false;
    return {};
  }
  PortTransfer Read(char* dest, size_t capacity) override {
    FireTimer();
    PortTransfer transfer;
    transfer.bytes = pending_.size() < capacity ? pending_.size() : capacity;
    std::memcpy(dest, pending_.data(), transfer.bytes);
    pending_.erase(0, transfer.bytes);
    return transfer;
  }
  PortTransfer Write(const char* data, size_t length) override {
    received_.append(data, length);
    model_->OnReceive(std::string_view(data, length), *this);
    PortTransfer transfer;
    transfer.bytes = length;
    return transfer;
  }
  PortError SetBaud(uint32_t baud) override {
    baud_ = baud;
    return {};
  }
  void PurgeInput() override { pending_.clear(); }
  bool WaitReadable(std::chrono::milliseconds /*timeout*/) override {
    FireTimer();
    return !pending_.empty();
  }

 private:
  void Send(std::string_view bytes) override { pending_.append(bytes); }
  void SendAfter(std::chrono::milliseconds /*delay*/, std::string_view bytes) override {
    pending_.append(bytes);
  }
  void WakeAt(sim::SimClock::time_point when) override { wakeAt_ = when; }
  uint32_t HostBaud() const override { return baud_; }
  sim::SimClock::time_point Now() const override {
    return origin_ + std::chrono::milliseconds(TickMs() - tick0_);
  }

  void FireTimer() {
    if (wakeAt_ && *wakeAt_ <= Now()) {
      wakeAt_.reset();
      model_->OnTimer(*this);
    }
  }

  std::unique_ptr<sim::DeviceModel> model_;
  bool open_ = false;
  uint32_t baud_ = 0;
  std::string received_;
  std::string pending_;
  std::optional<sim::SimClock::time_point> wakeAt_;
  sim::SimClock::time_point origin_ = sim::SimClock::now();
  uint32_t tick0_ = TickMs();
};

}  // namespace vesk::test
