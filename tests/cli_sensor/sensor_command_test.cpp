// veskbsl-cli sensor as a user runs it, against a simulated reader with a sensor plugged in.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "framework/device_server.h"
#include "models/command_line_device_kinds.h"
#include "models/command_line_device_model.h"
#include "models/sensor_reader.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

using nlohmann::json;

class SensorCommand : public testing::Test {
 protected:
  void Serve(const std::string& device,
             const std::function<void(sim::SensorReaderConfig&)>& tweak = {}) {
    auto config = sim::SensorReaderPreset(device);
    // An unknown preset name fails the test here; ASSERT_TRUE returns only from Serve, which is
    // why Serve returns void.
    ASSERT_TRUE(config);
    if (tweak) {
      // The tweak edits the preset before it is moved into the model. Any later change to the
      // running simulator has to go through OnReader.
      tweak(*config);
    }
    server = std::make_unique<sim::DeviceServer>(
        std::make_unique<sim::SensorReaderModel>(std::move(*config)));
    // Start runs before any test calls portPath or Sensor, so the port exists when the program
    // opens it.
    server->Start();
  }

  // Takes args by value so the caller's list is left alone. For example, {"--port", p} becomes
  // {"sensor", "--port", p, "--log", <temp dir>/log.txt}, so every run's log lands in the test's
  // own directory.
  CliRun Sensor(std::vector<std::string> args) {
    args.insert(args.begin(), "sensor");
    args.insert(args.end(), {"--log", dir.File("log.txt")});
    return CliRunner(dir).Run(args);
  }

  template <typename Fn>
  auto OnReader(Fn&& fn) {
    // Runs fn against the live model through WithModel and returns whatever fn returns. Every read
    // of the simulator's state in these tests goes through this call.
    return server->WithModel<sim::SensorReaderModel>(std::forward<Fn>(fn));
  }

  // The reader got its last byte (the simulator reads on its own thread, after the program may
  // have ended) and is back on its command line.
  bool ReaderBackOnItsCommandLine() {
    // Polls the mode every 10 ms and gives up after 10 seconds, returning false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (OnReader([](sim::SensorReaderModel& m) { return m.mode(); }) !=
           sim::ReaderMode::kCommandLine) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // The reader was left on its command line, and nothing was written to the sensor.
  void ExpectReaderBackAndSensorUntouched() {
    EXPECT_TRUE(ReaderBackOnItsCommandLine());
    // A snapshot of every command the simulated sensor was sent during the run.
    const std::vector<std::string> commands =
        OnReader([](sim::SensorReaderModel& m) { return m.sensor().commands(); });
    for (const std::string& command : commands) {
      // None of these substrings may appear anywhere in a command. "A" is a single letter, so any
      // command containing a capital A fails, even if it is not a write.
      for (const char* write : {"X5", "Xb", "X9", "A", "B!"}) {
        EXPECT_EQ(command.find(write), std::string::npos) << command;
      }
      // Each command must also be exactly one of these reads. An unexpected command fails even
      // when it contains none of the substrings above.
      EXPECT_TRUE(command == "?!" || command == "?I!" || command == "?X8!" || command == "?X#!" ||
                  command == "?X4!" || command == "?Xa!")
          << command;
    }
  }

  TempDir dir;
  std::unique_ptr<sim::DeviceServer> server;
};

TEST_F(SensorCommand, TextNamesTheReaderAndEverythingTheSensorHolds) {
  Serve("pelmirat-7kb");
  const CliRun run = Sensor({"--port", server->portPath()});
  // ASSERT stops the test before the output is compared, and the program's error text is shown
  // with the failure.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Reader:             Pelmirat 1.35\n"
            "Sensor address:     0\n"
            "Identity:           NORQUIL 7KB   3807B-00127\n"
            "Firmware version:   3.80 (380)\n"
            "Type:               x (7KB Sensor)\n"
            "Serial number:      7B-00127\n"
            "Calibration:        1.0031 0.0127 +0\n"
            "Second calibration: 1 1.39619 2.03054 2.54573 2.9907\n");
  EXPECT_EQ(run.err, "");
  ExpectReaderBackAndSensorUntouched();
  // Pass-through on, the SDI-12 commands, and the reader's own command line again.
  const std::string wire = server->Received();
  // Received holds the whole byte stream the reader got, so positions in it follow the order in
  // which the program wrote them.
  const size_t on = wire.find('[');
  ASSERT_NE(on, std::string::npos);
  // The first sensor command, "|?I!", must follow '[' directly, with nothing in between.
  EXPECT_EQ(wire.find("|?I!"), on + 1);
  // back() is the very last byte received, so anything the program wrote after the closing
  // character fails this check.
  EXPECT_EQ(wire.back(), '`');
}

