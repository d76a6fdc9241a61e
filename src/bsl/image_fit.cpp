/*
 * Checks, before an update erases anything, that every segment of a firmware image lies in memory
 * the update will write. WritableRanges turns the descriptor into sorted, merged byte ranges: the
 * information memory, the erased main flash split around 0xFA00-0xFFFF, and the top segment
 * 0xFE00-0xFFDF. CheckImageFitsDevice asks FirstUnwritable for each segment's first byte outside
 * those ranges and stops at the first segment that has one. Reason then explains that byte, using
 * the same MainFlashEnd result the ranges were built from.
 */
#include "bsl/image_fit.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <vector>

namespace vesk {
namespace {

constexpr uint32_t kSegmentBytes = 512;
constexpr uint32_t kBootLoaderStart = 0xFA00;
constexpr uint32_t kTopSegmentStart = 0xFE00;
constexpr uint32_t kVectorsStart = 0xFFE0;
constexpr uint32_t kSixteenBitTop = 0x10000;

struct Range {
  uint64_t first = 0;  // first byte
  uint64_t end = 0;    // one past the last byte
};

// Uses five digits only above 0xFFFF, so 0xFA00 prints as "0xFA00" and 0x10000 as "0x10000".
std::string Hex(uint64_t address) {
  char text[16];
  std::snprintf(text, sizeof text, address > 0xFFFF ? "0x%05" PRIX64 : "0x%04" PRIX64, address);
  return text;
}

// One past the last byte the main-flash erase clears: the erase walks 512-byte steps from
// flashStart while below flashEnd (jumping from 0xFA00-0xFFFF to 0x10000), and each step clears
// the 512-byte segment holding its address. flashStart itself when nothing is erased.
uint64_t MainFlashEnd(const DeviceDescriptor& d) {
  // A negative flashStart, or one inside 0xFA00-0xFFFF, erases nothing: the result equals the
  // clamped start, so the main range comes out empty.
  if (d.flashStart < 0 ||
      (d.flashStart >= static_cast<int32_t>(kBootLoaderStart) && d.flashStart < 0x10000)) {
    return static_cast<uint64_t>(std::max(d.flashStart, 0));
  }
  const auto first = static_cast<uint64_t>(d.flashStart);
  const uint64_t limit = d.flashEnd > d.flashStart ? static_cast<uint64_t>(d.flashEnd) : first;
  uint64_t last = first;
  bool any = false;
  // Example: flashStart 0xC000 and flashEnd 0x10400 step through 0xF800, jump from 0xFA00 to
  // 0x10000, then reach 0x10200; 0x10400 is not below the limit, so last is 0x10200.
  for (uint64_t address = first; address < limit;) {
    last = address;
    any = true;
    address += kSegmentBytes;
    if (address >= kBootLoaderStart && address < kSixteenBitTop) {
      address = kSixteenBitTop;
    }
  }
  // Masking rounds last down to its segment's start before adding one segment. With flashStart
  // 0xC100 and flashEnd 0xC200, last is 0xC100 and the end is 0xC200. The earlier example gives
  // 0x10400.
  return any ? (last & ~uint64_t{kSegmentBytes - 1}) + kSegmentBytes : first;
}

// The memory an update writes, in ascending order, merged where ranges touch.
std::vector<Range> WritableRanges(const DeviceDescriptor& d) {
  std::vector<Range> ranges;
  if (d.infoSegments > 0 && d.infoSegmentSize > 0 && d.infoStart >= 0) {
    const auto start = static_cast<uint64_t>(d.infoStart);
    ranges.push_back({start, start + static_cast<uint64_t>(d.infoSegments) *
                                         static_cast<uint64_t>(d.infoSegmentSize)});
  }
  const uint64_t mainEnd = MainFlashEnd(d);
  const auto mainStart = static_cast<uint64_t>(std::max(d.flashStart, 0));
  if (mainEnd > mainStart) {
    // The part below the boot loader ends at 0xFA00 at most. When mainStart is at or above 0x10000
    // this range is empty and is dropped below.
    ranges.push_back({mainStart, std::min<uint64_t>(mainEnd, kBootLoaderStart)});
    if (mainEnd > kSixteenBitTop) {
      ranges.push_back({std::max<uint64_t>(mainStart, kSixteenBitTop), mainEnd});
    }
  }
  // The top segment is added for every device, even one with no main flash.
  ranges.push_back({kTopSegmentStart, kVectorsStart});
  std::sort(ranges.begin(), ranges.end(),
            [](const Range& a, const Range& b) { return a.first < b.first; });
  std::vector<Range> merged;
  for (const Range& r : ranges) {
    // Skips empty ranges, such as the low part of a main flash that starts above 0x10000.
    if (r.end <= r.first) {
      continue;
    }
    // Ranges that only touch are joined. Flash ending at 0xFA00 stays apart from the top segment
    // at 0xFE00, so 0xFA00-0xFDFF is never writable.
    if (!merged.empty() && r.first <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, r.end);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

// The first byte of [first, end) outside `ranges`; `end` when there is none.
uint64_t FirstUnwritable(const std::vector<Range>& ranges, uint64_t first, uint64_t end) {
  uint64_t at = first;
  while (at < end) {
    // Example: with ranges [0xC000,0xFA00) and [0xFE00,0xFFE0), a segment from 0xF900 to 0xFB00
    // jumps to 0xFA00, which no range holds, so 0xFA00 is returned.
    const auto holding = std::find_if(ranges.begin(), ranges.end(),
                                      [at](const Range& r) { return at >= r.first && at < r.end; });
    if (holding == ranges.end()) {
      return at;
    }
    at = holding->end;
  }
  return end;
}

// Why the byte at `address` cannot be written, for the user.
std::string Reason(const DeviceDescriptor& d, uint64_t address, uint64_t mainEnd) {
  // The address width is tested first, so a byte above 0x10000 on a four-digit device gets that
  // reason even when it also lies beyond the flash.
  if (!d.extendedAddresses && address >= kSixteenBitTop) {
    return "lies at or above 0x10000, which this device's boot loader cannot address (it takes "
           "four-digit addresses)";
  }
  if (address >= kBootLoaderStart && address < kTopSegmentStart) {
    return "lies in the boot loader's area (0xFA00 to 0xFDFF), which is never rewritten";
  }
  if (address >= kVectorsStart && address < kSixteenBitTop) {
    return "lies in the interrupt vectors (0xFFE0 to 0xFFFF), which are written separately";
  }
  const std::string flash = "the device's flash (" + Hex(static_cast<uint64_t>(d.flashStart)) +
                            " to " + Hex(mainEnd > 0 ? mainEnd - 1 : 0) + ")";
  if (address < static_cast<uint64_t>(std::max(d.flashStart, 0))) {
    return "lies below " + flash + " and outside the information memory the update erases";
  }
  return "lies beyond the end of " + flash;
}

}  // namespace

int32_t CheckImageFitsDevice(const FirmwareImage& image, const DeviceDescriptor& descriptor,
                             std::string* problem) {
  if (problem != nullptr) {
    problem->clear();
  }
  const std::vector<Range> ranges = WritableRanges(descriptor);
  const uint64_t mainEnd = MainFlashEnd(descriptor);
  for (const ImageSegment& segment : ImageSegments(image.imageText)) {
    const uint64_t first = segment.address;
    const uint64_t end = first + segment.bytes;
    // Even an empty segment's address must be sendable: the host refuses it mid-update.
    const bool unaddressable = !descriptor.extendedAddresses && first >= kSixteenBitTop;
    // An empty segment has first equal to end, so FirstUnwritable returns end for it. Only the
    // address-width test can refuse such a segment.
    const uint64_t bad = unaddressable ? first : FirstUnwritable(ranges, first, end);
    if (bad == end && !unaddressable) {
      continue;
    }
    if (problem != nullptr) {
      *problem = "the firmware segment at " + Hex(first) + " (" + std::to_string(segment.bytes) +
                 " bytes) ";
      // When the first byte is already unwritable, the message names no reached address. Example:
      // "the firmware segment at 0xFA00 (512 bytes) lies in the boot loader's area...".
      if (bad != first) {
        *problem += "reaches " + Hex(bad) + ", which ";
      }
      *problem += Reason(descriptor, bad, mainEnd);
    }
    return kImageDoesNotFit;
  }
  return kImageFits;
}

}  // namespace vesk
