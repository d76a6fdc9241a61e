// The words and exit status bsl-flash gives a failure, from the step, the result and what the
// line carried: silence, a device without a boot loader, another speed, a refusal, noise, and a
// stop at each stage.
#include "cli/commands/bsl_flash_failures.h"

#include <gtest/gtest.h>

#include <string>

namespace vesk::cli {
namespace {

// One failure to explain: the step it stopped in, the result code, what was heard on the line, and
// the expected exit status and text.
struct FailureCase {
  const char* name;
  FlashStep step;
  int32_t code;
  LineEvidence line;
  int exitCode;
  const char* words;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

// Evidence that only counts the bytes received; zero bytes means silence.
LineEvidence Heard(size_t bytes) {
  LineEvidence e;
  e.bytes = bytes;
  return e;
}

// Twenty bytes were heard and they said the boot loader is missing.
LineEvidence Missing() {
  LineEvidence e = Heard(20);
  e.saidMissing = true;
  return e;
}

// All twelve bytes heard were unreadable, which points to another line speed.
LineEvidence Garbled() {
  LineEvidence e = Heard(12);
  e.unreadableBytes = 12;
  return e;
}

// Three answers were refusals and none succeeded after them.
LineEvidence RefusedEveryTime() {
  LineEvidence e = Heard(30);
  e.failedAnswers = 3;
  return e;
}

// The same refusals, but a later answer succeeded, which reads as line noise rather than a
// refusal.
LineEvidence TakenOnRetry() {
  LineEvidence e = RefusedEveryTime();
  e.goodAfterFailed = true;
  return e;
}

class FlashFailureWords : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FlashFailureWords, SayWhatHappened) {
  const FailureCase& c = GetParam();
  // The port name and the 9600 baud rate are passed in, so the words can name them.
  const FlashFailure failure = ExplainFlashFailure(c.step, c.code, "/dev/ttyUSB0", c.line, 9600);
  EXPECT_EQ(failure.exitCode, c.exitCode);
  EXPECT_NE(failure.message.find(c.words), std::string::npos) << failure.message;
}

// The same step and code give different exit statuses by evidence: -112 while connecting gives 11
// for silence, 5 for a missing boot loader, and 6 for unreadable bytes. A stop (-40) always gives
// 9, and its words depend on how far the update had got.
INSTANTIATE_TEST_SUITE_P(
    Failures, FlashFailureWords,
    ::testing::Values(FailureCase{"Silence", FlashStep::kConnect, -112, Heard(0), 11,
                                  "Nothing answered on /dev/ttyUSB0 (error -112)"},
                      FailureCase{
                          "Missing", FlashStep::kConnect, -112, Missing(), 5,
                          "\"VeskBSL MISSING\" (error -112).\nPlease contact Norquil for help."},
                      FailureCase{"OtherSpeed", FlashStep::kConnect, -112, Garbled(), 6,
                                  "could not be read at 9600 baud"},
                      FailureCase{"Refused", FlashStep::kEraseFlash, -1, RefusedEveryTime(), 7,
                                  "The device refused a command while erasing the flash memory"},
                      FailureCase{"Noise", FlashStep::kUpload, -1, TakenOnRetry(), 12,
                                  "Transmission errors on the line while writing the firmware"},
                      FailureCase{"GarbledAnswers", FlashStep::kEraseInfo, -1, Garbled(), 12,
                                  "it refused nothing"},
                      FailureCase{"StopWhileConnecting", FlashStep::kConnect, -40, Heard(3), 9,
                                  "Nothing was erased or written."},
                      FailureCase{"StopWhileErasing", FlashStep::kEraseFlash, -40, Heard(3), 9,
                                  "The flash memory is partly erased"},
                      FailureCase{"StopWhileWriting", FlashStep::kUpload, -40, Heard(3), 9,
                                  "only partly written"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlashFailureWords, AStopWhileConnectingNeverClaimsAPartlyWrittenMemory) {
  // Called without line evidence or a speed. Even then, a stop while connecting must not mention a
  // partly erased or written memory.
  const FlashFailure failure = ExplainFlashFailure(FlashStep::kConnect, -40, "COM3");
  EXPECT_EQ(failure.message.find("partly"), std::string::npos) << failure.message;
}

}  // namespace
}  // namespace vesk::cli
