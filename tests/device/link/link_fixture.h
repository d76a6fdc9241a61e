// A Vesk_protocol talking through its real serial layer to a simulated instrument or logger on a
// pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/channel/protocol_fixture.h"
#include "device/link/vesk_protocol.h"
#include "framework/device_server.h"
#include "models/command_line_device_kinds.h"
#include "models/command_line_device_model.h"
#include "models/instrument_kinds.h"
#include "models/instrument_model.h"

namespace vesk::test {

// Remembers every write the link makes, to see how the login text goes out.
class WriteRecordingBackend final : public SerialBackend {
 public:
  // Every call forwards to the real POSIX backend; only Write also keeps a copy.
  PortError Open(const std::string& name, uint32_t baud) override { return real.Open(name, baud); }
  bool IsOpen() const override { return real.IsOpen(); }
  long Handle() const override { return real.Handle(); }
  PortError Close() override { return real.Close(); }
  PortTransfer Read(char* dest, size_t capacity) override { return real.Read(dest, capacity); }
  PortTransfer Write(const char* data, size_t length) override {
    // The bytes are kept before forwarding, so they are recorded whatever the write returns.
    writes.emplace_back(data, length);
    return real.Write(data, length);
  }
  PortError SetBaud(uint32_t baud) override { return real.SetBaud(baud); }
  void PurgeInput() override { real.PurgeInput(); }
  bool WaitReadable(std::chrono::milliseconds timeout) override {
    return real.WaitReadable(timeout);
  }

  PosixSerialBackend real;
  std::vector<std::string> writes;
};

// ServeInstrument or ServeLogger must run before Connect, OnDevice or anything built on them,
// since `server` starts empty. Each call replaces the previous server.
class LinkOnSim : public testing::Test {
 protected:
  using Tweak = std::function<void(sim::CommandLineDeviceConfig&)>;

  // An instrument of instrument_kinds.h (with its boot loader), changed by `tweak` first.
  void ServeInstrument(const std::string& name, const Tweak& tweak = {}) {
    std::optional<sim::CommandLineDeviceConfig> config = sim::InstrumentPreset(name);
    ASSERT_TRUE(config) << name;
    if (tweak) {
      tweak(*config);
    }
    // This flag tells OnDevice which model type to ask the server for.
    instrument_ = true;
    server = std::make_unique<sim::DeviceServer>(sim::MakeInstrument(std::move(*config)));
    server->Start();
  }

  // A logger or reader of command_line_device_kinds.h.
  void ServeLogger(const std::string& name, const Tweak& tweak = {}) {
    std::optional<sim::CommandLineDeviceConfig> config = sim::CommandLineDevicePreset(name);
    ASSERT_TRUE(config) << name;
    if (tweak) {
      tweak(*config);
    }
    instrument_ = false;
    server = std::make_unique<sim::DeviceServer>(
        std::make_unique<sim::CommandLineDeviceModel>(std::move(*config)));
    server->Start();
  }

  // Connects at the default baud index and fills `found` with what was identified.
  int Connect(uint32_t retries = 3) {
    return link.DPConnect(server->portPath(), kDefaultBaudIndex, retries, &found);
  }

  template <typename Fn>
  auto OnDevice(Fn&& fn) {
    if (instrument_) {
      return server->WithModel<sim::InstrumentModel>(
          [&fn](sim::InstrumentModel& model) { return fn(model.device()); });
    }
    return server->WithModel<sim::CommandLineDeviceModel>(
        [&fn](sim::CommandLineDeviceModel& model) { return fn(model.device()); });
  }
  std::map<std::string, std::string> Store() {
    return OnDevice([](sim::CommandLineDevice& d) { return d.settings(); });
  }
  std::vector<std::string> Lines() {
    return OnDevice([](sim::CommandLineDevice& d) { return d.lines(); });
  }
  // The command lines the device heard after the first `skip`.
  std::vector<std::string> LinesAfter(size_t skip) {
    std::vector<std::string> all = Lines();
    // The min clamps `skip`, so a skip past the end gives an empty list instead of an iterator
    // beyond end().
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(skip, all.size())),
                                    all.end());
  }
  // The lines that start with `prefix`, in order.
  std::vector<std::string> LinesStarting(const std::string& prefix) {
    std::vector<std::string> matching;
    for (const std::string& line : Lines()) {
      // rfind at position 0 only matches at the start, which makes this a starts-with test.
      if (line.rfind(prefix, 0) == 0) {
        matching.push_back(line);
      }
    }
    return matching;
  }

  std::string LogText() const { return ReadFile(log.path()); }
  // The whole log file is read again on each call, so text written since the last check is seen.
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  TempDir dir;
  VeskLog log{dir.File("log.txt").c_str(), kLogTraffic, true};
  std::unique_ptr<sim::DeviceServer> server;  // outlives the link below
  FixedWallClock wallClock;
  WriteRecordingBackend backend;
  // Declared after backend, log and wallClock, so all three exist when the link is constructed.
  Vesk_protocol link{backend, &log, DefaultPump(), wallClock};
  DeviceDescriptor found;

 private:
  // Chooses InstrumentModel or CommandLineDeviceModel in OnDevice.
  bool instrument_ = false;
};

}  // namespace vesk::test
