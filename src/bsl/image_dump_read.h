// Reading back the readable dump that BSLWriteTIFile writes (see FormatTIDump): "@" and five
// address digits on a line, the segment's words high byte first in lines of 32 digits (a segment
// that ends inside a line runs on into the next "@"), then "\n@FFE0\n" and the 16 vectors in two
// lines of 32 digits.
//
// The dump carries no checksum, so its layout is checked exactly as the writer makes it: a file
// cut short anywhere lacks its vector table, and a digit added or lost changes a line's length.
// Such a file is refused with the line where the layout breaks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesk {

struct ImageDumpReading {
  std::string imageText;               // compact image text (segment addresses upper case)
  std::array<uint32_t, 16> vectors{};  // from the vector table
  std::string problem;                 // why the text was refused ("" when it was read)
};

// True for a text that can only be meant as a dump: it starts as one (an "@" line, or the vector
// table of an image without segments) and has no "q", which every TI-Text file ends with.
bool LooksLikeImageDump(std::string_view text);

// Reads `text` into `out`. Returns true, or false with `out.problem` saying where and why.
bool ReadImageDump(std::string_view text, ImageDumpReading& out);

}  // namespace vesk
