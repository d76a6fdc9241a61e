/*
 * Tests DelayMs, which sleeps through short pauses and hands longer ones to a MessagePump, and
 * LocalTimeOffset. ScopedTimeZone sets TZ for one block of LocalTimeOffset checks and restores the
 * old TZ afterwards, so each block sees only its own zone rules.
 */
#include "serial/timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vesk {
namespace {

// Counts its Wait calls and notes whether any came with an input signal, then delegates to
// SleepingPump so the delay still lasts its full time.
class RecordingPump final : public MessagePump {
 public:
  bool Wait(std::chrono::milliseconds timeout, InputSignal* input) override {
    ++calls;
    sawInput = sawInput || input != nullptr;
    return SleepingPump().Wait(timeout, input);
  }
  int calls = 0;
  bool sawInput = false;
};

// The checks fix the boundary: 169 ms gives no pump call, and 170 ms gives at least one.
TEST(DelayMs, ShortPausesAreSleepsAndLongOnesPump) {
  RecordingPump pump;
  EXPECT_EQ(DelayMs(169, pump), 0);
  EXPECT_EQ(pump.calls, 0);
  // The subtraction on uint32_t stays correct even if the tick count wraps between the two reads.
  const uint32_t start = TickMs();
  EXPECT_EQ(DelayMs(170, pump), 0);
  EXPECT_GE(pump.calls, 1);
  EXPECT_GE(TickMs() - start, 170u);
}

class ScopedTimeZone {
 public:
  // Any TZ already set is saved so the destructor can restore it rather than unset it. tzset makes
  // the C library reread TZ.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) {
      saved_ = old;
      hadZone_ = true;
    }
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadZone_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string saved_;
  bool hadZone_ = false;
};

std::time_t Utc(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  // timegm reads the fields as UTC, so the instant does not depend on the zone under test.
  return timegm(&t);
}

TEST(LocalTimeOffset, FollowsTheZoneAndDaylightSaving) {
  {
    ScopedTimeZone pacific("PST8PDT,M3.2.0,M11.1.0");
    // January is standard time, UTC−8: −8 × 3600 = −28800 s. July is daylight time, −7 × 3600 =
    // −25200 s.
    EXPECT_EQ(LocalTimeOffset(Utc(2015, 1, 15)), -28800);
    EXPECT_EQ(LocalTimeOffset(Utc(2015, 7, 15)), -25200);
  }
  {
    ScopedTimeZone utc("UTC0");
    EXPECT_EQ(LocalTimeOffset(Utc(2015, 7, 15)), 0);
  }
  {
    ScopedTimeZone india("IST-5:30");
    // POSIX TZ signs are reversed, so "IST-5:30" is UTC+5:30, which is 5.5 × 3600 = 19800 s.
    EXPECT_EQ(LocalTimeOffset(Utc(2015, 7, 15)), 19800);
  }
  {
    // Lord Howe Island: UTC+10:30, and only 30 minutes more in its summer.
    ScopedTimeZone lordHowe("LHST-10:30LHDT-11,M10.1.0,M4.1.0");
    // July is the southern winter: 10.5 h = 37800 s. In January daylight time adds only 30
    // minutes: 11 h = 39600 s.
    EXPECT_EQ(LocalTimeOffset(Utc(2015, 7, 15)), 37800);
    EXPECT_EQ(LocalTimeOffset(Utc(2015, 1, 15)), 39600);
  }
}

}  // namespace
}  // namespace vesk
