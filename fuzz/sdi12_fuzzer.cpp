// A digital sensor's SDI-12 answers and the conversions applied to them: the identification, the
// "-1" cleaning of a first calibration, the old nine-number calibration (which must never give a
// number a sensor cannot read back, such as "inf" or "nan") and the type names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/sdi12/sdi12_answers.h"
#include "device/sdi12/vesk_sdi12.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  vesk::AnswerValue(answer);
  vesk::ParseIdentification(answer);
  std::string cleaned(answer);
  vesk::ClearMinusOnes(cleaned);
  if (size > 0) {
    vesk::SensorTypeName(data[0]);
    vesk::IsSdiAddress(static_cast<char>(data[0]));
  }

  if (const auto converted = vesk::ConvertNineValueCalibration(answer)) {
    for (const char* word : {"inf", "nan", "INF", "NAN"}) {
      if (converted->find(word) != std::string::npos) {
        std::fprintf(stderr, "property: \"%s\" converted to \"%s\"\n", std::string(answer).c_str(),
                     converted->c_str());
        std::abort();
      }
    }
  }
  return 0;
}
