// The attempt rules of the single command exchange every device operation rests on.
#include <string>
#include <vector>

#include "device/channel/protocol_codes.h"
#include "protocol_fixture.h"

namespace vesk::test {
namespace {

// Each row is one scenario: the faults placed on "get -w", whether the device echoes commands, the
// expected result, how many attempts reached the device, and what the answer buffer holds
// afterwards.
struct AttemptCase {
  const char* what;
  // Each fault is a command, the answer to give, and how many times to give it, where -1 means
  // every time.
  std::vector<sim::CommandFault> faults;  // how the device answers "get -w"
  bool echo;
  // On success this is the answer's length: "\r600\r>" has six characters, hence 6.
  int result;    // DeviceCommand's result
  int attempts;  // how often "get -w" reached the device
  const char* answer;
};

class DeviceCommandAttempts : public ProtocolOnSim {};

// At most three attempts are made, and a refusal or a silence leads to another. The last attempt
// decides the result: silent then refused is kRefused, refused then silent is kAttemptSilent, and
// silent throughout is kNoAnswer. An echo or an empty answer ends the exchange after one attempt.
TEST_F(DeviceCommandAttempts, FollowTheAnswerOfEachAttempt) {
  const std::string ok = "\r600\r>";
  const std::string refused = "\rERROR\r>";
  const AttemptCase cases[] = {
      {"answered", {}, false, 6, 1, "\r600\r>"},
      {"refused every time", {{"get -w", refused, -1}}, false, proto::kRefused, 3, ""},
      {"a question mark anywhere", {{"get -w", "\r6?0\r>", -1}}, false, proto::kRefused, 3, ""},
      {"unsupported", {{"get -w", "\rUnsupported\r>", -1}}, false, proto::kRefused, 3, ""},
      {"refused once, then answered", {{"get -w", refused, 1}}, false, 6, 2, "\r600\r>"},
      {"silent twice, then refused",
       {{"get -w", "", 2}, {"get -w", refused, -1}},
       false,
       proto::kRefused,
       3,
       ""},
      {"silent twice, then answered", {{"get -w", "", 2}}, false, 6, 3, "\r600\r>"},
      {"refused, then silent",
       {{"get -w", refused, 1}, {"get -w", "", -1}},
       false,
       proto::kAttemptSilent,
       3,
       ""},
      {"silent every time", {{"get -w", "", -1}}, false, proto::kNoAnswer, 3, ""},
      {"echoed", {}, true, proto::kEchoed, 1, ""},
      {"only its prompt", {{"get -w", "\r\r>", -1}}, false, proto::kEmptyAnswer, 1, "\r\r>"},
  };
  for (const AttemptCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The device is served afresh for each row, so its faults and its attempt log start clean.
    ServePreset("rvan", [&c](sim::CommandLineDeviceConfig& config) {
      config.faults = c.faults;
      config.echoCommands = c.echo;
      config.settings["w"] = "600";
    });
    // An echoing device already fails ConnectDevice with kEchoed.
    ASSERT_EQ(Connect(), c.echo ? proto::kEchoed : proto::kOk);
    if (c.echo) {
      // Echoed commands already fail the connection; open the port to ask directly.
      ASSERT_EQ(DSOpen(protocol, server->portPath(), 9600), 1);
    }
    // The "untouched" fill shows that every row overwrites the buffer, and each failing row leaves
    // it empty.
    char answer[64] = "untouched";
    size_t length = sizeof answer;
    uint32_t elapsed = 0;
    const int rc = protocol.DeviceCommand("get -w\r", '>', 300, answer, &length, &elapsed);
    EXPECT_EQ(rc, c.result);
    EXPECT_EQ(Count(Lines(), "get -w"), c.attempts);
    EXPECT_STREQ(answer, c.answer);
    EXPECT_EQ(length, std::string(c.answer).size());
    // Disconnecting and closing here lets the next row's connection open the port again.
    protocol.DisconnectDevice(false);
    DSClose(protocol);
  }
}

TEST_F(DeviceCommandAttempts, LongAnswerIsCutToTheBufferButCountedWhole) {
  ServePreset("rvan", [](sim::CommandLineDeviceConfig& config) {
    config.settings["site"] = "ABCDEFGHIJKLMNOP";
  });
  ASSERT_EQ(Connect(), proto::kOk);
  char answer[8];
  size_t length = sizeof answer;
  const int rc = protocol.DeviceCommand("get -site\r", '>', 1500, answer, &length, nullptr);
  // The answer has 19 bytes in all. The return value counts every byte, but the 8-byte buffer
  // keeps only 7 characters and the terminator. The log reports the 19-7 = 12 bytes that were
  // lost.
  EXPECT_EQ(rc, 19);
  EXPECT_STREQ(answer, "\rABCDEF");
  EXPECT_EQ(length, 7u);
  EXPECT_TRUE(Logged("DeviceCommand got 12 more bytes than expected (get -site\r)"));
}

TEST_F(DeviceCommandAttempts, LongAnswerToASetIsLoggedWithoutTheValueSent) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  char answer[2];
  size_t length = sizeof answer;
  EXPECT_GT(protocol.DeviceCommand("set -passwd s3cret\r", '>', 1500, answer, &length, nullptr), 0);
  // For a set command, the log names only the command and option, so the password sent never
  // reaches the log.
  EXPECT_TRUE(Logged("more bytes than expected (set -passwd)"));
  EXPECT_FALSE(Logged("s3cret"));
}

class RecordingHooks final : public ProtocolHooks {
 public:
  void EchoHook(std::string_view text) override { echoed.emplace_back(text); }
  std::vector<std::string> echoed;
};

// In echoMode, the value 2 sends the outgoing command to the hook and the value 1 sends the
// answer. The command comes first, and mode 0 sends nothing.
TEST_F(DeviceCommandAttempts, EchoModeChoosesWhatTheHookHears) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  RecordingHooks hooks;
  protocol.SetHooks(&hooks);
  for (int8_t mode : {0, 1, 2, 3}) {
    hooks.echoed.clear();
    options.echoMode = mode;
    ASSERT_EQ(protocol.ConfigureProtocol(&options, true), proto::kOk);
    // Null buffer and length pointers are accepted here, and the hook still hears the answer.
    protocol.DeviceCommand("get -w\r", '>', 1500, nullptr, nullptr, nullptr);
    std::vector<std::string> expected;
    if (mode & 2) {
      expected.push_back("get -w\r");
    }
    if (mode & 1) {
      expected.push_back("\r600\r>");
    }
    EXPECT_EQ(hooks.echoed, expected) << "echoMode " << int(mode);
  }
  // The hooks are detached before the local RecordingHooks goes out of scope.
  protocol.SetHooks(nullptr);
}

}  // namespace
}  // namespace vesk::test
