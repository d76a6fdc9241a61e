// VeskSDI12 talking through the real serial layer to a simulated reader with a sensor plugged in,
// the reader already in its SDI-12 pass-through.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "device/channel/quorl_protocol.h"
#include "device/sdi12/vesk_sdi12.h"
#include "framework/device_server.h"
#include "log/vesk_log.h"
#include "models/sensor_reader.h"
#include "serial/posix_serial_backend.h"
#include "support/temp_dir.h"

namespace vesk::test {

// How the reader ends the sensor answers it relays: CR LF as sensors send them, or CR alone.
// Every test of this fixture runs with both.
enum class AnswerEnd { kCrLf, kCr };

inline std::string AnswerEndName(const testing::TestParamInfo<AnswerEnd>& info) {
  return info.param == AnswerEnd::kCrLf ? "CrLf" : "Cr";
}

class SensorThroughReader : public testing::TestWithParam<AnswerEnd> {
 protected:
  // Serves `device` ("pelmirat-7ka", ...) changed by `tweak`, opens the port and switches the
  // reader to pass-through. Silent tries cost the sensor's answer time-out, so it is shortened.
  void Serve(const std::string& device,
             const std::function<void(sim::SensorReaderConfig&)>& tweak = {}) {
    std::optional<sim::SensorReaderConfig> config = sim::SensorReaderPreset(device);
    ASSERT_TRUE(config) << device;
    config->sensor.bootLoader.restartTime = std::chrono::milliseconds(100);
    config->lineFeedAfterAnswer = GetParam() == AnswerEnd::kCrLf;
    if (tweak) {
      tweak(*config);
    }
    server = std::make_unique<sim::DeviceServer>(
        std::make_unique<sim::SensorReaderModel>(std::move(*config)));
    server->Start();
    ASSERT_EQ(DSOpen(port, server->portPath(), 9600), 1);
    Write("[");
    sdi.timeout = 300;
    ASSERT_TRUE(Eventually([this] { return !server->Received().empty(); }));
    start = server->Received().size();
  }

  // Any device at the far end, with no reader switching in front of it.
  void ServeModel(std::unique_ptr<sim::DeviceModel> model) {
    server = std::make_unique<sim::DeviceServer>(std::move(model));
    server->Start();
    ASSERT_EQ(DSOpen(port, server->portPath(), 9600), 1);
    sdi.timeout = 300;
    start = 0;
  }

  void Write(std::string_view bytes) {
    size_t written = 0;
    ASSERT_EQ(DSWrite(port, bytes.data(), bytes.size(), written), static_cast<int>(bytes.size()));
  }

  // What the host sent since the reader went to pass-through.
  std::string Wire() const { return server->Received().substr(start); }

  template <typename Fn>
  auto OnSensor(Fn&& fn) {
    return server->WithModel<sim::SensorReaderModel>(
        [&fn](sim::SensorReaderModel& model) { return fn(model.sensor()); });
  }
  sim::Sdi12SensorConfig Held() {
    return OnSensor([](sim::Sdi12Sensor& s) { return s.config(); });
  }
  std::vector<std::string> SensorCommands() {
    return OnSensor([](sim::Sdi12Sensor& s) { return s.commands(); });
  }

  template <typename Fn>
  bool Eventually(Fn&& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  std::string LogText() const { return ReadFile(log.path()); }
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  TempDir dir;
  VeskLog log{dir.File("log.txt").c_str(), kLogDetail, true};
  std::unique_ptr<sim::DeviceServer> server;  // outlives the port below
  PosixSerialBackend backend;
  QUORL_Protocol port{backend, &log};
  VeskSDI12 sdi{&log, &port};
  size_t start = 0;
};

}  // namespace vesk::test
