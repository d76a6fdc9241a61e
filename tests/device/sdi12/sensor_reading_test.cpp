// What VeskSDI12 reads from each kind of simulated sensor through the sensor reader, and the second
// calibration each kind and firmware version gets by default. The sensor answers at once and
// time-outs pass on the fake clock: what is checked is what is read, not how long it takes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/channel/quorl_protocol.h"
#include "device/sdi12/vesk_sdi12.h"
#include "log/vesk_log.h"
#include "models/sensor_reader.h"
#include "sensor_fixture.h"
#include "support/fake_line.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

class SensorAccess : public testing::TestWithParam<AnswerEnd> {
 protected:
  // Puts `device` ("pelmirat-7ka", ...) changed by `tweak` at the far end, opens the port and
  // switches the reader to pass-through.
  void Serve(const std::string& device,
             const std::function<void(sim::SensorReaderConfig&)>& tweak = {}) {
    std::optional<sim::SensorReaderConfig> config = sim::SensorReaderPreset(device);
    ASSERT_TRUE(config) << device;
    config->sensor.bootLoader.restartTime = std::chrono::milliseconds(100);
    config->lineFeedAfterAnswer = GetParam() == AnswerEnd::kCrLf;
    if (tweak) {
      tweak(*config);
    }
    line.Attach(std::make_unique<sim::SensorReaderModel>(std::move(*config)));
    ASSERT_EQ(DSOpen(port, "/dev/ttyFAKE0", 9600), 1);
    size_t written = 0;
    ASSERT_EQ(DSWrite(port, "[", 1, written), 1);
    sdi.timeout = 300;
  }

  std::vector<std::string> SensorCommands() {
    return line.device<sim::SensorReaderModel>().sensor().commands();
  }

  std::string LogText() const { return ReadFile(log.path()); }
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  TempDir dir;
  VeskLog log{dir.File("log.txt").c_str(), kLogDetail, true};
  FakeLine line{nullptr};  // outlives the port below
  QUORL_Protocol port{line, &log};
  VeskSDI12 sdi{&log, &port};
};

