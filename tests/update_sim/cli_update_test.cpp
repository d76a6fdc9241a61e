// `veskbsl-cli update` against a simulated Pelmirat with an OMB-3: its JSON events, its answers
// to questions with and without a terminal, and its exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "framework/device_server.h"
#include "models/sensor_reader.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

// Each output line is parsed as one JSON object. A line that is not JSON, empty lines included,
// makes parse throw, so the test fails if --json output mixes in plain text.
std::vector<nlohmann::json> Events(const std::string& out) {
  std::vector<nlohmann::json> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    events.push_back(nlohmann::json::parse(line));
  }
  return events;
}

class CliUpdateTest : public ::testing::Test {
 protected:
  CliUpdateTest() : cli_(dir_) {
    // The preset is copied, so tests can change config_ before calling Update.
    config_ = *sim::SensorReaderPreset("pelmirat-omb3");
    // The address is set to '3' so the whole-update test can check that the rewrite kept it.
    config_.sensor.address = '3';
    // XDG_DATA_HOME points into the temporary folder, so saved settings files land there and each
    // test starts with none.
    cli_.env.push_back("XDG_DATA_HOME=" + dir_.File("data"));
  }
  // Each call builds a new server from the current config_. Extra options come after the port and
  // log arguments.
  CliRun Update(std::vector<std::string> options) {
    server_ =
        std::make_unique<sim::DeviceServer>(std::make_unique<sim::SensorReaderModel>(config_));
    server_->Start();
    std::vector<std::string> args = {"update", "--port", server_->portPath(), "--log",
                                     dir_.File("update.log")};
    args.insert(args.end(), options.begin(), options.end());
    return cli_.Run(args);
  }

  TempDir dir_;
  CliRunner cli_;
  sim::SensorReaderConfig config_;
  std::unique_ptr<sim::DeviceServer> server_;
};

TEST_F(CliUpdateTest, JsonEventsOfAWholeUpdate) {
  const CliRun run = Update({"--json"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const auto events = Events(run.out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front()["event"], "start");
  EXPECT_EQ(events.front()["product"], "OMB-3 Rain Gauge");
  std::vector<std::string> statuses;
  std::vector<int> positions;
  for (const auto& e : events) {
    // Status events without text are skipped; only texted ones are compared.
    if (e["event"] == "status" && e.contains("text")) {
      statuses.push_back(e["text"]);
    }
    if (e["event"] == "progress") {
      positions.push_back(e["position"]);
    }
    // A clean --json run should produce no message event at all.
    EXPECT_NE(e["event"], "message") << e.dump();
  }
  EXPECT_EQ(statuses.front(), "Connecting to OMB-3 Rain Gauge...");
  EXPECT_EQ(statuses.back().rfind("Successfully updated firmware in ", 0), 0u);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.back(), 100);
  // The run must end with the result event: result 1, exit 0 and no settings file kept.
  const nlohmann::json& result = events.back();
  EXPECT_EQ(result["event"], "result");
  EXPECT_EQ(result["result"], 1);
  EXPECT_EQ(result["exit"], 0);
  EXPECT_EQ(result["settingsFileKept"], false);
  // WithModel runs the check on the simulated model: its sensor was rewritten and kept address
  // '3'.
  server_->WithModel<sim::SensorReaderModel>([](sim::SensorReaderModel& d) {
    EXPECT_TRUE(d.sensor().rewritten());
    EXPECT_EQ(d.sensor().config().address, '3');
  });
}

TEST_F(CliUpdateTest, AQuestionWithoutTerminalOrYesIsCancel) {
  config_.sensor.version = 327;  // newer than the image: the update asks
  const CliRun run = Update({});
  // Exit status 3 is what a question answered Cancel leads to. Here it comes from having neither a
  // terminal nor --yes.
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_NE(run.out.find("Newer Firmware:\n  The firmware in your OMB-3 Rain Gauge"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("No terminal to ask on and no --yes: the question counts as Cancel."),
            std::string::npos)
      << run.out;
  server_->WithModel<sim::SensorReaderModel>(
      [](sim::SensorReaderModel& d) { EXPECT_FALSE(d.sensor().rewritten()); });
}

TEST_F(CliUpdateTest, YesAnswersOkAndTheStandInIsNamed) {
  config_.sensor.version = 327;
  const CliRun run = Update({"--yes"});
  // With --yes, the same newer-version question is answered OK and the update finishes with status
  // 0.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Answered OK (--yes)."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("is a stand-in made by veskbsl-make-image"), std::string::npos) << run.out;
}

// New firmware whose settings did not go back is no success: the run says the firmware is new
// and where the settings file is kept, in text and in JSON, and exits 16.
TEST_F(CliUpdateTest, AFailedRestoreIsNotReportedAsSuccess) {
  config_.sensor.serialNumber = "R3-10442";
  // Both modes run against a fresh server built from this config, and each must exit 16.
  config_.sensor.refuseWrites = true;  // the new firmware will not take the serial number back
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json ? "json" : "text");
    const CliRun run =
        Update(json ? std::vector<std::string>{"--json"} : std::vector<std::string>{});
    EXPECT_EQ(run.status, 16) << run.out << run.err;
    EXPECT_EQ(run.out.find("Successfully updated firmware"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("You may disconnect"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("but the settings were not restored"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("is new; its settings are kept in "), std::string::npos) << run.out;
    if (json) {
      const nlohmann::json result = Events(run.out).back();
      // In JSON the last event marks the settings file as kept, and the file it names exists.
      EXPECT_EQ(result["settingsFileKept"], true);
      EXPECT_TRUE(std::filesystem::exists(result["settingsFile"].get<std::string>()));
    }
    EXPECT_NE(ReadFile(dir_.File("update.log")).find("saved settings are kept in"),
              std::string::npos);
  }
}

TEST_F(CliUpdateTest, ServiceOptionsNeedServiceMode) {
  struct Case {
    std::vector<std::string> args;
    const char* complaint;
  };
  // Each row pairs refused options with a phrase that must appear on stderr.
  const Case cases[] = {
      {{"--firmware", "x.txt"}, "--firmware is the service mode's"},
      {{"--sensor-type", "7KA"}, "need --factory"},
      {{"--factory", "--new-serial", "SN1"}, "are for instrument builds"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"update", "--port", "/dev/null"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = cli_.Run(args);
    // Statuses of 100 or more mark these option errors, apart from the run outcomes above.
    EXPECT_GE(run.status, 100) << c.complaint;
    EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
  }
  // An unknown sensor name gets its own complaint even when --factory is given.
  const CliRun unknown =
      cli_.Run({"update", "--port", "/dev/null", "--factory", "--sensor-type", "9XZ"});
  EXPECT_GE(unknown.status, 100);
  EXPECT_NE(unknown.err.find("not a sensor type: 9XZ"), std::string::npos) << unknown.err;
}

TEST(CliVersion, NamesTheStandInImage) {
  // RunCli is called without the fixture, so no data folder is set for this run.
  const CliRun run = RunCli({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("for the OMB-3 Rain Gauge"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("stand-in"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vesk::test
