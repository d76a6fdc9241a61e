// The fuzz build's clock: nothing here waits. Every reading of the millisecond counter moves it on
// a little and every pause moves it by its length, so a time-out passes after a few turns of the
// loop that waits for it and a device that never answers costs no real time. It takes the place
// of serial/timing.cpp in the fuzz build only.
#include <atomic>

#include "serial/timing.h"

namespace vesk {
namespace {

// The counter moves by this much each time it is read: a polling loop ends its time-out in a few
// hundred turns at most.
constexpr uint32_t kTickStepMs = 7;

std::atomic<uint32_t>& Counter() {
  static std::atomic<uint32_t> counter{0};
  return counter;
}

bool PassTime(uint32_t ms, InputSignal* input) {
  if (input != nullptr && input->WaitReadable(std::chrono::milliseconds(0))) {
    return true;
  }
  Counter() += ms;
  return false;
}

}  // namespace

bool SleepingPump::Wait(std::chrono::milliseconds timeout, InputSignal* input) {
  return PassTime(static_cast<uint32_t>(timeout.count()), input);
}

MessagePump& DefaultPump() {
  static SleepingPump pump;
  return pump;
}

uint32_t TickMs() {
  return Counter() += kTickStepMs;
}

int32_t DelayMs(uint32_t ms, MessagePump& /*pump*/) {
  PassTime(ms, nullptr);
  return 0;
}

bool DelayUntilInput(uint32_t ms, MessagePump& /*pump*/, InputSignal& input) {
  return PassTime(ms, &input);
}

int32_t LocalTimeOffset(std::time_t /*when*/) {
  return 0;
}

int32_t LocalTimeOffset() {
  return 0;
}

}  // namespace vesk