TEST_P(SensorAccess, GetAllReadsWhatEveryKindHolds) {
  struct Case {
    const char* device;
    char address;
    const char* identity;
    uint32_t version;
    char type;
    const char* sn;
    const char* calibration;
    const char* calibration2;
    const char* xaLog;  // the second calibration's log line, when there is one
  };
  const Case cases[] = {
      {"pelmirat-omb3", '0', "NORQUIL OMB-3 325R3-10442", 325, '^', "R3-10442", "", "", nullptr},
      // "-1" values cleared; at 3.56 the older default second calibration gives way to the
      // newer one.
      {"pelmirat-7ka", '0', "NORQUIL 7KA   3567A-20318", 356, 'z', "7A-20318",
       "0.9982 +0 2.5e-1 0.00041 +0 +0", "1 1.39619 2.03054 2.54573 2.9907",
       "set calibration Xa \"1 1.39619 2.03054 2.54573 2.9907\""},
      // An empty second calibration gets its generation's default.
      {"qcd-7kb", '0', "NORQUIL 7KB   3807B-00127", 380, 'x', "7B-00127", "1.0031 0.0127 +0",
       "1 1.39619 2.03054 2.54573 2.9907",
       "set calibration Xa \"1 1.39619 2.03054 2.54573 2.9907\""},
      {"pelmirat-wh8", '0', "NORQUIL WH8   350W8-3310", 350, 'w', "W8-3310", "0.4471 12.08 3.5",
       "1 1.50211 1.99120 2.40177 2.9712", "found calibration Xa"},
      // Old firmware's nine numbers become six.
      {"pelmirat-z9", '0', "NORQUIL Z9DG  331Z9-0788", 331, 'u', "Z9-0788",
       "0.125 -1.259273e+02 3.052783e-01 0.000000e+00 100.5 25.0", "", nullptr},
      {"pelmirat-tlq4", '0', "NORQUIL TLQ-4 402T4-55120", 402, 'y', "T4-55120",
       "0.0 1.0021 0.0 0.9987", "25.0 0.0031 1.0", "found calibration Xa"},
      {"qcd-tlq9", '0', "NORQUIL TLQ-9 402T9-60431", 402, 'l', "T9-60431",
       "0.0 0.9994 0.0 1.0008 0.0 1.0", "24.8 0.0029 1.0", "found calibration Xa"},
      {"pelmirat-ypw", '0', "NORQUIL YPW   345YP-1209", 345, 't', "YP-1209",
       "0.250 -1.250000e+02 2.500000e-01 0.000000e+00 100.5 20.0", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Serve(c.device);
    EXPECT_EQ(sdi.SDIGetAll(), 1);
    EXPECT_EQ(sdi.address, c.address);
    EXPECT_EQ(TextOf(sdi.identity), c.identity);
    EXPECT_EQ(sdi.sensorVersion, c.version);
    EXPECT_EQ(sdi.typeChar, c.type);
    EXPECT_EQ(TextOf(sdi.sn), c.sn);
    EXPECT_EQ(TextOf(sdi.calibration), c.calibration);
    EXPECT_EQ(TextOf(sdi.calibration2), c.calibration2);
    if (c.xaLog != nullptr) {
      EXPECT_TRUE(Logged(c.xaLog)) << LogText();
    }
    // Reading never writes.
    for (const std::string& command : SensorCommands()) {
      EXPECT_EQ(command.find_first_of("5b9A"), std::string::npos) << command;
    }
    DSClose(port);
  }
}

TEST_P(SensorAccess, SecondCalibrationDefaultsByVersion) {
  const char* older = "1 1.44832 1.91683 2.35961 2.991";
  const char* newer7k = "1 1.39619 2.03054 2.54573 2.9907";
  const char* newerWh8 = "1 1.4724 2.03944 2.5652 2.9907";
  struct Case {
    const char* device;
    int version;
    const char* stored;
    bool compact;
    const char* expected;
    const char* how;
  };
  const Case cases[] = {
      {"pelmirat-7kb", 340, "", false, older, "set"},
      {"pelmirat-7kb", 356, "", false, newer7k, "set"},
      // Inside the window the older default gives way to the newer one, with or without the
      // separator; a second calibration someone set is kept.
      {"pelmirat-7kb", 399, older, false, newer7k, "set"},
      {"pelmirat-7kb", 380, "1 2 3 4 5", false, "1 2 3 4 5", "found"},
      {"pelmirat-7ka", 380, older, true, newer7k, "set"},
      {"pelmirat-7ka", 356, "1 1.5 2.0 2.5 3.0", true, "1 1.5 2.0 2.5 3.0", "found"},
      {"pelmirat-7ka", 420, "1 2 3 4 5", false, "1 2 3 4 5", "found"},
      {"pelmirat-7ka", 420, "", false, "", "found"},
      {"pelmirat-wh8", 352, "", true, older, "set"},
      {"pelmirat-wh8", 353, "", true, newerWh8, "set"},
      {"pelmirat-wh8", 401, older, false, newerWh8, "set"},
      {"pelmirat-wh8", 353, "1 1.50211 1.99120 2.40177 2.9712", true,
       "1 1.50211 1.99120 2.40177 2.9712", "found"},
      {"pelmirat-wh8", 402, "", false, "", "found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.version) + " \"" + c.stored + "\"");
    Serve(c.device, [&c](sim::SensorReaderConfig& config) {
      config.sensor.version = c.version;
      config.sensor.calibration2 = c.stored;
      config.sensor.valueSeparator = c.compact ? "" : " ";
    });
    EXPECT_EQ(sdi.SDIGetAll(), 1);
    EXPECT_EQ(TextOf(sdi.calibration2), c.expected);
    EXPECT_TRUE(Logged(std::string("SDIGetSensorCalibration ") + c.how + " calibration Xa \"" +
                       c.expected + "\""));
    DSClose(port);
  }
}

INSTANTIATE_TEST_SUITE_P(AnswerEnds, SensorAccess,
                         testing::Values(AnswerEnd::kCrLf, AnswerEnd::kCr), AnswerEndName);

}  // namespace
}  // namespace vesk::test
