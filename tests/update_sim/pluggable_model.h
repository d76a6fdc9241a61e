// A device behind a cable that a test can pull: the device keeps its state (and its own
// timers), but from the moment the cable is out it hears nothing from the host and the host
// hears nothing from it. The device outlives the server, so a second server ("the cable plugged
// back in") can serve the same device.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "framework/device_model.h"

namespace vesk::test {

class PluggableModel final : public sim::DeviceModel {
 public:
  explicit PluggableModel(sim::DeviceModel& device) : device_(device) {}

  sim::DeviceModel& device() { return device_; }

  // Pulls the cable once `hostBytes` more bytes from the host have reached the device (0: now).
  void UnplugAfter(int64_t hostBytes) {
    if (hostBytes <= 0) {
      unplugged_ = true;
    } else {
      remaining_ = hostBytes;
    }
  }
  bool unplugged() const { return unplugged_; }

  void OnReceive(std::string_view bytes, sim::DeviceLine& line) override {
    if (unplugged_) {
      return;
    }
    const int64_t remaining = remaining_.load();
    if (remaining >= 0 && static_cast<int64_t>(bytes.size()) >= remaining) {
      bytes = bytes.substr(0, static_cast<size_t>(remaining));
      remaining_ = -1;
      Filtered filtered(*this, line);
      device_.OnReceive(bytes, filtered);
      unplugged_ = true;
      return;
    }
    if (remaining >= 0) {
      remaining_ = remaining - static_cast<int64_t>(bytes.size());
    }
    Filtered filtered(*this, line);
    device_.OnReceive(bytes, filtered);
  }
  void OnTimer(sim::DeviceLine& line) override {
    Filtered filtered(*this, line);
    device_.OnTimer(filtered);
  }
  uint32_t DeviceBaud() const override { return device_.DeviceBaud(); }
  std::string Describe() const override { return device_.Describe(); }

 private:
  class Filtered final : public sim::DeviceLine {
   public:
    Filtered(PluggableModel& plug, sim::DeviceLine& line) : plug_(plug), line_(line) {}
    void Send(std::string_view bytes) override {
      if (!plug_.unplugged_) {
        line_.Send(bytes);
      }
    }
    void SendAfter(std::chrono::milliseconds delay, std::string_view bytes) override {
      if (!plug_.unplugged_) {
        line_.SendAfter(delay, bytes);
      }
    }
    void WakeAt(sim::SimClock::time_point when) override { line_.WakeAt(when); }
    uint32_t HostBaud() const override { return line_.HostBaud(); }
    sim::SimClock::time_point Now() const override { return line_.Now(); }

   private:
    PluggableModel& plug_;
    sim::DeviceLine& line_;
  };

  sim::DeviceModel& device_;
  std::atomic<bool> unplugged_{false};
  std::atomic<int64_t> remaining_{-1};
};

}  // namespace vesk::test
