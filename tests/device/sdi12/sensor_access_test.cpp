// What VeskSDI12 reads from and writes to each kind of simulated sensor.
#include <gtest/gtest.h>

#include <algorithm>

#include "sensor_fixture.h"

namespace vesk::test {
namespace {

class SensorAccess : public SensorThroughReader {
 protected:
  bool Sent(const std::string& command) {
    const auto commands = SensorCommands();
    return std::find(commands.begin(), commands.end(), command) != commands.end();
  }
};

// A sensor that does not answer "?Xa!": the second calibration stays empty (the first one's
// answer is never taken for it), and nothing empty is written back.
TEST_P(SensorAccess, UnansweredSecondCalibration) {
  Serve("pelmirat-7ka", [](sim::SensorReaderConfig& config) {
    config.sensor.version = 420;
    config.sensor.hasCalibration2 = false;
  });
  sdi.timeout = 100;
  EXPECT_EQ(sdi.SDIGetAll(), 1);
  EXPECT_EQ(TextOf(sdi.calibration), "0.9982 +0 2.5e-1 0.00041 +0 +0");
  EXPECT_EQ(TextOf(sdi.calibration2), "");
  EXPECT_TRUE(Logged("SDIGetSensorCalibration recieved error -22 looking for Xa"));

  EXPECT_EQ(sdi.SDISetSensorCalibration(), 1);
  EXPECT_TRUE(Sent("?X50.9982 +0 2.5e-1 0.00041 +0 +0!"));
  for (const std::string& command : SensorCommands()) {
    EXPECT_EQ(command.find("Xb"), std::string::npos) << command;
  }
  EXPECT_EQ(Held().calibration, "0.9982 +0 2.5e-1 0.00041 +0 +0");
}

TEST_P(SensorAccess, TlqFourStopsWhenItsSecondCalibrationIsUnanswered) {
  Serve("pelmirat-tlq4",
        [](sim::SensorReaderConfig& config) { config.sensor.hasCalibration2 = false; });
  sdi.timeout = 100;
  EXPECT_EQ(sdi.SDIGetAll(), sdi::kAttemptSilent);
  EXPECT_EQ(TextOf(sdi.calibration2), "");
}

TEST_P(SensorAccess, TypeFallsBackOnTheIdentification) {
  struct Case {
    const char* model;
    char type;
    int result;
  };
  const Case cases[] = {
      {"7KA", 'z', 1},
      {"QV-NB", '}', 1},
      {"QV-NK", 127, 1},
      {"OMB-3", 0, sdi::kUnknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // A sensor without a type answers "?X8!" with its address alone.
    Serve("pelmirat-omb3", [&c](sim::SensorReaderConfig& config) {
      config.sensor.model = c.model;
      config.sensor.typeChar = 0;
    });
    sdi.typeChar = 0;
    sdi.identity.fill('\0');
    EXPECT_EQ(sdi.SDIGetSensorType(), c.result);
    EXPECT_EQ(sdi.typeChar, c.type);
    EXPECT_TRUE(Sent("?I!"));  // the identification was read for it
    EXPECT_TRUE(Logged(c.result == 1 ? "SDIGetSensorType found sensor type as"
                                     : "SDIGetSensorType couldn't detirmine sensor type"));
    DSClose(port);
    server.reset();
  }
}

TEST_P(SensorAccess, SetTypeSendsTheCharacterOrTheSensorsOwnFamilyMember) {
  struct Case {
    char own;
    uint32_t code;
    int result;
    const char* sent;  // nothing sent: null
  };
  const Case cases[] = {
      {'y', 261, 1, "?X9 y!"},
      {'l', 261, 1, "?X9 l!"},
      {'p', 261, sdi::kNotConfirmed, nullptr},
      {'t', 262, 1, "?X9 t!"},
      {'e', 262, 1, "?X9 e!"},
      {'z', 262, sdi::kNotConfirmed, nullptr},
      {'s', 260, 1, "?X9 s!"},
      {'y', 260, sdi::kNotConfirmed, nullptr},
      {'f', 263, 1, "?X9 f!"},
      {0, 263, sdi::kNotConfirmed, nullptr},
      {'^', 122, 1, "?X9 z!"},
      {'z', 0, sdi::kOutOfRange, nullptr},
      {'z', 255, sdi::kOutOfRange, nullptr},
      // Not a family and no character: it would be cut to some unrelated character.
      {'z', 300, sdi::kOutOfRange, nullptr},
  };
  Serve("pelmirat-omb3");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.own) + " " + std::to_string(c.code));
    const size_t before = SensorCommands().size();
    sdi.typeChar = c.own;
    EXPECT_EQ(sdi.SDISetSensorType(c.code), c.result);
    const auto commands = SensorCommands();
    if (c.sent != nullptr) {
      ASSERT_EQ(commands.size(), before + 1);
      EXPECT_EQ(commands.back(), c.sent);
      EXPECT_EQ(Held().typeChar, c.sent[4]);
    } else {
      EXPECT_EQ(commands.size(), before);
    }
  }
  EXPECT_TRUE(Logged("SDISetSensorType didn't get a valid TLQ Sensor type"));
  EXPECT_TRUE(Logged("SDISetSensorType successfully set sensor type to \"z\""));
}

