// The image compiled into the program: its layout, that it is the committed firmware file, and
// that damage to it is caught when it is loaded.
#include "bsl/embedded_firmware.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bsl/build_constants.h"
#include "bsl/ti_text.h"
#include "bsl/ti_text_convert.h"
#include "image_test_util.h"
#include "support/temp_dir.h"

namespace vesk {
namespace {

const char kFirmwareFile[] = "firmware/OMB-3 3.26.txt";

// Checks the image built into the program against the product's layout, then checks its code for
// bytes that look like firmware rather than filler.
TEST(EmbeddedFirmwareTest, LoadsSoundWithTheProductsLayout) {
  FirmwareImage image;
  // Set before loading so that the check further down shows the load clears it, rather than the
  // field keeping its default.
  image.ownsImage = true;
  ASSERT_EQ(LoadEmbeddedFirmware(image), 0);
  EXPECT_EQ(image.hostStatus, 0);
  EXPECT_EQ(ImageName(image), "OMB-3 3.26");
  EXPECT_EQ(image.imageDeviceType, 10);
  EXPECT_EQ(image.imageVersion, kBuildImageVersion);
  EXPECT_FALSE(image.ownsImage);
  // 63442 characters are the three segments below: 31232 + 448 + 32 = 31712 bytes give 63424 hex
  // digits, leaving 18 characters, six for each of the three segments.
  EXPECT_EQ(image.imageLength, 63442u);
  EXPECT_EQ(image.imageText.size(), 63442u);
  EXPECT_EQ(ImageChecksum(image.imageText), BuiltInFirmware().expectedChecksum);
  // Compared whole, so any one of the 16 entries differing fails the test.
  const std::array<uint32_t, 16> vectors = {0x3FFF, 0x3FFF, 0x8000, 0x8128, 0x3FFF, 0x8122,
                                            0x8122, 0x8122, 0x8122, 0x8122, 0x8122, 0x3FFF,
                                            0x8122, 0x80DC, 0x8122, 0x8354};
  EXPECT_EQ(image.vectors, vectors);

  const std::vector<ImageSegment> segments = ImageSegments(image.imageText);
  ASSERT_EQ(segments.size(), 3u);
  EXPECT_EQ(segments[0].address, 0x08000u);
  EXPECT_EQ(segments[0].bytes, 31232u);
  EXPECT_EQ(segments[1].address, 0x0FE00u);
  EXPECT_EQ(segments[1].bytes, 448u);
  EXPECT_EQ(segments[2].address, 0x0FFC0u);
  EXPECT_EQ(segments[2].bytes, 32u);
  EXPECT_TRUE(image.imageText.ends_with("AA55"));
  // Only upper-case hex digits are allowed: a lower-case one anywhere fails.
  EXPECT_EQ(image.imageText.find_first_of("abcdef"), std::string::npos);

  // Firmware, not filler: no byte value dominates the code.
  std::array<size_t, 256> counts{};
  // Steps two hex digits at a time through the first segment's text, counting how often each byte
  // value occurs; a trailing odd digit would be skipped.
  for (size_t i = 0; i + 2 <= segments[0].textLength; i += 2) {
    counts[std::stoi(image.imageText.substr(segments[0].textOffset + i, 2), nullptr, 16)]++;
  }
  size_t distinct = 0;
  for (size_t count : counts) {
    // No value may reach a quarter of the segment, 31232 / 4 = 7808 occurrences.
    EXPECT_LT(count, segments[0].bytes / 4);
    distinct += count > 0;
  }
  // More than 200 of the 256 possible byte values must occur at least once.
  EXPECT_GT(distinct, 200u);
}

TEST(EmbeddedFirmwareTest, IsTheCommittedFirmwareFile) {
  TITextConversion converted;
  // ConvertTIText returns 1 on success; the committed file must convert to exactly the text and
  // vector table built into the program.
  ASSERT_EQ(ConvertTIText(test::ReadFile(test::SourcePath(kFirmwareFile)), converted), 1);
  EXPECT_EQ(converted.imageText, BuiltInFirmware().imageText);
  EXPECT_EQ(converted.vectors, BuiltInFirmware().vectors);
}

TEST(EmbeddedFirmwareTest, CommittedFileIsWhatTheImageToolWrites) {
  test::TempDir dir;
  const std::string out = dir.File("image.txt");
  // The binary and the output path are each wrapped in single quotes so that a space in either
  // stays inside one shell argument.
  const std::string command =
      "'" + std::string(VESKBSL_BIN_DIR) + "/veskbsl-make-image' '" + out + "'";
  // std::system gives 0 only when the shell ran the tool and it exited with status 0.
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Inside EXPECT_TRUE a mismatch prints only the message below, not two texts of tens of
  // thousands of characters.
  EXPECT_TRUE(test::ReadFile(out) == test::ReadFile(test::SourcePath(kFirmwareFile)))
      << "firmware/OMB-3 3.26.txt differs from veskbsl-make-image's output";
}

// The image tool takes no option for a file name: --help helps, and an unknown option writes
// nothing.
TEST(EmbeddedFirmwareTest, ImageToolsCommandLineWritesOnlyWhatItIsAskedFor) {
  struct Case {
    const char* arguments;
    int status;
    const char* written;  // the one file left in the folder, "" none
    const char* out;      // the start of stdout
    const char* err;      // the start of stderr
  };
  const Case cases[] = {
      {"--help", 0, "", "usage: veskbsl-make-image [--product NAME] [--] OUTPUT.txt\n", ""},
      {"--bogus", 2, "", "", "veskbsl-make-image: unknown option --bogus\n"},
      {"--product", 2, "", "", "veskbsl-make-image: --product needs a product name\n"},
      {"", 2, "", "", "veskbsl-make-image: the output file is missing\n"},
      {"a.txt b.txt", 2, "", "", "veskbsl-make-image: one output file only, not also b.txt\n"},
      {"-- -odd.txt", 0, "-odd.txt", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    test::TempDir dir;
    // Runs in an empty subfolder with stdout and stderr sent to its parent, so the only entries
    // the listing below can find are files the tool itself wrote.
    std::filesystem::create_directory(dir.path() / "run");
    const std::string command = "cd '" + (dir.path() / "run").string() + "' && '" +
                                std::string(VESKBSL_BIN_DIR) + "/veskbsl-make-image' " +
                                c.arguments + " > ../out 2> ../err";
    const int status = std::system(command.c_str());
    // A run ended by a signal maps to -1, which no case expects.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status);
    std::string written;
    // All entry names are joined, so two written files match no single expected name, and "" means
    // nothing was written.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "run")) {
      written += entry.path().filename().string();
    }
    EXPECT_EQ(written, c.written);
    // rfind at position 0 tests that the output starts with the expected text; an empty
    // expectation matches any output.
    EXPECT_EQ(test::ReadFile(dir.File("out")).rfind(c.out, 0), 0u)
        << test::ReadFile(dir.File("out"));
    EXPECT_EQ(test::ReadFile(dir.File("err")).rfind(c.err, 0), 0u)
        << test::ReadFile(dir.File("err"));
  }
}

TEST(EmbeddedFirmwareTest, DamagedCopyIsReported) {
  const EmbeddedFirmware& original = BuiltInFirmware();
  const std::string text(original.imageText);
  struct Damage {
    const char* what;
    std::string text;
  };
  // Copies the intact text and replaces the one character at the given offset.
  auto changed = [&](size_t at, char c) {
    std::string t = text;
    t[at] = c;
    return t;
  };
  const Damage damages[] = {
      {"first character", changed(0, '#')},
      {"one digit in the middle", changed(31000, text[31000] == '7' ? '8' : '7')},
      {"last character", changed(text.size() - 1, '4')},
      {"one character missing", text.substr(0, text.size() - 1)},
      {"one character added", text + "0"},
      {"a NUL inside", changed(100, '\0')},
      {"empty", ""},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Only the text is replaced: the expected length and checksum stay those of the intact image,
    // which the damaged text must fail against.
    EmbeddedFirmware copy = original;
    copy.imageText = d.text;
    FirmwareImage image;
    EXPECT_EQ(LoadEmbeddedFirmware(image, copy), kImageDamaged);
    EXPECT_EQ(image.hostStatus, kImageDamaged);
    // Even a failed load leaves a consistent image: its length no more than expected, which the
    // "one character added" case tests, and equal to the text it holds.
    EXPECT_LE(image.imageLength, copy.expectedLength);
    EXPECT_EQ(image.imageLength, image.imageText.size());
  }
}

TEST(EmbeddedFirmwareTest, ReloadingReplacesALoadedFile) {
  test::TempDir dir;
  const std::string path = dir.File("KD 1.05.txt");
  test::WriteFile(path, "@8000\n0F 12\n@FFFE\n54 83\nq\n");
  FirmwareImage image;
  // BSLLoadTIFile returns 1 on success; a file image is loaded first so that the embedded load has
  // to replace each field it left.
  ASSERT_EQ(BSLLoadTIFile(image, path, nullptr), 1);
  ASSERT_EQ(LoadEmbeddedFirmware(image), 0);
  EXPECT_EQ(ImageName(image), "OMB-3 3.26");
  EXPECT_EQ(image.imageDeviceType, 10);
  EXPECT_EQ(image.imageLength, 63442u);
  // The file sets only the word at 0xFFFE; the embedded table's third entry, 0x8000, shows the
  // whole table was replaced.
  EXPECT_EQ(image.vectors[2], 0x8000u);
  EXPECT_FALSE(image.ownsImage);
}

}  // namespace
}  // namespace vesk
