// Whether a device can take an image: the memory an update writes for each memory map, the
// address width, and the words the user reads when a segment does not fit.
#include "bsl/image_fit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bsl/embedded_firmware.h"

namespace vesk {
namespace {

// One segment to put in an image: its start address and its length in bytes.
struct Segment {
  uint32_t address;
  uint32_t bytes;
};

// Builds image text with a five-digit uppercase header per segment and two 'A' digits per byte.
// For example, {0x8000, 2} gives "@08000AAAA" and an imageLength of 10. Vectors are left at their
// defaults.
FirmwareImage ImageOf(const std::vector<Segment>& segments) {
  FirmwareImage image;
  for (const Segment& s : segments) {
    char header[8];
    std::snprintf(header, sizeof header, "@%05X", s.address);
    image.imageText += header;
    image.imageText += std::string(s.bytes * 2, 'A');
  }
  image.imageLength = static_cast<uint32_t>(image.imageText.size());
  return image;
}

DeviceDescriptor DescriptorFor(int32_t row) {
  DeviceDescriptor d;
  BuildDeviceDescriptor(row, 999, d);
  return d;
}

// A digital sensor descriptor with memory map 124 applied. The cases below show that this map
// accepts flash from 0x1100 and information memory at 0x1000.
DeviceDescriptor OldMapSensor() {
  DeviceDescriptor d = DescriptorFor(kDigitalSensorDeviceType);
  SensorMemoryMap(d, 124);
  return d;
}

struct FitCase {
  const char* name;
  DeviceDescriptor device;
  std::vector<Segment> segments;
  int32_t result;
  const char* problemPart;  // a piece of the problem text; "" when the image fits
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class ImageFitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(ImageFitTest, JudgesEverySegmentAgainstTheMemoryTheUpdateWrites) {
  const FitCase& c = GetParam();
  // Starting from a non-empty text shows that a fitting image clears the problem rather than
  // leaving the old text.
  std::string problem = "stale";
  EXPECT_EQ(CheckImageFitsDevice(ImageOf(c.segments), c.device, &problem), c.result);
  if (c.result == kImageFits) {
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_NE(problem.find(c.problemPart), std::string::npos) << problem;
  }
  // The problem text is optional.
  EXPECT_EQ(CheckImageFitsDevice(ImageOf(c.segments), c.device, nullptr), c.result);
}

const DeviceDescriptor kSensor = DescriptorFor(kDigitalSensorDeviceType);  // 0x8000..0xF9FF
const DeviceDescriptor kRvan = DescriptorFor(3);                           // 0x1100..0xF9FF
const DeviceDescriptor kBrinel4 = DescriptorFor(15);                       // 0x2100..0x1FF00
const DeviceDescriptor kKtp = DescriptorFor(16);                           // 0x5C00..0x3BFFF

// Ends are exclusive. 0x8000 + 31232 bytes reaches exactly 0xFA00, and 0xF800 + 512 also ends at
// 0xFA00, so both fit. 0x1000 + 194 runs 2 bytes past 0x10C0 and is named by that first address
// outside. 0xFFC0 + 34 runs past 0xFFE0 into the vectors. An empty segment above 0xFFFF is still
// refused on a map without four-digit addresses.
INSTANTIATE_TEST_SUITE_P(
    Segments, ImageFitTest,
    ::testing::Values(
        FitCase{"SensorLayout", kSensor, {{0x8000, 31232}, {0xFE00, 448}, {0xFFC0, 32}}, 1, ""},
        FitCase{"InformationMemory", kSensor, {{0x1000, 192}}, 1, ""},
        FitCase{"OldMapFlashFrom1100", OldMapSensor(), {{0x1100, 512}, {0x1000, 256}}, 1, ""},
        FitCase{"LastSegmentBeforeBootLoader", kRvan, {{0xF800, 512}}, 1, ""},
        FitCase{"ExtendedFlashAbove10000", kBrinel4, {{0x10000, 512}, {0x1FE00, 512}}, 1, ""},
        FitCase{"KtpFlashStart", kKtp, {{0x5C00, 64}, {0x3BF00, 256}}, 1, ""},
        FitCase{"FourDigitsAt10000", kRvan, {{0x10000, 2}}, -11, "four-digit addresses"},
        FitCase{"FourDigitsEmptySegment", kSensor, {{0x12000, 0}}, -11, "four-digit"},
        FitCase{"BelowSensorFlash", kSensor, {{0x7E00, 512}}, -11, "lies below the device's flash"},
        FitCase{"BetweenInfoAndFlash", kSensor, {{0x1000, 194}}, -11, "reaches 0x10C0"},
        FitCase{"BelowKtpFlash", kKtp, {{0x5A00, 16}}, -11, "0x5C00"},
        FitCase{"IntoBootLoader", kRvan, {{0xF900, 258}}, -11, "boot loader's area"},
        FitCase{"InBootLoader", kSensor, {{0xFA00, 2}}, -11, "boot loader's area"},
        FitCase{"IntoVectors", kSensor, {{0xFFC0, 34}}, -11, "interrupt vectors"},
        FitCase{"BeyondExtendedFlash", kBrinel4, {{0x20000, 2}}, -11, "beyond the end"},
        FitCase{"SecondSegmentIsChecked", kSensor, {{0x8000, 2}, {0x7000, 2}}, -11, "0x7000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The offending address named is the first byte outside the allowed region, not the segment's end.
// 0xF900 + 512 would end at 0xFB00, but the text says it reaches 0xFA00.
TEST(ImageFitTest, NamesTheSegmentInWordsTheUserReads) {
  std::string problem;
  ASSERT_EQ(CheckImageFitsDevice(ImageOf({{0xF900, 512}}), kSensor, &problem), -11);
  EXPECT_EQ(problem,
            "the firmware segment at 0xF900 (512 bytes) reaches 0xFA00, which lies in the boot "
            "loader's area (0xFA00 to 0xFDFF), which is never rewritten");
  ASSERT_EQ(CheckImageFitsDevice(ImageOf({{0x7000, 16}}), kSensor, &problem), -11);
  EXPECT_EQ(problem,
            "the firmware segment at 0x7000 (16 bytes) lies below the device's flash (0x8000 to "
            "0xF9FF) and outside the information memory the update erases");
}

TEST(ImageFitTest, EmbeddedImageFitsTheDigitalSensor) {
  FirmwareImage image;
  ASSERT_EQ(LoadEmbeddedFirmware(image), 0);
  EXPECT_EQ(CheckImageFitsDevice(image, kSensor, nullptr), 1);
}

}  // namespace
}  // namespace vesk