TEST_P(SensorAccess, SetAllOfAnOmb3IsSerialNumberAndAddress) {
  Serve("pelmirat-omb3");
  ASSERT_EQ(sdi.SDIGetAll(), 1);
  // What a rewritten sensor holds, at the new firmware's address '0'.
  OnSensor([](sim::Sdi12Sensor& s) {
    s.config().serialNumber.clear();
    return 0;
  });
  sdi.address = '0';
  EXPECT_EQ(sdi.SDISetAll(), 1);
  EXPECT_TRUE(Sent("?X#R3-10442!"));
  EXPECT_TRUE(Sent("0A0!"));
  EXPECT_TRUE(Logged("SDISetSensorCalibration skipped OMB-3"));
  EXPECT_EQ(Held().serialNumber, "R3-10442");

  // A refused serial number does not matter; the address change's result does.
  sdi.address = '7';
  OnSensor([](sim::Sdi12Sensor& s) {
    s.config().address = '0';
    return 0;
  });
  EXPECT_EQ(sdi.SDISetAll(), 1);
  EXPECT_EQ(Held().address, '7');
}

TEST_P(SensorAccess, SetAllReportsTheCalibrationFailureFirst) {
  Serve("pelmirat-tlq4");
  ASSERT_EQ(sdi.SDIGetAll(), 1);
  // The calibration writes go unanswered; the address change still succeeds.
  OnSensor([](sim::Sdi12Sensor& s) {
    s.config().hasCalibration = false;
    return 0;
  });
  sdi.timeout = 100;
  sdi.tries = 2;
  EXPECT_EQ(sdi.SDISetAll(), sdi::kAttemptSilent);
  EXPECT_TRUE(Logged("SDISetSensorCalibration recieved error -22 for X5"));
  EXPECT_TRUE(Logged("SDISetSensorCalibration did not set sensor calibration"));
}

TEST_P(SensorAccess, RefusedWritesAreTriedAgainAndReported) {
  Serve("pelmirat-tlq4",
        [](sim::SensorReaderConfig& config) { config.sensor.refuseWrites = true; });
  ASSERT_EQ(sdi.SDIGetAll(), 1);
  sdi.tries = 3;
  EXPECT_EQ(sdi.SDISetSensorSN(), sdi::kRefused);
  EXPECT_EQ(sdi.SDISetSensorCalibration(), sdi::kRefused);
  const auto commands = SensorCommands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "?X#T4-55120!"), 3);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "?X50.0 1.0021 0.0 0.9987!"), 3);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "?Xb25.0 0.0031 1.0!"), 3);
  EXPECT_TRUE(Logged("SDISetSensorCalibration did not set sensor calibration"));

  // Nothing to send is nothing done, and nothing goes out.
  sdi.sn.fill('\0');
  EXPECT_EQ(sdi.SDISetSensorSN(), 0);
  EXPECT_EQ(sdi.SDISetSensorCalibration(""), 0);
  EXPECT_EQ(SensorCommands().size(), commands.size());
  EXPECT_TRUE(Logged("SDISetSensorSN didn't find a valid serial number"));
  EXPECT_TRUE(Logged("SDISetSensorCalibration doesn't have a valid X5 calibration string"));
}

