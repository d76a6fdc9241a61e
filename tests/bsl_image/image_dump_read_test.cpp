// Reading back the dump the program writes: every image comes back as it was, and a dump cut
// short or edited is refused with where its layout breaks, changing nothing.
#include "bsl/image_dump_read.h"

#include <gtest/gtest.h>

#include <string>

#include "bsl/embedded_firmware.h"
#include "bsl/ti_text.h"
#include "bsl/ti_text_convert.h"
#include "support/temp_dir.h"

namespace vesk {
namespace {

struct ImageCase {
  const char* label;
  std::string imageText;
};

// Loads the embedded firmware. A load failure is recorded by EXPECT_EQ rather than aborting, and
// the image is still returned, so callers compare against whatever the load produced.
FirmwareImage Embedded() {
  FirmwareImage image;
  EXPECT_EQ(LoadEmbeddedFirmware(image), 0);
  return image;
}

// Gives every vector a different value: entry 0 is 0x8000, entry 1 is 0x8111 and entry 15 is
// 0x8FFF. A vector read into the wrong slot therefore fails the comparison, and all values stay
// within 16 bits.
std::array<uint32_t, 16> SomeVectors() {
  std::array<uint32_t, 16> vectors{};
  for (size_t i = 0; i < vectors.size(); ++i) {
    vectors[i] = 0x8000 + 0x111 * static_cast<uint32_t>(i);
  }
  return vectors;
}

// Each case is formatted with the same vectors and then read back. Image text, vectors and a
// second formatting of what was read must all match exactly, so reading has to invert formatting
// with nothing lost or normalised.
TEST(ImageDumpRead, EveryImageComesBackAsItWas) {
  // The second case holds 8 digits and then 36 digits, so its dump has a partial line running into
  // the next header, then one full 32-digit line plus 4 digits. The lowercase case shows that
  // digits come back in the case they were given, not upper-cased.
  const ImageCase cases[] = {
      {"the embedded image", Embedded().imageText},
      {"short segments running on into the next header",
       "@08000120F120E@0FE00" + std::string(36, 'A')},
      {"a segment of exactly one line, then another",
       "@08000" + std::string(32, '1') + "@09000" + std::string(64, '2')},
      {"digits in the case a file gave them", "@0C000abcdEF01"},
      {"an empty segment", "@08000@09000ABCD"},
      {"no segments at all", ""},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dump = FormatTIDump(c.imageText, SomeVectors());
    ImageDumpReading read;
    // The check runs even for the image with no segments, whose dump begins with the blank line
    // before the vector header.
    ASSERT_TRUE(LooksLikeImageDump(dump));
    ASSERT_TRUE(ReadImageDump(dump, read)) << read.problem;
    EXPECT_EQ(read.imageText, c.imageText);
    EXPECT_EQ(read.vectors, SomeVectors());
    // Formatting the result again must reproduce the dump byte for byte, which also proves the
    // reader kept every line break position implied by the text.
    EXPECT_EQ(FormatTIDump(read.imageText, read.vectors), dump);
  }
}

// Wherever a dump is cut, it is refused: only the last line feed may go.
TEST(ImageDumpRead, ADumpCutAnywhereIsRefused) {
  // The first segment holds 40 digits, one full line plus 8, followed by a 4-digit segment. Cuts
  // can therefore land inside a full line, a partial line, a header or the vector table.
  const std::string dump =
      FormatTIDump("@08000" + std::string(40, 'C') + "@0FE00ABCD", SomeVectors());
  // Tries every prefix from one character up to two short of the whole dump. The only unchecked
  // lengths are zero, the whole dump, and the dump missing just its final line feed, which is
  // accepted below.
  for (size_t length = 1; length + 1 < dump.size(); ++length) {
    SCOPED_TRACE(length);
    ImageDumpReading read;
    EXPECT_FALSE(ReadImageDump(dump.substr(0, length), read));
    EXPECT_NE(read.problem.find("cut"), std::string::npos) << read.problem;
    // A refused read leaves imageText empty rather than holding the segments read before the
    // break.
    EXPECT_EQ(read.imageText, "");
  }
  ImageDumpReading read;
  EXPECT_TRUE(ReadImageDump(dump.substr(0, dump.size() - 1), read)) << read.problem;
}

TEST(ImageDumpRead, AnEditedDumpIsRefusedWithTheLineItBreaks) {
  const std::string line(32, 'C');
  // Two vector lines: fifteen FFFF words, then 8354 as the last word.
  const std::string vectors =
      "@FFE0\nFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\nFFFFFFFFFFFFFFFFFFFFFFFFFFFF8354\n";
  struct Case {
    const char* label;
    std::string dump;
    const char* problem;
  };
  // Problems are matched word for word and count lines from 1. Line-end pairs of carriage return
  // and line feed fail on the first header, because "@08000\r" is not a header line on its own.
  const Case cases[] = {
      {"a digit lost from a whole line",
       "@08000\n" + line.substr(1) + "\n" + line + "\n\n" + vectors,
       "line 2 has 31 digits where the dump has 32: it was edited or cut"},
      {"a digit added to a whole line", "@08000\n" + line + "C\n" + line + "\n\n" + vectors,
       "line 2 is longer than 32 digits: the dump was edited"},
      {"a segment ending inside a word", "@08000\n120F120@09000\nABCD\n" + vectors,
       "line 2: the segment ends inside a word (words have four digits)"},
      {"a letter that is no digit", "@08000\n120G\n" + vectors, "line 2: \"G\" is not a hex digit"},
      {"line ends of another system", "@08000\r\n120F\r\n" + vectors,
       "line 1: a segment starts with \"@\" and five hex digits on a line of their own"},
      {"an address of four digits", "@8000\n120F\n" + vectors,
       "line 1: a segment starts with \"@\" and five hex digits on a line of their own"},
      {"a segment where files never write", "@0FA00\n120F\n" + vectors,
       "line 1: no image holds a segment at @0FA00 (firmware files never rewrite that region)"},
      {"a short vector line", "@08000\n120F\n@FFE0\nFFFF\nFFFFFFFFFFFFFFFFFFFFFFFFFFFF8354\n",
       "line 4: the vector table has two lines of 32 hex digits"},
      {"more after the vectors", "@08000\n120F\n" + vectors + "@0C000\n",
       "line 6: the dump ends with the vector table, but more follows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ImageDumpReading read;
    EXPECT_FALSE(ReadImageDump(c.dump, read));
    EXPECT_EQ(read.problem, c.problem);
    EXPECT_EQ(read.imageText, "");
  }
}

// An empty image's dump starts with a blank line, so "\n@FFE0\n" counts. TI-Text is told apart by
// its four-digit address and its "q" end line.
TEST(ImageDumpRead, OnlyTextsThatStartAsADumpAndLackTheEndMarkAreTakenForOne) {
  EXPECT_TRUE(LooksLikeImageDump("@08000\n120F\n"));
  EXPECT_TRUE(LooksLikeImageDump("\n@FFE0\n"));
  EXPECT_FALSE(LooksLikeImageDump("@8000\n0F 12\n@FFFE\n54 83\nq\n"));  // TI-Text
  EXPECT_FALSE(LooksLikeImageDump("S00F000068656C6C6F\n"));
  EXPECT_FALSE(LooksLikeImageDump(""));
}

TEST(ImageDumpFile, ARefusedDumpLeavesTheImageAsItWas) {
  test::TempDir dir;
  FirmwareImage image = Embedded();
  const std::string whole = dir.File("RVAN 3.26.txt");
  // Writing the dump returns 1. The file name is what later gives the image its device type and
  // version when the dump is loaded.
  ASSERT_EQ(BSLWriteTIFile(image, whole, nullptr), 1);
  const std::string dump = test::ReadFile(whole);
  const std::string cut = dir.File("cut.txt");
  test::WriteFile(cut, dump.substr(0, dump.size() / 2));

  std::string problem;
  // A cut dump gets the same result code as any file that is not TI-Text, but the problem text
  // says where and why it was refused.
  EXPECT_EQ(BSLLoadImageDump(image, cut, nullptr, problem), kImageNotTIText);
  EXPECT_NE(problem.find("cut short"), std::string::npos) << problem;
  EXPECT_EQ(image.imageText, Embedded().imageText);
  EXPECT_FALSE(image.ownsImage);

  // TI-Text is not a dump: no problem to tell beyond "not a valid file".
  const std::string tiText = dir.File("ti.txt");
  test::WriteFile(tiText, "@8000\n0F 12\n@FFFE\n54 83\nq\n");
  // The problem still holds the earlier "cut short" text here, so an empty result shows the call
  // clears it when the file is not a dump at all.
  EXPECT_EQ(BSLLoadImageDump(image, tiText, nullptr, problem), kImageNotTIText);
  EXPECT_EQ(problem, "");

  ASSERT_EQ(BSLLoadImageDump(image, whole, nullptr, problem), 1) << problem;
  EXPECT_EQ(image.imageText, Embedded().imageText);
  EXPECT_EQ(image.vectors, Embedded().vectors);
  EXPECT_EQ(image.imageDeviceType, 3);  // the name's RVAN row, as for a TI-Text file
  EXPECT_EQ(image.imageVersion, 326);
  // Only a successful load makes the image own its data; the refused loads before left ownsImage
  // false.
  EXPECT_TRUE(image.ownsImage);
}

}  // namespace
}  // namespace vesk
