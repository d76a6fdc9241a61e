// Numbers for devices and settings files under a decimal-comma locale: written with a point and
// read with one, as the devices and the files of other computers hold them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "device/channel/answer_parsing.h"
#include "device/sdi12/sdi12_answers.h"
#include "device/settings_file/settings_file.h"
#include "support/comma_locale.h"
#include "text/c_numbers.h"

namespace vesk::test {
namespace {

// Each test runs under CommaLocale. When it cannot become active, the test is skipped rather than
// passing under a point locale.
class CommaLocaleNumbers : public testing::Test {
 protected:
  void SetUp() override {
    if (!locale.active()) {
      GTEST_SKIP() << "no decimal-comma locale (de_DE.UTF-8) on this machine";
    }
  }
  CommaLocale locale;
};

TEST_F(CommaLocaleNumbers, WrittenWithAPoint) {
  // With true as the third argument, a plus sign is written for non-negative values, zero
  // included.
  EXPECT_EQ(FormatFixed(46.7, 5, true), "+46.70000");
  EXPECT_EQ(FormatFixed(-122.54321, 5, true), "-122.54321");
  EXPECT_EQ(FormatFixed(0.0, 5, true), "+0.00000");
  EXPECT_EQ(FormatFixed(3.26, 2), "3.26");
  EXPECT_EQ(FormatScientific(-125.9273, 6), "-1.259273e+02");
  EXPECT_EQ(FormatScientific(0.0, 6), "0.000000e+00");
}

TEST_F(CommaLocaleNumbers, ReadWithAPoint) {
  struct Case {
    const char* text;
    double value;
    size_t used;  // 0: no number there
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The used count is the number of characters consumed. "46,7" stops at the comma after 2.
  // Overflow gives infinity of the matching sign and underflow gives 0, and both still consume the
  // whole text. Empty text, "abc" and "+-1" consume nothing. Leading whitespace counts, so "\t.5"
  // uses 3.
  const Case cases[] = {
      {"+46.70000", 46.7, 9}, {" -122.54321\r>", -122.54321, 11},
      {"2.5e-1 7", 0.25, 6},  {"46,7", 46, 2},
      {"1e999", inf, 5},      {"-1e999", -inf, 6},
      {"1e-999", 0, 6},       {"", 0, 0},
      {"abc", 0, 0},          {"+-1", 0, 0},
      {"\t.5", 0.5, 3},
  };
  for (const Case& c : cases) {
    // The value starts at 0, so rows that expect 0 hold whether or not ReadCNumber writes it.
    double value = 0;
    EXPECT_EQ(ReadCNumber(c.text, value), c.used) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(ReadDouble(" -122.54321\r>"), -122.54321);
  EXPECT_EQ(ReadDouble("46.70000\r>"), 46.7);
}

TEST_F(CommaLocaleNumbers, NineNumberCalibrationStillConverts) {
  // The converted fields must still carry decimal points while the comma locale is active.
  EXPECT_EQ(ConvertNineValueCalibration("0.125 412.5 3688.2 0 101.3 99.7 0 0 25.0"),
            "0.125 -1.259273e+02 3.052783e-01 0.000000e+00 100.5 25.0");
}

TEST_F(CommaLocaleNumbers, ALoggersPositionInTheSettingsFile) {
  DeviceInfo d;
  d.validMask = ~0u;
  d.lat = 46.7;
  d.lon = -122.54321;
  const std::string text = WriteLoggerInfo(d);
  // Latitude and longitude are written with a sign, five decimals and a CRLF line end. They must
  // read back as exactly the values written.
  EXPECT_NE(text.find("lat=\"+46.70000\"\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("lon=\"-122.54321\"\r\n"), std::string::npos) << text;
  double lat = 0;
  double lon = 0;
  ASSERT_TRUE(FindDoubleValue(text, "lat", &lat));
  ASSERT_TRUE(FindDoubleValue(text, "lon", &lon));
  EXPECT_EQ(lat, 46.7);
  EXPECT_EQ(lon, -122.54321);
}

}  // namespace
}  // namespace vesk::test