TEST_P(SensorAccess, AValueHoldingTheCommandsEndIsNeverSent) {
  // Read back from a noisy line, a '!' inside a value would end the write early: the sensor
  // would keep "T4" as its serial number and take the rest as another command.
  Serve("pelmirat-tlq4");
  ASSERT_EQ(sdi.SDIGetAll(), 1);
  const sim::Sdi12SensorConfig before = Held();
  CopyTruncated(sdi.sn, "T4!-55120");
  EXPECT_EQ(sdi.SDISetSensorSN(), sdi::kOutOfRange);
  EXPECT_EQ(sdi.SDISetSensorCalibration("0.0 1.0021!0.0 0.9987"), sdi::kOutOfRange);
  for (const std::string& command : SensorCommands()) {
    EXPECT_EQ(command.find('!'), command.size() - 1) << command;
  }
  EXPECT_EQ(Held().serialNumber, before.serialNumber);
  EXPECT_EQ(Held().calibration, before.calibration);
  EXPECT_TRUE(Logged("WriteLoop did not send \"?X#T4!-55120!\": the value holds '!'"));
}

TEST_P(SensorAccess, ReopenedPortPutsTheReaderBackOnItsCommandLine) {
  Serve("pelmirat-7ka");
  ASSERT_EQ(sdi.SDIInvokeVeskBSL(), 1);
  auto reader = [this] {
    return server->WithModel<sim::SensorReaderModel>(
        [](sim::SensorReaderModel& m) { return m.mode(); });
  };
  ASSERT_TRUE(Eventually([&] { return reader() == sim::ReaderMode::kTransparent; }));
  // Another program that finds the port held (the busy-port check of a port list) is no new
  // connection: the line to the sensor's boot loader stays as it is.
  {
    PosixSerialBackend otherBackend;
    VeskSerial other(otherBackend);
    EXPECT_EQ(DSOpen(other, server->portPath(), 9600), -5);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(reader(), sim::ReaderMode::kTransparent);
  DSClose(port);
  ASSERT_EQ(DSOpen(port, server->portPath(), 9600), 1);
  EXPECT_TRUE(Eventually([&] { return reader() == sim::ReaderMode::kCommandLine; }));
  // The sensor is left as it was: in its boot loader.
  EXPECT_EQ(OnSensor([](sim::Sdi12Sensor& s) { return s.bootLoader().mode(); }),
            sim::BootloaderMode::kConnected);
}

TEST_P(SensorAccess, BootLoaderStartAndItsAbsence) {
  Serve("pelmirat-7ka",
        [](sim::SensorReaderConfig& config) { config.sensor.bootLoader.hasBootLoader = false; });
  EXPECT_EQ(sdi.SDIInvokeVeskBSL(), sdi::kNoBootLoader);
  EXPECT_EQ(Wire(), "|?B!");
  EXPECT_TRUE(Logged("SDIInvokeVeskBSL: sensor reported a missing VeskBSL"));
  EXPECT_EQ(sdi.tries, 5u);
  EXPECT_EQ(sdi.timeout, 2000u);
  DSClose(port);

  Serve("pelmirat-7ka");
  EXPECT_EQ(sdi.SDIInvokeVeskBSL(), 1);
  EXPECT_EQ(Wire(), "|?B!]P");
  EXPECT_TRUE(Eventually([this] {
    return OnSensor([](sim::Sdi12Sensor& s) {
      return s.bootLoader().mode() == sim::BootloaderMode::kConnected;
    });
  }));
  // The firmware no longer runs: SDI-12 goes unanswered.
  Write("[");
  sdi.timeout = 100;
  EXPECT_EQ(sdi.SDICheckBinary(), sdi::kNoAnswer);
  EXPECT_TRUE(Logged("SDICheckBinary recieved error -21"));
}

INSTANTIATE_TEST_SUITE_P(AnswerEnds, SensorAccess,
                         testing::Values(AnswerEnd::kCrLf, AnswerEnd::kCr), AnswerEndName);

}  // namespace
}  // namespace vesk::test
