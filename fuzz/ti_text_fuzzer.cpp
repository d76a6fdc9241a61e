// TI-Text firmware files as a person may have edited them: the conversion into the image text, the
// image's segments and checksum, and the readable dump.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bsl/firmware_image.h"
#include "bsl/ti_text_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vesk::TITextConversion converted;
  if (vesk::ConvertTIText(text, converted) != 1) {
    return 0;
  }
  vesk::ImageSegments(converted.imageText);
  vesk::ImageChecksum(converted.imageText);
  vesk::FormatTIDump(converted.imageText, converted.vectors);
  return 0;
}
