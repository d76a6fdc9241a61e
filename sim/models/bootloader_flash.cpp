/*
 * Models the device flash as a byte array that covers the 16-bit addresses and any main flash
 * above them, with 0xFF as the erased value. LayoutFor derives the regions, and SegmentOf and
 * Programmable decide from them where erasing and programming are allowed. Program can only clear
 * bits and counts each write over unerased bits in dirtyBytes_. Contents and SetContents turn the
 * array into hex text and back for saved state, and CompareWithImage reads compact image text and
 * checks it word by word against the flash.
 */
#include "models/bootloader_flash.h"

#include <algorithm>
#include <cstdio>
#include "text/hex_digits.h"

namespace vesk::sim {
namespace {

// An old firmware's bytes: varied, and never 0xFF, so that an unerased byte cannot pass for an
// erased one.
uint8_t OldByte(uint32_t address) {
  const auto b = static_cast<uint8_t>((address * 0x9Du + (address >> 8) * 0x3Bu) & 0xFF);
  // 0xFF is replaced so that no old byte reads as erased.
  return b == 0xFF ? 0x7E : b;
}

// Reads `count` hex digits at `at`; false when one is not a hex digit or the text ends.
bool ReadHex(std::string_view text, size_t at, size_t count, uint32_t& value) {
  // A run cut short by the end of the text fails before any digit is read.
  if (at + count > text.size()) {
    return false;
  }
  value = 0;
  for (size_t i = 0; i < count; ++i) {
    const int v = HexValue(text[at + i]);
    if (v < 0) {
      return false;
    }
    value = value * 16 + static_cast<uint32_t>(v);
  }
  return true;
}

}  // namespace

FlashLayout LayoutFor(uint32_t infoStart, uint32_t infoSegmentSize, uint32_t flashStart,
                      uint32_t flashEnd, bool extendedAddresses) {
  FlashLayout layout;
  layout.infoStart = infoStart;
  // A segment size of zero falls back to 128.
  layout.infoSegmentSize = infoSegmentSize == 0 ? 128 : infoSegmentSize;
  // Four segments, cut off at main flash: from 0x1000 with 64-byte segments this ends at 0x1100;
  // with 128-byte segments the end of 0x1200 is cut back to a main start of 0x1100.
  layout.infoEnd = std::min(infoStart + 4 * layout.infoSegmentSize, flashStart);
  layout.mainStart = flashStart;
  // Main flash ends on a 0x1000 boundary and never below 0x10000: an end of 0x1C000 gives 0x1D000,
  // and an end of 0xFFFF gives 0x10000.
  layout.mainEnd = std::max(kSixteenBitTop, (flashEnd | 0xFFFu) + 1);
  layout.extendedAddresses = extendedAddresses;
  return layout;
}

FlashMemory::FlashMemory(const FlashLayout& layout)
    : layout_(layout), bytes_(std::max(layout.mainEnd, kSixteenBitTop), 0xFF) {}

std::string FlashMemory::Contents() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes_.size() * 2);
  for (uint8_t b : bytes_) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0F];
  }
  return hex;
}

