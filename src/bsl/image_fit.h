// Whether a device can take a firmware image, judged before anything is erased.
//
// An update erases the information memory and the main flash of the device's memory map and then
// writes each segment of the image. A segment the device cannot take would only be refused after
// the erase, leaving a blank device, so the check runs first. A segment fits when every byte of it
// lies in memory the update writes:
//   - the information segments the update erases (infoStart, infoSegments of infoSegmentSize);
//   - the main flash segments the update erases (512-byte segments from flashStart up to the
//     segment that holds the last address below flashEnd), except 0xFA00-0xFFFF;
//   - the top segment 0xFE00-0xFFDF, which the boot loader erases itself (application tail and
//     boot parameters; the vectors at 0xFFE0-0xFFFF are sent separately, never as data).
// With four-digit addresses nothing at or above 0x10000 fits.
//
// Result codes of CheckImageFitsDevice:
//    1    every segment fits
//   -11   a segment does not fit; `problem` (when given) says which and why
#pragma once

#include <cstdint>
#include <string>

#include "bsl/device_type_table.h"
#include "bsl/firmware_image.h"

namespace vesk {

inline constexpr int32_t kImageFits = 1;
inline constexpr int32_t kImageDoesNotFit = -11;

// Checks every segment of `image` against the memory map and address width of `descriptor`.
// On -11 `*problem` (may be null) names the first segment that does not fit, in words for the
// user, e.g. "the firmware segment at 0xFA00 (512 bytes) lies in the boot loader's area
// (0xFA00 to 0xFDFF), which is never rewritten". Cleared on 1.
int32_t CheckImageFitsDevice(const FirmwareImage& image, const DeviceDescriptor& descriptor,
                             std::string* problem);

}  // namespace vesk
