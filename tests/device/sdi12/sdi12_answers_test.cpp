// The rules for reading a sensor's answers, without a sensor.
#include <gtest/gtest.h>

#include "device/sdi12/sdi12_answers.h"
#include "device/sdi12/vesk_sdi12.h"

namespace vesk::test {
namespace {

TEST(Sdi12Answers, IdentificationFields) {
  struct Case {
    const char* answer;
    char address;
    const char* identity;
    uint32_t version;
  };
  const Case cases[] = {
      {"013NORQUIL 7KA   412SN0042\r", '0', "NORQUIL 7KA   412SN0042", 412},
      {"313NORQUIL OMB-3 326\r", '3', "NORQUIL OMB-3 326", 326},
      // The version digits end at the first non-digit; none at all is version 0.
      {"013NORQUIL OMB-3 3a6\r", '0', "NORQUIL OMB-3 3a6", 3},
      {"013NORQUIL OMB-3 \r", '0', "NORQUIL OMB-3 ", 0},
      // Cut to 36 characters, and at the carriage return.
      {"013NORQUIL TLQ-4 402ABCDEFGHIJKLMNOPQRSTUVWXYZ\r", '0',
       "NORQUIL TLQ-4 402ABCDEFGHIJKLMNOPQRS", 402},
      {"0\r", '0', "", 0},
      // An answer that starts with no valid address leaves the address at '0'.
      {"#13NORQUIL\r", '0', "NORQUIL", 0},
      // The line feed of the answer before, or a line end of any kind ahead of the address, is
      // no part of the answer: the fields keep their places.
      {"\n313NORQUIL 7KA   356\r\n", '3', "NORQUIL 7KA   356", 356},
      {"\r\n\r013NORQUIL OMB-3 326\r", '0', "NORQUIL OMB-3 326", 326},
  };
  for (const Case& c : cases) {
    const SensorIdentification id = ParseIdentification(c.answer);
    EXPECT_EQ(id.address, c.address) << c.answer;
    EXPECT_EQ(id.identity, c.identity) << c.answer;
    EXPECT_EQ(id.version, c.version) << c.answer;
  }
}

TEST(Sdi12Answers, ValueAfterTheAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"0 z\r", "z"},
      {"0z\r", "z"},
      {"0 1 2 3\r", "1 2 3"},
      {"01 2 3\r", "1 2 3"},
      {"0\r", ""},
      {"0", ""},
      {"0 \r", ""},
      {"", ""},
      {"0 SN1\r\n", "SN1"},
      // Never the address as a value's first character, whatever line end stood before it.
      {"\n0 1 2 3\r\n", "1 2 3"},
      {"\r\n0z\r", "z"},
      {"\n\r", ""},
  };
  for (const auto& [answer, value] : cases) {
    EXPECT_EQ(AnswerValue(answer), value) << answer;
  }
}

TEST(Sdi12Answers, AnswerLineRunsFromTheAddressToTheCarriageReturn) {
  const std::pair<const char*, const char*> cases[] = {
      {"0 z\r", "0 z\r"},
      {"0 z\r\n", "0 z\r"},
      {"\n0 z\r", "0 z\r"},
      {"\r\n\n0 z\r\n", "0 z\r"},
      // A late answer after this one's line end is not part of it.
      {"0OK\r\n0OK\r\n", "0OK\r"},
      // Cut short: what came, from the address on.
      {"\n0 1.5", "0 1.5"},
      // Line ends alone are no answer.
      {"\n", ""},
      {"\r\n", ""},
      {"", ""},
  };
  for (const auto& [received, answer] : cases) {
    EXPECT_EQ(AnswerLine(received), answer) << testing::PrintToString(received);
  }
}

TEST(Sdi12Answers, MinusOnesBecomePlusZeroOnlyAsValuesOfTheirOwn) {
  struct Case {
    const char* answer;
    const char* cleaned;
  };
  const Case cases[] = {
      {"0 -1 2 -1 -1\r", "0 +0 2 +0 +0\r"},
      {"0-1 5\r", "0+0 5\r"},
      // The three characters inside a longer number are part of it: 2.5e-1 is 0.25.
      {"0 2.5e-1 -12 -1.5 7-1 \r", "0 2.5e-1 -12 -1.5 7-1 \r"},
      // Only the first "-1" before a carriage return.
      {"0 3 -1\r -1\r", "0 3 +0\r -1\r"},
      {"0 1 2 3\r", "0 1 2 3\r"},
  };
  for (const Case& c : cases) {
    std::string text = c.answer;
    const bool changed = ClearMinusOnes(text);
    EXPECT_EQ(text, c.cleaned) << c.answer;
    EXPECT_EQ(changed, text != c.answer) << c.answer;
  }
}

TEST(Sdi12Answers, NineNumberCalibrationKeepsSix) {
  EXPECT_EQ(ConvertNineValueCalibration("0.125 412.5 3688.2 0 101.3 99.7 0 0 25.0"),
            "0.125 -1.259273e+02 3.052783e-01 0.000000e+00 100.5 25.0");
  EXPECT_EQ(ConvertNineValueCalibration("1 0 1000 0 2 4 0 0 -3"),
            "1.000 -0.000000e+00 1.000000e+00 0.000000e+00 3.0 -3.0");
  // What cannot be converted is left to the caller unchanged, never zeros or "inf".
  EXPECT_EQ(ConvertNineValueCalibration("0.250 -1.25e+02 2.5e-01 0 100.5 20.0"), std::nullopt);
  EXPECT_EQ(ConvertNineValueCalibration(""), std::nullopt);
  EXPECT_EQ(ConvertNineValueCalibration("1 5 5 0 1 1 0 0 2"), std::nullopt);
  // Numbers past a float's range, or "nan" itself, in the places copied through or computed.
  for (const char* text :
       {"1e39 1 2 3 4 5 6 7 8", "1 1 2 3 4 5 6 7 -1e39", "nan 1 2 3 4 5 6 7 8",
        "1 1 2 3 4 5 6 7 inf", "1 1 2 3 3e38 3e38 6 7 8", "1 -3e38 3e38 0 0 0 0 0 0"}) {
    EXPECT_EQ(ConvertNineValueCalibration(text), std::nullopt) << text;
  }
}

TEST(Sdi12Answers, SensorTypeNames) {
  const std::pair<uint32_t, const char*> cases[] = {
      {94, "OMB-3 Rain Gauge"},
      {95, "KC-8 Anemometer"},
      {102, "HU-7 Sensor"},
      {107, "14KB Sensor"},
      {108, "TLQ-9 Sensor"},
      {109, "NA-5R Sensor"},
      {112, "HU-6 Sensor"},
      {113, "NA-5 Sensor"},
      {116, "YPW Sensor"},
      {117, "Z9 Drain Gauge"},
      {118, "FX8 Sensor"},
      {119, "WH8 Sensor"},
      {120, "7KB Sensor"},
      {121, "TLQ-4 Sensor"},
      {122, "7KA Sensor"},
      {124, "QUORL-VK Sensor"},
      {126, "QUORL-VK Sensor"},
      {127, "QUORL-VK Sensor"},
      {125, "QV-NB Sensor"},
      {260, "PLI Family"},
      {261, "TLQ-4 or TLQ-9"},
      {262, "YPW Family"},
      {263, "Unknown Sensor (type 263)"},
      {0, "Unknown Sensor (type 0)"},
      {4294967295u, "Unknown Sensor (type 4294967295)"},
  };
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(SensorTypeName(code), name) << code;
  }
}

}  // namespace
}  // namespace vesk::test
