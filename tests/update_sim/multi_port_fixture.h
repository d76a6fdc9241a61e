// Three simulated Pelmirat readers, each with an OMB-3 of its own behind a cable a test can pull,
// on links that keep their names when a cable is plugged in again; and the command line that
// updates them all at once.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/device_server.h"
#include "models/sensor_reader.h"
#include "pluggable_model.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {

struct Bench {
  char address;
  const char* serial;
};
constexpr std::array<Bench, 3> kBench = {{{'3', "R3-10442"}, {'4', "R3-10517"}, {'6', "R3-20003"}}};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

class MultiPortUpdateTest : public ::testing::Test {
 protected:
  MultiPortUpdateTest() : cli_(dir_) {
    cli_.env.push_back("XDG_DATA_HOME=" + dir_.File("data"));
    for (size_t i = 0; i < kBench.size(); ++i) {
      sim::SensorReaderConfig config = *sim::SensorReaderPreset("pelmirat-omb3");
      config.sensor.address = kBench[i].address;
      config.sensor.serialNumber = kBench[i].serial;
      config.sensor.answerDelay = std::chrono::milliseconds(5);
      devices_[i] = std::make_unique<sim::SensorReaderModel>(config);
      ports_[i] = dir_.File("ttyBENCH" + std::to_string(i));
    }
  }

  // Plugs device `i` in (again): a new server on the same link and the same device.
  PluggableModel& Plug(size_t i) {
    servers_[i].reset();
    devices_[i]->PortOpened();
    auto plug = std::make_unique<PluggableModel>(*devices_[i]);
    plugs_[i] = plug.get();
    sim::ServerOptions options;
    options.linkPath = ports_[i];
    servers_[i] = std::make_unique<sim::DeviceServer>(std::move(plug), options);
    servers_[i]->Start();
    return *plugs_[i];
  }
  void PlugAll() {
    for (size_t i = 0; i < kBench.size(); ++i) {
      Plug(i);
    }
  }

  std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> args = {"update"};
    for (const std::string& port : ports_) {
      args.insert(args.end(), {"--port", port});
    }
    args.insert(args.end(), {"--log-dir", dir_.File("logs")});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  template <typename Fn>
  auto WithSensor(size_t i, Fn&& fn) {
    return servers_[i]->WithModel<PluggableModel>(
        [&](PluggableModel&) { return fn(devices_[i]->sensor()); });
  }
  void ExpectUpdatedWithItsOwnSettings(size_t i) {
    WithSensor(i, [&](sim::Sdi12Sensor& sensor) {
      EXPECT_TRUE(sensor.rewritten()) << ports_[i];
      EXPECT_EQ(sensor.config().address, kBench[i].address) << ports_[i];
      EXPECT_EQ(sensor.config().serialNumber, kBench[i].serial) << ports_[i];
    });
  }

  TempDir dir_;
  CliRunner cli_;
  std::array<std::unique_ptr<sim::SensorReaderModel>, 3> devices_;
  std::array<std::unique_ptr<sim::DeviceServer>, 3> servers_;
  std::array<PluggableModel*, 3> plugs_{};
  std::array<std::string, 3> ports_;
};

}  // namespace vesk::test
