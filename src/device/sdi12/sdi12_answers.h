// Reading a digital sensor's SDI-12 answers: pure functions over the answer text, so the rules
// VeskSDI12 applies to what the sensor says can be checked without a sensor.
//
// An answer is what the sensor sent, starting with its address and ending in a carriage return,
// for example "0 1 1.44832 1.91683 2.35961 2.991\r". Sensors end their answers with a carriage
// return and a line feed; a line feed still on its way when the last answer was taken arrives
// ahead of the next one, so every reading here starts at the first character that is neither.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The answer in `received`: from the first character that is no carriage return or line feed up
// to and including the first carriage return after it (all of it when none follows). What stands
// before belongs to the previous answer's line end, what follows to this one's.
std::string_view AnswerLine(std::string_view received);

// The value part of an answer: from its second character (from its third when the second is
// white space), up to the first carriage return.
std::string_view AnswerValue(std::string_view answer);

// What the identification answer ("?I!") tells: address, "13", vendor (8), model (6),
// version (3), then anything the sensor adds.
struct SensorIdentification {
  char address = '0';    // the first character, when it is a valid SDI-12 address
  std::string identity;  // from the fourth character on, at most 36, up to the carriage return
  uint32_t version = 0;  // characters 18 to 20 read as a decimal number (non-digits end it)
};
SensorIdentification ParseIdentification(std::string_view answer);

// True for the characters an SDI-12 sensor can have as its address: '0'-'9', 'A'-'Z', 'a'-'z'.
bool IsSdiAddress(char c);

// Replaces the "-1" values of a first-calibration answer by "+0": every "-1 " and the first
// "-1\r" that stand as a value of their own (after the address or white space). The same three
// characters ending a longer number, such as the exponent of "2.5e-1 ", are part of that number
// and stay as they are. True when anything was replaced.
bool ClearMinusOnes(std::string& answer);

// An old nine-number calibration "f1 ... f9" rewritten as the six numbers newer firmware takes:
// "%0.3f %0.6e %0.6e %0.6e %0.1f %0.1f" with f1, -1000*f2/(f3-f2), 1000/(f3-f2), 0,
// (f5+f6)/2 and f9, in single precision. Nothing when the text does not hold nine numbers or
// the second and third are equal (the result would not be numbers), so the caller keeps the
// text it has instead of writing zeros or "inf" into the sensor.
std::optional<std::string> ConvertNineValueCalibration(std::string_view text);

}  // namespace vesk
