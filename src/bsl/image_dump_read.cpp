/*
 * Checks and reads a memory-dump text made of segments followed by a vector table. Each segment is
 * an "@" line with five hex digits, then lines of 32 hex digits; the table is "@FFE0" and two
 * 32-digit lines. DumpReader walks the text once, tracking its position and line count. It appends
 * each normalized segment header and its digits to imageText and decodes the table into sixteen
 * vector words. The first problem stops it with a message naming the line, and ReadImageDump
 * clears the output on failure.
 */
#include "bsl/image_dump_read.h"

#include <cctype>
#include <cstdio>

#include "bsl/firmware_image.h"
#include "bsl/ti_text_convert.h"

namespace vesk {
namespace {

constexpr size_t kDigitsPerLine = 32;
constexpr size_t kAddressDigits = 5;
constexpr size_t kDigitsPerWord = 4;
// The leading line feed is part of the marker because the last segment line ends right before it.
constexpr std::string_view kVectorHeader = "\n@FFE0\n";

bool IsHex(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Callers pass only digits already checked with IsHex.
uint32_t HexValue(std::string_view digits) {
  uint32_t value = 0;
  for (char c : digits) {
    const int digit = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

std::string CharacterName(char c) {
  const auto byte = static_cast<unsigned char>(c);
  char text[32];
  // Printable characters other than space are shown quoted; space, control and high bytes are
  // shown by their hex value.
  if (byte > ' ' && byte < 0x7F) {
    std::snprintf(text, sizeof text, "\"%c\"", c);
  } else {
    std::snprintf(text, sizeof text, "the byte 0x%02X", byte);
  }
  return text;
}

class DumpReader {
 public:
  DumpReader(std::string_view text, ImageDumpReading& out) : text_(text), out_(out) {}

  bool Read() {
    while (at_ < text_.size() && text_[at_] == '@') {
      if (!ReadSegment()) {
        return false;
      }
    }
    return ReadVectorTable();
  }

 private:
  bool Fail(std::string problem) {
    out_.problem = std::move(problem);
    return false;
  }
  bool FailAtLine(const std::string& what) { return Fail("line " + std::to_string(line_) + what); }
  bool CutShort() {
    return Fail("the file ends at line " + std::to_string(line_) +
                " before the vector table (\"@FFE0\"): it is cut short");
  }

  // "@" and five hex digits on a line of their own.
  bool ReadHeader() {
    const size_t start = at_ + 1;
    size_t end = start;
    while (end < text_.size() && IsHex(text_[end])) {
      ++end;
    }
    // Running out of digits at the end of the text is reported as a cut-short file, not as a bad
    // header.
    if (end == text_.size()) {
      return CutShort();
    }
    if (end - start != kAddressDigits || text_[end] != '\n') {
      return FailAtLine(": a segment starts with \"@\" and five hex digits on a line of their own");
    }
    const uint32_t address = HexValue(text_.substr(start, kAddressDigits));
    if (IsSkippedSegmentAddress(address)) {
      return FailAtLine(": no image holds a segment at " + std::string(text_.substr(at_, 6)) +
                        " (firmware files never rewrite that region)");
    }
    char header[8];
    // The header is rewritten in upper case with five digits, so "@0c000" enters imageText as
    // "@0C000".
    std::snprintf(header, sizeof header, "@%05X", static_cast<unsigned>(address));
    out_.imageText += header;
    at_ = end + 1;
    ++line_;
    return true;
  }

  // A segment's words: lines of 32 digits, the last one possibly shorter and running on into the
  // next "@" or ending where the vector table's line feed starts.
  bool ReadSegment() {
    if (!ReadHeader()) {
      return false;
    }
    size_t digits = 0;
    size_t column = 0;
    while (true) {
      if (at_ == text_.size()) {
        return CutShort();
      }
      const char c = text_[at_];
      if (IsHex(c)) {
        // A 33rd digit on one line is rejected, so every line except a segment's last holds
        // exactly 32 digits.
        if (column == kDigitsPerLine) {
          return FailAtLine(" is longer than 32 digits: the dump was edited");
        }
        out_.imageText += c;
        ++digits;
        ++column;
        ++at_;
        continue;
      }
      if (c == '@') {
        if (column == kDigitsPerLine) {
          return FailAtLine(" has no line feed after its 32 digits: the dump was edited");
        }
        break;
      }
      if (c == '\n') {
        // The vector table's line feed ends a short line (after a whole line it leaves an
        // empty one).
        const std::string_view rest = text_.substr(at_);
        if (rest.size() < kVectorHeader.size() && kVectorHeader.substr(0, rest.size()) == rest) {
          return CutShort();
        }
        // Only a short line may end at the vector table's line feed; a full line's own line feed
        // is consumed first, so the marker then begins at the next one.
        if (column != kDigitsPerLine && rest.substr(0, kVectorHeader.size()) == kVectorHeader) {
          break;
        }
        if (column != kDigitsPerLine) {
          return FailAtLine(" has " + std::to_string(column) +
                            " digits where the dump has 32: it was edited or cut");
        }
        column = 0;
        ++at_;
        ++line_;
        continue;
      }
      return FailAtLine(": " + CharacterName(c) + " is not a hex digit");
    }
    // Example: a segment of 30 digits fails here, since words have four digits and 30 is not a
    // multiple of four.
    if (digits % kDigitsPerWord != 0) {
      return FailAtLine(": the segment ends inside a word (words have four digits)");
    }
    return true;
  }

  // "\n@FFE0\n", two lines of 32 digits, and nothing after them.
  bool ReadVectorTable() {
    if (at_ == text_.size()) {
      return CutShort();
    }
    if (text_.substr(at_, kVectorHeader.size()) != kVectorHeader) {
      // A tail that is a prefix of the marker, such as "\n@FF", means the file was cut; anything
      // else is the wrong content.
      if (kVectorHeader.substr(0, text_.size() - at_) == text_.substr(at_)) {
        return CutShort();
      }
      return FailAtLine(": expected the vector table (\"@FFE0\")");
    }
    at_ += kVectorHeader.size();
    line_ += 2;
    size_t vector = 0;
    for (int row = 0; row < 2; ++row) {
      size_t column = 0;
      while (at_ < text_.size() && IsHex(text_[at_]) && column < kDigitsPerLine) {
        ++at_;
        ++column;
      }
      // Only the second row may end exactly at the end of the text; a first row ending there is a
      // cut file.
      if (at_ == text_.size() && !(row == 1 && column == kDigitsPerLine)) {
        return Fail("the file ends inside the vector table at line " + std::to_string(line_) +
                    ": it is cut short");
      }
      if (column != kDigitsPerLine || (at_ < text_.size() && text_[at_] != '\n')) {
        return FailAtLine(": the vector table has two lines of 32 hex digits");
      }
      // Each row gives eight four-digit words, so the two rows fill vectors 0 to 15.
      for (size_t i = at_ - kDigitsPerLine; i < at_; i += kDigitsPerWord) {
        out_.vectors[vector++] = HexValue(text_.substr(i, kDigitsPerWord));
      }
      // A line feed after the second row is allowed and consumed; anything after it fails below.
      if (at_ < text_.size()) {
        ++at_;
        ++line_;
      }
    }
    if (at_ != text_.size()) {
      return FailAtLine(": the dump ends with the vector table, but more follows");
    }
    return true;
  }

  std::string_view text_;
  ImageDumpReading& out_;
  size_t at_ = 0;
  int line_ = 1;
};

}  // namespace

bool LooksLikeImageDump(std::string_view text) {
  const bool startsAsDump = text.substr(0, 1) == "@" || text.substr(0, 2) == "\n@";
  // A 'q' or 'Q' anywhere rules the text out as a dump.
  return startsAsDump && text.find_first_of("qQ") == std::string_view::npos;
}

bool ReadImageDump(std::string_view text, ImageDumpReading& out) {
  out.imageText.clear();
  out.vectors.fill(kErasedWord);
  out.problem.clear();
  DumpReader reader(text, out);
  if (reader.Read()) {
    return true;
  }
  // On failure imageText and vectors are reset to their empty state, but the problem message is
  // kept for the caller.
  out.imageText.clear();
  out.vectors.fill(kErasedWord);
  return false;
}

}  // namespace vesk
