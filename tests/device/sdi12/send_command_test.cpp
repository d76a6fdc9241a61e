// One SDI-12 exchange through the reader: the attention character, the bus probe after a silent
// try and the switching of the attention, as the bytes reach the reader.
#include <gtest/gtest.h>

#include "models/scripted_peer.h"
#include "sensor_fixture.h"

namespace vesk::test {
namespace {

class SendCommand : public SensorThroughReader {};

const char kIdentification[] = "013NORQUIL OMB-3 325R3-10442\r";

TEST_P(SendCommand, RetriesProbesAndAttentionOnTheWire) {
  struct Case {
    const char* name;
    int silentCommands;
    bool neverAnswers;
    uint32_t tries;
    const char* wire;
    int result;  // > 0: the identification's length
  };
  const int answered = static_cast<int>(sizeof kIdentification - 1);
  const Case cases[] = {
      {"answers at once", 0, false, 5, "|?I!", answered},
      // After an answered probe the command goes again at once, without the attention.
      {"second try", 1, false, 5, "|?I!|||?!?I!", answered},
      // ... and the third try has it again.
      {"third try", 2, false, 5, "|?I!|||?!?I!|||?!|?I!", answered},
      {"never on any try", 9, false, 5, "|?I!|||?!?I!|||?!|?I!|||?!?I!|||?!|?I!|||?!",
       sdi::kAttemptSilent},
      {"probe silent too", 0, true, 5, "|?I!|||?!", sdi::kNoAnswer},
      // One try and a silent command: the probe's answer is no answer to the command.
      {"single silent try", 1, false, 1, "|?I!|||?!", sdi::kAttemptSilent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("pelmirat-omb3", [&c](sim::SensorReaderConfig& config) {
      config.sensor.silentCommands = c.silentCommands;
      config.sensor.neverAnswers = c.neverAnswers;
    });
    sdi.tries = c.tries;
    char answer[64] = "stale";
    size_t length = sizeof answer;
    uint32_t elapsed = 0;
    EXPECT_EQ(sdi.SDISendCommand("?I!", answer, &length, &elapsed), c.result);
    EXPECT_EQ(Wire(), c.wire);
    if (c.result > 0) {
      EXPECT_STREQ(answer, kIdentification);
      EXPECT_EQ(length, sizeof kIdentification - 1);
    } else {
      EXPECT_STREQ(answer, "");
      EXPECT_EQ(length, 0u);
    }
    EXPECT_GT(elapsed, 0u);
    DSClose(port);
    server.reset();
  }
}

TEST_P(SendCommand, ShortBufferGetsTheStartAndTheCountOfAllBytes) {
  Serve("pelmirat-omb3");
  char answer[6];
  size_t length = sizeof answer;
  EXPECT_EQ(sdi.SDISendCommand("?I!", answer, &length, nullptr),
            static_cast<int>(sizeof kIdentification - 1));
  EXPECT_STREQ(answer, "013NO");
  EXPECT_EQ(length, 5u);
  EXPECT_TRUE(Logged("VeskSDI12: SDISendCommand sent \"?I!\"\r\n"));
  EXPECT_TRUE(Logged("VeskSDI12: SDISendCommand recieved \"013NORQUIL OMB-3 325R3-10442\r\"\r\n"));
  EXPECT_TRUE(Logged("VeskSDI12: DeviceCommand got 24 more bytes than expected (?I!)\r\n"));
}

TEST_P(SendCommand, ClosedPortEndsWithTheSerialFailure) {
  Serve("pelmirat-omb3");
  DSClose(port);
  char answer[16];
  size_t length = sizeof answer;
  EXPECT_EQ(sdi.SDISendCommand("?I!", answer, &length, nullptr), kSerialFailed);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(Logged("VeskSDI12: SDISendCommand got unexpected response (-21) from DCommWrite"));
  EXPECT_EQ(Wire(), "");
}

// Answers that are neither "OK" nor "ERROR", from a sensor a script plays.
TEST_P(SendCommand, AnswersThatConfirmNothing) {
  auto peer = std::make_unique<sim::ScriptedPeer>();
  peer->When("?X5", "0OK\r").When("?Xb", "0\r").When("?X#!", "0 \r").When("?X#", "0\r");
  ServeModel(std::move(peer));
  sdi.tries = 2;
  sdi.typeChar = 'z';
  CopyTruncated(sdi.calibration, "1 2 3");
  CopyTruncated(sdi.calibration2, "4 5 6");
  // The first calibration went in, the second never did: that is no success.
  EXPECT_EQ(sdi.SDISetSensorCalibration(), sdi::kAttemptSilent);
  EXPECT_TRUE(
      Logged("SDISetSensorCalibration successfully set sensor X5 calibration to \"1 2 3\""));
  EXPECT_TRUE(Logged("SDISetSensorCalibration did not set sensor calibration"));
  // A blank after the address and nothing else is no serial number.
  EXPECT_EQ(sdi.SDIGetSensorSN(), 0);
  EXPECT_EQ(TextOf(sdi.sn), "");
  CopyTruncated(sdi.sn, "SN7");
  EXPECT_EQ(sdi.SDISetSensorSN(), sdi::kAttemptSilent);
}

INSTANTIATE_TEST_SUITE_P(AnswerEnds, SendCommand, testing::Values(AnswerEnd::kCrLf, AnswerEnd::kCr),
                         AnswerEndName);

}  // namespace
}  // namespace vesk::test
