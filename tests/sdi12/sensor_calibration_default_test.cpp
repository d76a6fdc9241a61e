// The second calibration a sensor gets by default, by kind and firmware version, read through the
// sensor reader. The sensor answers at once and time-outs pass on the fake clock: what is checked
// is which default each version takes, not how long the sensor takes to give it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "device/quorl_protocol.h"
#include "device/vesk_sdi12.h"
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

  std::string LogText() const { return ReadFile(log.path()); }
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }

  TempDir dir;
  VeskLog log{dir.File("log.txt").c_str(), kLogDetail, true};
  FakeLine line{nullptr};  // outlives the port below
  QUORL_Protocol port{line, &log};
  VeskSDI12 sdi{&log, &port};
};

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