bool FlashMemory::SetContents(std::string_view hex) {
  // The length is checked first, and the new bytes are built aside and moved in only when every
  // digit is valid, so a bad text leaves the flash unchanged.
  if (hex.size() != bytes_.size() * 2) {
    return false;
  }
  std::vector<uint8_t> bytes(bytes_.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  bytes_ = std::move(bytes);
  return true;
}

void FlashMemory::FillWithOldFirmware() {
  for (uint32_t a = 0; a < size(); ++a) {
    // Bytes outside these regions, such as the boot loader's area and any gap before main flash,
    // stay 0xFF.
    if (InInfo(a) || InMain(a) || a >= kTopSegmentStart) {
      bytes_[a] = OldByte(a);
    }
  }
  // The old firmware starts at the beginning of main flash.
  bytes_[kResetVectorAddress] = static_cast<uint8_t>(layout_.mainStart & 0xFF);
  // The reset vector takes the low 16 bits of mainStart, low byte first.
  bytes_[kResetVectorAddress + 1] = static_cast<uint8_t>((layout_.mainStart >> 8) & 0xFF);
}

bool FlashMemory::InInfo(uint32_t address) const {
  return address >= layout_.infoStart && address < layout_.infoEnd;
}

bool FlashMemory::InMain(uint32_t address) const {
  // The range [0xFA00, 0x10000) is never main flash, which keeps both the boot loader's area and
  // the top segment out of it.
  return address >= layout_.mainStart && address < layout_.mainEnd &&
         !(address >= kBootLoaderStart && address < kSixteenBitTop);
}

bool FlashMemory::SegmentOf(uint32_t address, uint32_t& start, uint32_t& length) const {
  if (InInfo(address)) {
    // Info segments are counted from infoStart: with 64-byte segments from 0x1000, address 0x1085
    // lies 5 bytes into the segment at 0x1080.
    start = address - (address - layout_.infoStart) % layout_.infoSegmentSize;
    length = layout_.infoSegmentSize;
    return true;
  }
  if (InMain(address)) {
    // Segments are aligned on 512 bytes; the first may be cut short by the start of main flash.
    const uint32_t aligned = address & ~(kMainSegmentSize - 1);
    start = std::max(aligned, layout_.mainStart);
    // With mainStart 0x1100 and address 0x1150, aligned is 0x1000, so the segment starts at 0x1100
    // and has 0x100 bytes.
    length = aligned + kMainSegmentSize - start;
    return true;
  }
  return false;
}

bool FlashMemory::EraseSegmentAt(uint32_t address) {
  uint32_t start = 0;
  uint32_t length = 0;
  if (!SegmentOf(address, start, length)) {
    return false;
  }
  std::fill_n(bytes_.begin() + start, length, 0xFF);
  // Each erase from outside is recorded in the order received, duplicates included.
  erasedSegments_.push_back(start);
  return true;
}

void FlashMemory::EraseTopSegment() {
  // This erase is not recorded in erasedSegments_.
  std::fill(bytes_.begin() + kTopSegmentStart, bytes_.begin() + kSixteenBitTop, 0xFF);
}

bool FlashMemory::Programmable(uint32_t address, size_t length) const {
  for (size_t i = 0; i < length; ++i) {
    const uint32_t a = address + static_cast<uint32_t>(i);
    const bool top = a >= kTopSegmentStart && a < kSixteenBitTop;
    // Every byte of the range is checked, so a write that runs past a region into the boot
    // loader's area is refused whole and nothing is programmed.
    if (!(InInfo(a) || InMain(a) || top)) {
      return false;
    }
  }
  return true;
}

bool FlashMemory::Program(uint32_t address, std::string_view data) {
  if (!Programmable(address, data.size())) {
    return false;
  }
  for (size_t i = 0; i < data.size(); ++i) {
    const auto wanted = static_cast<uint8_t>(data[i]);
    uint8_t& cell = bytes_[address + i];
    // A cell of 0x0F given 0x3C: 0x30 asks for bits that are 0, so the byte counts as dirty and
    // ends as 0x0C.
    if ((wanted & ~cell) != 0) {
      ++dirtyBytes_;  // a bit that should become 1 was not erased
    }
    cell &= wanted;
  }
  return true;
}

uint16_t FlashMemory::Word(uint32_t address) const {
  // Low byte first; addresses beyond the array read as 0xFF through Byte.
  return static_cast<uint16_t>(Byte(address) | (Byte(address + 1) << 8));
}

std::vector<std::string> CompareWithImage(const FlashMemory& flash, std::string_view imageText,
                                          const std::array<uint32_t, 16>& vectors, size_t limit) {
  std::vector<std::string> differences;
  char text[160];
  auto note = [&](const char* line) {
    // Once limit lines are noted, further differences are dropped, but the comparison goes on.
    if (differences.size() < limit) {
      differences.emplace_back(line);
    }
  };
  size_t at = 0;
  while (at < imageText.size()) {
    uint32_t address = 0;
    // Each segment must open with "@" and five hex digits; anything else ends the comparison with
    // one note.
    if (imageText[at] != '@' || !ReadHex(imageText, at + 1, 5, address)) {
      std::snprintf(text, sizeof text, "image text unreadable at character %zu", at);
      note(text);
      return differences;
    }
    // "@01100" takes 6 characters; each following word then takes 4 characters and moves the
    // address on by 2.
    at += 6;
    const uint32_t segment = address;
    uint32_t mismatches = 0;
    uint32_t first = 0;
    uint32_t word = 0;
    while (at < imageText.size() && imageText[at] != '@') {
      if (!ReadHex(imageText, at, 4, word)) {
        std::snprintf(text, sizeof text, "image text unreadable at character %zu", at);
        note(text);
        return differences;
      }
      at += 4;
      if (flash.Word(address) != word) {
        // Only the address of the first differing word is kept, and one line sums up the segment.
        first = mismatches == 0 ? address : first;
        ++mismatches;
      }
      address += 2;
    }
    if (mismatches > 0) {
      std::snprintf(text, sizeof text,
                    "segment @%05X: %u of %u words differ, first at %05X (flash %04X)", segment,
                    mismatches, (address - segment) / 2, first, flash.Word(first));
      note(text);
    }
  }
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t address = kVectorTableAddress + 2 * i;
    // Only the low 16 bits of each vector are compared.
    if (flash.Word(address) != (vectors[i] & 0xFFFF)) {
      std::snprintf(text, sizeof text, "vector %04X: flash %04X, image %04X", address,
                    flash.Word(address), vectors[i] & 0xFFFF);
      note(text);
    }
  }
  return differences;
}

}  // namespace vesk::sim
