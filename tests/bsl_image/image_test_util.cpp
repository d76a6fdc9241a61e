/*
 * Helpers for the image tests. One renders an image into device memory bytes, one splits text into
 * lines, one walks a dump's lines against the embedded image's fixed layout, and one locates files
 * in the source tree. The layout check uses the line splitter and reports only the first broken
 * line, counted from 1, or an empty string when everything matches.
 */
#include "image_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"
#include "text/hex_digits.h"

namespace vesk::test {
namespace {

// Accepts only uppercase hex digits; an empty line passes.
bool IsUpperHex(const std::string& line) {
  for (char c : line) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Memory starts as 0xFF and only addresses inside [base, base + size) are written; 64-bit
// addresses avoid wraparound near the top of the range. Each four-digit word puts its first two
// digits at the higher address, so "120F" at 0x8000 gives 0x0F at 0x8000 and 0x12 at 0x8001. A
// trailing group of fewer than four digits is skipped. Vectors are written last and override any
// segment bytes there.
std::vector<uint8_t> MemoryOf(const FirmwareImage& image, uint32_t base, size_t size) {
  std::vector<uint8_t> memory(size, 0xFF);
  auto put = [&](uint64_t address, uint8_t value) {
    if (address >= base && address - base < size) {
      memory[address - base] = value;
    }
  };
  for (const ImageSegment& segment : ImageSegments(image.imageText)) {
    const char* digits = image.imageText.data() + segment.textOffset;
    for (size_t w = 0; w + 4 <= segment.textLength; w += 4) {
      const uint8_t high = static_cast<uint8_t>(HexValue(digits[w]) * 16 + HexValue(digits[w + 1]));
      const uint8_t low =
          static_cast<uint8_t>(HexValue(digits[w + 2]) * 16 + HexValue(digits[w + 3]));
      put(uint64_t{segment.address} + w / 2, low);
      put(uint64_t{segment.address} + w / 2 + 1, high);
    }
  }
  for (size_t i = 0; i < kVectorCount; ++i) {
    put(kVectorTableStart + 2 * i, static_cast<uint8_t>(image.vectors[i] & 0xFF));
    put(kVectorTableStart + 2 * i + 1, static_cast<uint8_t>((image.vectors[i] >> 8) & 0xFF));
  }
  return memory;
}

// Splits at line feeds only, so carriage returns stay in the lines. A final line feed adds no
// empty line, "a\n\nb" gives "a", "", "b", and empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string CheckEmbeddedDumpLayout(const std::string& dump) {
  const std::vector<std::string> lines = LinesOf(dump);
  struct Block {
    const char* header;
    size_t lines;
  };
  // Each data line holds 32 digits, or 16 bytes. The three blocks therefore cover 31232, 448 and
  // 32 bytes.
  const Block blocks[] = {{"@08000", 1952}, {"@0FE00", 28}, {"@0FFC0", 2}};
  size_t at = 0;
  for (const Block& block : blocks) {
    if (at >= lines.size() || lines[at] != block.header) {
      return "line " + std::to_string(at + 1) + " should be " + block.header;
    }
    ++at;
    for (size_t i = 0; i < block.lines; ++i, ++at) {
      if (at >= lines.size() || lines[at].size() != 32 || !IsUpperHex(lines[at])) {
        return "line " + std::to_string(at + 1) + " should be 32 hex digits";
      }
    }
  }
  // A blank line, then the vector header and its two lines, must follow the last segment.
  const std::vector<std::string> tail = {"", "@FFE0", "3FFF3FFF800081283FFF812281228122",
                                         "8122812281223FFF812280DC81228354"};
  for (const std::string& expected : tail) {
    if (at >= lines.size() || lines[at] != expected) {
      return "line " + std::to_string(at + 1) + " should be \"" + expected + "\"";
    }
    ++at;
  }
  // The lines are all present by now, so the dump is non-empty; it must still end in a line feed.
  if (at != lines.size() || dump.back() != '\n') {
    return "the dump should end after the second vector line";
  }
  // Index 1984 is the second data line of the @0FFC0 block: 1 + 1952 + 1 + 28 + 1 + 1 lines come
  // before it. Its last four digits are checked.
  if (lines[1984].substr(28) != "AA55") {
    return "the @0FFC0 segment should end in AA55";
  }
  return "";
}

// The source directory comes from the VESKBSL_SOURCE_DIR macro, which must be defined when this
// file is compiled.
std::string SourcePath(const std::string& relative) {
  return std::string(VESKBSL_SOURCE_DIR) + "/" + relative;
}

}  // namespace vesk::test