TEST_F(SensorCommand, JsonOfACommunicationDeviceAndAnOmb3AtAnotherAddress) {
  // Moves the sensor off its preset address, so the JSON must report the address the sensor really
  // has.
  Serve("qcd-omb3", [](sim::SensorReaderConfig& config) { config.sensor.address = 'C'; });
  const CliRun run = Sensor({"--port", server->portPath(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json out = json::parse(run.out);
  // nlohmann::json objects compare by content and not by key order. Empty calibrations must appear
  // as empty strings, not be left out.
  EXPECT_EQ(out, json::parse(R"({
    "reader": {"type": "QUORL Comm Dev", "version": 210},
    "sensor": {"address": "C", "identity": "NORQUIL OMB-3 325R3-10442", "version": 325,
               "typeChar": "^", "typeName": "OMB-3 Rain Gauge", "serialNumber": "R3-10442",
               "calibration": "", "calibration2": ""}})"))
      << run.out;
  ExpectReaderBackAndSensorUntouched();
}

// A sensor that ignores its first command: the host probes the bus with "?!" and sends the
// command again without the attention character, so nothing empties the line in between. The
// line feed that ends the probe's answer comes ahead of the identification; it must not shift
// the identification's fields nor the calibration's.
TEST_F(SensorCommand, ASensorThatIgnoresItsFirstCommandWithEitherLineEnd) {
  // Runs the same check once with a line feed after each answer and once without. SCOPED_TRACE
  // labels any failure with which line ending was in use.
  for (const bool lineFeed : {true, false}) {
    SCOPED_TRACE(lineFeed ? "CR LF" : "CR");
    Serve("pelmirat-7ka", [lineFeed](sim::SensorReaderConfig& config) {
      config.lineFeedAfterAnswer = lineFeed;
      // The sensor stays silent for its first command.
      config.sensor.silentCommands = 1;
    });
    const CliRun run = Sensor({"--port", server->portPath(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json sensor = json::parse(run.out)["sensor"];
    EXPECT_EQ(sensor["address"], "0");
    EXPECT_EQ(sensor["version"], 356);
    EXPECT_EQ(sensor["identity"], "NORQUIL 7KA   3567A-20318");
    EXPECT_EQ(sensor["typeChar"], "z");
    EXPECT_EQ(sensor["serialNumber"], "7A-20318");
    EXPECT_EQ(sensor["calibration"], "0.9982 +0 2.5e-1 0.00041 +0 +0");
    // The sensor holds the older default, which its version replaces with the newer one.
    EXPECT_EQ(sensor["calibration2"], "1 1.39619 2.03054 2.54573 2.9907");
    ExpectReaderBackAndSensorUntouched();
    // Stops this round's simulator before the next round serves a fresh one.
    server.reset();
  }
}

TEST_F(SensorCommand, SensorWithoutAType) {
  // A type character of 0 means the sensor reports no type.
  Serve("pelmirat-ypw", [](sim::SensorReaderConfig& config) { config.sensor.typeChar = 0; });
  const CliRun run = Sensor({"--port", server->portPath(), "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json out = json::parse(run.out);
  EXPECT_EQ(out["sensor"]["typeChar"], "");
  EXPECT_EQ(out["sensor"]["typeName"], "");
}

TEST_F(SensorCommand, Failures) {
  // Each case serves its own device and gives the expected exit status and a message fragment.
  // That fragment must appear both on stderr and in the JSON error field.
  struct Case {
    const char* name;
    std::function<void()> serve;
    int exit;
    const char* message;
  };
  const Case cases[] = {
      {"a logger instead of a reader",
       [this] {
         // This case serves a logger model instead of a sensor reader, which is why it does not go
         // through Serve.
         auto config = sim::CommandLineDevicePreset("rvan");
         server = std::make_unique<sim::DeviceServer>(
             std::make_unique<sim::CommandLineDeviceModel>(std::move(*config)));
         server->Start();
       },
       9, "is a Rvan, not a Pelmirat reader or QUORL communication device"},
      {"a silent sensor",
       [this] {
         Serve("pelmirat-7ka",
               [](sim::SensorReaderConfig& config) { config.sensor.neverAnswers = true; });
       },
       10, "The sensor did not answer through the Pelmirat on "},
      {"a sensor in its boot loader",
       [this] {
         Serve("qcd-wh8", [](sim::SensorReaderConfig& config) {
           config.sensor.bootLoader.start = sim::BootloaderMode::kWaiting;
         });
       },
       10, "The sensor did not answer through the QUORL Comm Dev on "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.serve();
    const CliRun run = Sensor({"--port", server->portPath(), "--json"});
    EXPECT_EQ(run.status, c.exit) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // On failure, --json still writes a JSON object with the exit status and the error text to
    // stdout.
    const json out = json::parse(run.out);
    EXPECT_EQ(out["exit"], c.exit);
    EXPECT_NE(out["error"].get<std::string>().find(c.message), std::string::npos);
    // Only the status-10 cases are checked for the reader mode, because the status-9 case serves
    // no SensorReaderModel for OnReader to reach.
    if (c.exit == 10) {
      EXPECT_TRUE(ReaderBackOnItsCommandLine());
    }
    server.reset();
  }

  // No server is involved here; the path lies in the temp directory but is never created.
  const CliRun missing = Sensor({"--port", dir.File("no-such-port")});
  EXPECT_EQ(missing.status, 4);
  EXPECT_NE(missing.err.find("there is no such port"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace vesk::test
