// Reading the device's answers: each table holds the cases of one rule.
#include <gtest/gtest.h>

#include <string>

#include "device/channel/answer_parsing.h"
#include "device/channel/device_name.h"
#include "device/channel/protocol_codes.h"
#include "device/record/protocol_device_type.h"

namespace vesk {
namespace {

struct NameCase {
  const char* text;
  int expected;
};

// The rows show the order of the checks. An empty name gives kNameEmpty. A name over eight
// characters gives kNameTooLong, as nine letters fail and "LOGGER17" passes. The reserved-word
// check comes after the length check, so "Unsupported" reports its length. The reserved-word match
// is case-sensitive. Characters are judged left to right and the first bad one picks the code.
TEST(CheckDeviceName, AppliesItsRulesInOrder) {
  const NameCase cases[] = {
      {"LOGGER17", proto::kOk},  // seven letters and a digit
      {"a_b-c.d", proto::kOk},
      {"error", proto::kOk},  // reserved words are case-sensitive
      {"", proto::kNameEmpty},
      {"ABCDEFGHI", proto::kNameTooLong},
      {"help", proto::kNameReserved},
      {"OK", proto::kNameReserved},
      {"Unsupported", proto::kNameTooLong},  // length is checked before the word list
      {"my dev", proto::kNameBadCharacter},
      {"tab\tx", proto::kNameBadCharacter},
      {"del\x7f", proto::kNameBadCharacter},
      {"ff\xff", proto::kNameBadCharacter},
      {"a:b", proto::kNameBadPunctuation},
      {"a,b", proto::kNameBadPunctuation},
      {"x\\y", proto::kNameBadPunctuation},
      {"caf\xe9", proto::kNameHighCharacter},
      {"a b:c", proto::kNameBadCharacter},  // the first offending character decides
  };
  for (const NameCase& c : cases) {
    // The quoted text names the failing row, because the table has no labels of its own.
    EXPECT_EQ(CheckDeviceName(c.text), c.expected) << "\"" << c.text << "\"";
  }
}

// Each row holds a raw answer, whether VersionLineOf finds a closed line in it, that line, whether
// ParseVersionLine accepts it, and the word and number it yields.
struct VersionCase {
  const char* answer;
  bool complete;  // a carriage return ends the line
  const char* line;
  bool parsed;
  const char* word;
  // The version is the major number times 100 plus the first two fraction digits: "3.2" gives 320,
  // "1.09" gives 109 and "10.23456" gives 1023, with the later digits dropped.
  int32_t version;
};

// Leading carriage returns are skipped, so "\r\r\rKD 1.09" yields "KD 1.09". A line with no
// closing carriage return before the prompt yields no line at all. A missing space or missing
// fraction digits make the parse fail. The word keeps its case.
TEST(VersionAnswer, LineAndFields) {
  const VersionCase cases[] = {
      {"\rRVAN 3.2\r>", true, "RVAN 3.2", true, "RVAN", 320},
      {"\rrvan 3.26\r>", true, "rvan 3.26", true, "rvan", 326},
      {"\r\r\rKD 1.09\r>", true, "KD 1.09", true, "KD", 109},
      {"\rXYZ 1.00\r>", true, "XYZ 1.00", true, "XYZ", 100},
      {"\rRVAN 3.\r>", true, "RVAN 3.", false, "", 0},
      {"\rRVAN\r>", true, "RVAN", false, "", 0},
      {"\rRVAN 3.26>", false, "", false, "", 0},
      // Only 20 characters are kept, the patch digit among the lost ones.
      {"\rQUORL_CALIBRATION 1.23\r>", true, "QUORL_CALIBRATION 1.", false, "", 0},
      {"\rQUORL_CAL 10.23456\r>", true, "QUORL_CAL 10.23456", true, "QUORL_CAL", 1023},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.answer);
    const auto line = VersionLineOf(c.answer);
    // A fatal assertion returns from the whole test, so a mismatch here also skips the rows that
    // follow.
    ASSERT_EQ(line.has_value(), c.complete);
    if (!line) {
      continue;
    }
    EXPECT_EQ(*line, c.line);
    // Parsing takes only the extracted line, never the raw answer with its carriage returns and
    // prompt.
    const auto fields = ParseVersionLine(*line);
    ASSERT_EQ(fields.has_value(), c.parsed);
    if (fields) {
      EXPECT_EQ(TextOf(fields->word), c.word);
      EXPECT_EQ(fields->version, c.version);
    }
  }
}

// ProtocolDeviceTypeOfWord matches upper-case words only, and ParseVersionLine keeps the device's
// case. A caller must therefore upper-case the word first. ProtocolDeviceTypeName falls back to
// "Unknown" for a code it does not know, such as 99.
TEST(ProtocolDeviceType, WordsAndNames) {
  EXPECT_EQ(ProtocolDeviceTypeOfWord("RVAN"), device_type::kRvan);
  EXPECT_EQ(ProtocolDeviceTypeOfWord("QUORL_CAL"), device_type::kCalibrator);
  EXPECT_EQ(ProtocolDeviceTypeOfWord("OVT"), device_type::kOvt9);
  EXPECT_EQ(ProtocolDeviceTypeOfWord("rvan"), device_type::kUnknown) << "callers upper-case";
  EXPECT_EQ(ProtocolDeviceTypeOfWord(""), device_type::kUnknown);
  EXPECT_STREQ(ProtocolDeviceTypeName(device_type::kCommDev), "QUORL Comm Dev");
  EXPECT_STREQ(ProtocolDeviceTypeName(99), "Unknown");
}

// Each row holds a device type, whether its version is known, the version, and the mask
// SupportedMaskFor must return.
struct MaskCase {
  int type;
  bool verKnown;
  int32_t version;
  uint32_t mask;
};

// Crossing a version threshold changes the mask: Rvan 104 and 105 differ, and so do Keldrum 108
// and 109, and Rvak 203 and 204. Unknown, Keldwave and Generic all get the same mask. An Rva with
// an unknown version gets a different mask than one with a known version.
TEST(SupportedMask, GrowsWithTheFirmwareVersion) {
  const MaskCase cases[] = {
      {device_type::kRvan, true, 104, 0x7737},       {device_type::kRvan, true, 105, 0x77B7},
      {device_type::kRvan, true, 118, 0xC7FFF7},     {device_type::kRvan, true, 199, 0xE7FFF7},
      {device_type::kRvan, true, 202, 0x5E7FFF7},    {device_type::kKeldrum, true, 108, 0x4583},
      {device_type::kKeldrum, true, 109, 0x24583},   {device_type::kRvak, true, 203, 0x74BE},
      {device_type::kRvak, true, 204, 0x474BE},      {device_type::kRva, true, 150, 0x371F},
      {device_type::kRva, false, 123, 0x331C},       {device_type::kGx2, true, 110, 0x5E3FFF7},
      {device_type::kPelmirat, true, 135, 0x1D3083}, {device_type::kUnknown, true, 100, 0x1005},
      {device_type::kKeldwave, true, 300, 0x1005},   {device_type::kGeneric, true, 300, 0x1005},
  };
  for (const MaskCase& c : cases) {
    // The type name and version identify the row, since MaskCase has no label.
    EXPECT_EQ(SupportedMaskFor(c.type, c.verKnown, c.version), c.mask)
        << ProtocolDeviceTypeName(c.type) << " " << c.version;
  }
}

// The echo test comes first. An answer that starts with the whole command, including its carriage
// return, is kEchoed even when ERROR follows. Otherwise ERROR, "Unsupported" or a question mark
// make it kRefused.
TEST(ClassifyAnswer, EchoBeforeRefusal) {
  EXPECT_EQ(ClassifyAnswer("\r600\r>", "get -w\r"), AnswerClass::kAccepted);
  EXPECT_EQ(ClassifyAnswer("get -w\r\rERROR\r>", "get -w\r"), AnswerClass::kEchoed);
  EXPECT_EQ(ClassifyAnswer("\rERROR\r>", "get -w\r"), AnswerClass::kRefused);
  EXPECT_EQ(ClassifyAnswer("\rUnsupported\r>", "get -w\r"), AnswerClass::kRefused);
  EXPECT_EQ(ClassifyAnswer("\rwhat?\r>", "get -w\r"), AnswerClass::kRefused);
  EXPECT_EQ(ClassifyAnswer("\rget -w>", "get -w\r"), AnswerClass::kAccepted)
      << "only the whole command, carriage return included, is an echo";
  // IsEmptyAnswer needs two carriage returns before the prompt and ignores anything after the
  // prompt. A single "\r>" is not empty here, although ReadText reports kEmptyAnswer for it.
  EXPECT_TRUE(IsEmptyAnswer("\r\r>"));
  EXPECT_TRUE(IsEmptyAnswer("\r\r>more"));
  EXPECT_FALSE(IsEmptyAnswer("\r>"));
  EXPECT_FALSE(IsEmptyAnswer("\r0\r>"));
}

// ReadInt skips leading whitespace, including a carriage return, and stops at the first non-digit.
// It gives nullopt when there are no digits or the value falls outside int32, while INT32_MIN
// itself still fits. ReadIntAfterCR starts after the first carriage return, so "7\r600" gives 600.
TEST(ReadNumbers, LikeScanfButNeverOverflowing) {
  EXPECT_EQ(ReadInt("\r600\r>"), 600);
  EXPECT_EQ(ReadInt("  -32\r>"), -32);
  EXPECT_EQ(ReadInt("12abc"), 12);
  EXPECT_EQ(ReadInt("abc"), std::nullopt);
  EXPECT_EQ(ReadInt("-"), std::nullopt);
  EXPECT_EQ(ReadInt("99999999999"), std::nullopt);
  EXPECT_EQ(ReadInt("-2147483648"), INT32_MIN);
  EXPECT_EQ(ReadIntAfterCR("7\r600\r>"), 600);
  EXPECT_EQ(ReadIntAfterCR("600"), 600) << "without a carriage return the start is read";
  // ReadHex accepts an optional "0x" prefix and leading spaces, and stops at the carriage return.
  EXPECT_EQ(ReadHex(" 1A2B\r"), 0x1A2Bu);
  EXPECT_EQ(ReadHex("0x10"), 0x10u);
  EXPECT_EQ(ReadHex("zz"), std::nullopt);
  EXPECT_EQ(ReadUnsigned("-1"), 0xFFFFFFFFu) << "%u wraps a minus sign around";
  EXPECT_EQ(ReadDouble(" -122.54321\r>"), -122.54321);
  EXPECT_EQ(ReadDouble("nan"), std::nullopt);
  EXPECT_EQ(ReadDouble("\r>"), std::nullopt);
}

struct TextCase {
  const char* answer;
  size_t max;
  int code;
  const char* text;
};

// ReadText takes the text between the first carriage return and the next one, cut to max
// characters. Both "\r>" and "\r\r>" are kEmptyAnswer. Text with no carriage return at all, even
// blank text, is kBadAnswer.
TEST(ReadText, StopsAtTheLineEndAndKnowsAnEmptyAnswer) {
  const TextCase cases[] = {
      {"\rNorth Ridge\r>", 25, proto::kOk, "North Ridge"},
      {"\rABCDEFGHIJ\r>", 8, proto::kOk, "ABCDEFGH"},
      {"\r>", 25, proto::kEmptyAnswer, ""},
      {"\r\r>", 25, proto::kEmptyAnswer, ""},
      {"", 25, proto::kBadAnswer, ""},
      {"   ", 25, proto::kBadAnswer, ""},
  };
  for (const TextCase& c : cases) {
    const TextRead read = ReadText(c.answer, c.max);
    EXPECT_EQ(read.code, c.code) << c.answer;
    EXPECT_EQ(read.text, c.text) << c.answer;
  }
  // The serial number keeps its spaces and is read from after the first carriage return.
  EXPECT_EQ(ReadLineAfterCR("\rSN 12 34\r>", 15).text, "SN 12 34");
  // ReadLineAfterCR departs from ReadText here: "\r\r>" is kBadAnswer for it, while "\r>" is still
  // kEmptyAnswer.
  EXPECT_EQ(ReadLineAfterCR("\r\r>", 15).code, proto::kBadAnswer);
  EXPECT_EQ(ReadLineAfterCR("\r>", 15).code, proto::kEmptyAnswer);
  // ReadWord cuts to its limit in the same way: with a limit of 8, "LOGGER17X" loses only the
  // final X.
  EXPECT_EQ(ReadWord("\rLOGGER17X\r>", 8), "LOGGER17");
}

TEST(ReadFiveInts, CountsWhatWasReadAndClampsTo255) {
  FiveInts read = ReadFiveInts("\r10 20 30 40 50\r>");
  EXPECT_EQ(read.count, 5);
  EXPECT_EQ(read.values, (Ports{10, 20, 30, 40, 50}));
  read = ReadFiveInts("\r-1 256 3\r>");
  EXPECT_EQ(read.count, 3);
  EXPECT_EQ(read.values[0], 255);
  EXPECT_EQ(read.values[1], 255);
  EXPECT_EQ(read.values[2], 3);
}

TEST(RadioValue, ReadTwoCharactersAfterTheOk) {
  // A leading "\rOK\r" is skipped and the rest of the answer is returned. Without it, the whole
  // answer comes back.
  EXPECT_STREQ(RadioValueOf("\rOK\r3\r>"), "3\r>");
  EXPECT_STREQ(RadioValueOf("2A13\r>"), "2A13\r>");
  // An answer that is only "OK" yields the empty end of the answer.
  EXPECT_STREQ(RadioValueOf("OK"), "") << "never past the end of the answer";
  // IsFourHexDigits accepts digits of either case. Three digits fail, and so does a non-hex
  // character in the fourth place.
  EXPECT_TRUE(IsFourHexDigits("2a13"));
  EXPECT_FALSE(IsFourHexDigits("2A1"));
  EXPECT_FALSE(IsFourHexDigits("2A1G"));
}

// Every field is found by its label. The version text is kept as written, and 1.23 becomes 123.
TEST(ShowAnswer, ReadsEveryFieldAtItsOffset) {
  const ShowAnswer show =
      ParseShowAnswer("\rID: OLDRVA\rVersion: 1.23\rRadio: 1\rWake: 900\rResets: 3\r>");
  EXPECT_TRUE(show.hasId);
  EXPECT_EQ(show.name, "OLDRVA");
  EXPECT_EQ(show.versionText, "1.23");
  EXPECT_EQ(show.version, 123);
  EXPECT_EQ(show.rmode, 1);
  EXPECT_EQ(show.wake, 900);
  EXPECT_EQ(show.resets, 3);

  // Labels are searched across the whole answer, so "ID:" after the prompt still sets hasId.
  // "1.2x" keeps its text but gives no number, an empty "Wake:" gives nullopt, and a missing Radio
  // field leaves rmode empty.
  const ShowAnswer broken = ParseShowAnswer("\rVersion: 1.2x\rWake: \r>ID:");
  EXPECT_TRUE(broken.hasId);
  EXPECT_TRUE(broken.name.empty()) << "\"ID:\" at the very end has no name after it";
  EXPECT_EQ(broken.versionText, "1.2x");
  EXPECT_EQ(broken.version, std::nullopt);
  EXPECT_EQ(broken.wake, std::nullopt);
  EXPECT_EQ(broken.rmode, std::nullopt);
}

TEST(ClockAnswer, CalendarFieldsAndSeconds) {
  // The fields are read after the "Date\\Time: " label when it is present. Otherwise reading
  // starts at the start of the answer, after whitespace.
  auto fields = ReadClockFields("\rDate\\Time: 2016-5-1 12:03:04\r>");
  ASSERT_TRUE(fields);
  EXPECT_EQ(fields->year, 2016);
  EXPECT_EQ(fields->month, 5);
  EXPECT_EQ(fields->day, 1);
  EXPECT_EQ(fields->hour, 12);
  EXPECT_EQ(fields->minute, 3);
  EXPECT_EQ(fields->second, 4);
  fields = ReadClockFields("\r2010-1-1 0:0:0\r>");
  ASSERT_TRUE(fields) << "without the label the answer is read from its start";
  EXPECT_EQ(fields->year, 2010);
  // All six fields are required, so an answer without seconds gives nothing.
  EXPECT_FALSE(ReadClockFields("\rDate\\Time: 2016-5-1 12:03\r>"));

  EXPECT_EQ(ReadClockSeconds("\r315619200\r>"), 315619200);
  // The count is read as signed 32 bits, so the largest unsigned value comes back as -1.
  EXPECT_EQ(ReadClockSeconds("\r4294967295\r>"), -1) << "read as a signed 32-bit count";
  EXPECT_EQ(ReadClockSeconds("\rnone\r>"), std::nullopt);
}

// Given a positive first argument, the answer text decides: "Data erased OK" gives kOk, "DataFlash
// FAIL" gives kDataFlashBroken, and anything else gives kBadAnswer. kRefused, kAttemptSilent and
// kNoAnswer become kDataFlashBroken. kEchoed and unlisted codes such as -5 pass through unchanged.
TEST(EraseConfirmation, MapsAnswersAndFailures) {
  EXPECT_EQ(EraseConfirmationResult(20, "\rData erased OK\r>"), proto::kOk);
  EXPECT_EQ(EraseConfirmationResult(20, "\rDataFlash FAIL\r>"), proto::kDataFlashBroken);
  EXPECT_EQ(EraseConfirmationResult(20, "\rsomething else\r>"), proto::kBadAnswer);
  for (int rc : {proto::kRefused, proto::kAttemptSilent, proto::kNoAnswer}) {
    EXPECT_EQ(EraseConfirmationResult(rc, ""), proto::kDataFlashBroken) << rc;
  }
  EXPECT_EQ(EraseConfirmationResult(proto::kEchoed, ""), proto::kEchoed);
  EXPECT_EQ(EraseConfirmationResult(-5, ""), -5);
}

TEST(SettingValues, TraitCheckSumKeyAndBaud) {
  // TraitFromReported and ReportedFromTrait invert each other for 254 and 0x4001.
  EXPECT_EQ(TraitFromReported(254), 0x4001u);
  EXPECT_EQ(ReportedFromTrait(0x4001), 254);
  EXPECT_EQ(TraitFromReported(246), 0x4009u);
  // The check sum adds all ten values: 10+20+30+40+50+1+2+3+4+5 = 165. In the next row, 200+200 =
  // 400 wraps to 400-256 = 144.
  EXPECT_EQ(AdcCheckSum({10, 20, 30, 40, 50}, {1, 2, 3, 4, 5}), 165u);
  EXPECT_EQ(AdcCheckSum({200, 200, 0, 0, 0}, {0, 0, 0, 0, 0}), 144u) << "modulo 256";
  // The first 32 characters must be hex digits of either case. Extra characters after them are
  // allowed, and 31 characters are too few.
  EXPECT_TRUE(IsAuthKey("0123456789abcdef0123456789ABCDEF"));
  EXPECT_TRUE(IsAuthKey("0123456789abcdef0123456789ABCDEFextra"));
  EXPECT_FALSE(IsAuthKey("0123456789abcdef0123456789ABCDE"));
  EXPECT_FALSE(IsAuthKey("0123456789abcdef0123456789ABCDEG"));
  // Only rates in BaudRateCode's table have a code: 9600 is 0, 460800 is 6, and 1200 gives
  // nullopt.
  EXPECT_EQ(BaudRateCode(9600), 0);
  EXPECT_EQ(BaudRateCode(460800), 6);
  EXPECT_EQ(BaudRateCode(1200), std::nullopt);
}

}  // namespace
}  // namespace vesk
