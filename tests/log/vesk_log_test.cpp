/*
 * Checks VeskLog and its free write functions against real files in a fresh TempDir per test. The
 * cases cover which levels are written, the level a log falls back to, the file mode it creates,
 * the exact shape of a line, appending versus restarting, and the printf-style path through
 * LogWriteV. KeepTail is tested on its own: it keeps only whole lines from the end of the file,
 * leaves short files untouched, ignores a leftover ".temp" file, fails on a missing file, and
 * loses no line while another thread is writing.
 */
#include "log/vesk_log.h"

#include <gtest/gtest.h>

#include <cstdarg>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <atomic>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace vesk {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// One filter case: the log's level, the level a line is written at, and whether that line should
// reach the file.
struct LevelCase {
  uint32_t logLevel;
  uint32_t lineLevel;
  bool written;
};

class LogLevelFilter : public testing::TestWithParam<LevelCase> {};

// The return value and the file's contents must agree: a positive count always comes with a
// non-empty file, and a count of 0 with an empty one.
TEST_P(LogLevelFilter, WritesOnlyLinesAtOrBelowTheLogLevel) {
  TempDir dir;
  VeskLog log(dir.File("log.txt").c_str(), GetParam().logLevel, false);
  const int written = LogWrite(&log, GetParam().lineLevel, "VeskBSL", "line");
  EXPECT_EQ(written > 0, GetParam().written);
  EXPECT_EQ(ReadFile(log.path()).empty(), !GetParam().written);
}

// Level 1 writes only level-1 lines, level 30 writes 10 and 30 but not 40, and level 0 writes
// nothing, not even level 1. Each case is named after its numbers, for example "Log30Line40".
INSTANTIATE_TEST_SUITE_P(Levels, LogLevelFilter,
                         testing::Values(LevelCase{1, 30, false}, LevelCase{1, 1, true},
                                         LevelCase{30, 40, false}, LevelCase{30, 10, true},
                                         LevelCase{30, 30, true}, LevelCase{40, 40, true},
                                         LevelCase{0, 1, false}),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                           // The name generator builds each test's name from its two levels, so a
                           // failing case shows which pair broke.
                           return "Log" + std::to_string(info.param.logLevel) + "Line" +
                                  std::to_string(info.param.lineLevel);
                         });

// Level 20 passed to the constructor gives level 1. Passed to SetLevel, 20 is refused and leaves
// the level at 30, while 40 is accepted.
TEST(VeskLog, UnknownLevelsFallBackOrAreRefused) {
  TempDir dir;
  VeskLog fallback(dir.File("a.txt").c_str(), 20, false);
  EXPECT_EQ(fallback.level(), 1u);

  VeskLog log(dir.File("b.txt").c_str(), 30, false);
  EXPECT_FALSE(log.SetLevel(20));
  EXPECT_EQ(log.level(), 30u);
  EXPECT_TRUE(log.SetLevel(40));
  EXPECT_EQ(log.level(), 40u);
}

#ifndef _WIN32
// The log holds access codes and cellular passwords: nobody but its owner may read it, whether
// it was created by a line or by cutting it to its tail; a mode its owner chose stays.
TEST(VeskLog, CreatesTheFileForItsOwnerOnly) {
  TempDir dir;
  const mode_t previous = ::umask(0);  // the mode must not rely on the user's umask
  VeskLog log(dir.File("log.txt").c_str(), kLogFailure, false);
  ASSERT_GT(LogWrite(&log, kLogFailure, "VeskBSL", "password=%s", "secret"), 0);
  struct stat info {};
  ASSERT_EQ(::stat(log.path().c_str(), &info), 0);
  // st_mode also carries file-type bits, so only the permission bits are compared.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_GT(LogWrite(&log, kLogFailure, "VeskBSL", "another line"), 0);
  // KeepTail rewrites the file, and the rewritten file must still be readable only by its owner.
  ASSERT_TRUE(log.KeepTail(20));
  ASSERT_EQ(::stat(log.path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // This file already exists with mode 0644 before the log opens it, so writing to it must not
  // narrow that mode.
  const std::string shared = dir.File("shared.txt");
  WriteFile(shared, "");
  ::chmod(shared.c_str(), 0644);
  VeskLog sharedLog(shared.c_str(), kLogFailure, false);
  ASSERT_GT(LogWrite(&sharedLog, kLogFailure, "VeskBSL", "line"), 0);
  ASSERT_EQ(::stat(shared.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  ::umask(previous);
}
#endif

TEST(VeskLog, NullPathMeansErrorTxtInTheCurrentFolder) {
  VeskLog log(nullptr, 1, false);
  EXPECT_EQ(log.path(), "error.txt");
}

// tm_mon counts from 0 (11 is Dec, 2 is Mar) and tm_year counts from 1900. Day and hour lose their
// leading zero, but minutes and seconds keep two digits.
TEST(VeskLog, DateTextHasNoLeadingZerosOnDayAndHour) {
  std::tm december{};
  december.tm_mday = 1;
  december.tm_mon = 11;
  december.tm_year = 2014 - 1900;
  december.tm_hour = 23;
  december.tm_min = 59;
  december.tm_sec = 7;
  EXPECT_EQ(FormatLogDate(december), "1 Dec 2014 23:59:07");

  std::tm march{};
  march.tm_mday = 9;
  march.tm_mon = 2;
  march.tm_year = 2015 - 1900;
  march.tm_hour = 7;
  march.tm_min = 5;
  march.tm_sec = 3;
  EXPECT_EQ(FormatLogDate(march), "9 Mar 2015 7:05:03");
}

// The write's return value equals the file's size, so it counts the date, the source, the message
// and the CRLF. The regex allows a one- or two-digit day and hour.
TEST(VeskLog, LineIsDateSourceMessageAndCrLf) {
  TempDir dir;
  VeskLog log(dir.File("log.txt").c_str(), 30, false);
  const int written = LogWrite(
      &log, 30, "COM3", "DSOpen successfully opened and configured comm port at %d baud", 9600);
  const std::string content = ReadFile(log.path());
  EXPECT_EQ(written, static_cast<int>(content.size()));
  EXPECT_TRUE(std::regex_match(
      content, std::regex("[1-9][0-9]? (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9]{4} "
                          "[0-9]{1,2}:[0-9]{2}:[0-9]{2} - COM3: DSOpen successfully opened and "
                          "configured comm port at 9600 baud\r\n")))
      << content;
}

// The inner scope closes the first object before the second one opens the same path.
TEST(VeskLog, AppendsAcrossObjectsUnlessRestarted) {
  TempDir dir;
  const std::string path = dir.File("log.txt");
  {
    VeskLog first(path.c_str(), 1, false);
    LogWrite(&first, 1, "VeskBSL", "one");
  }
  VeskLog second(path.c_str(), 1, false);
  // An embedded "\n" is written as it stands. Only the end of the line gets "\r\n".
  LogWrite(&second, 1, "VeskBSL", "two\nstill two");
  const std::string content = ReadFile(path);
  EXPECT_NE(content.find("VeskBSL: one\r\n"), std::string::npos);
  EXPECT_NE(content.find("VeskBSL: two\nstill two\r\n"), std::string::npos);

  // With its third argument true, the log reports a negative size for the file, the same result a
  // missing file gives in MissingFileIsAFailure.
  VeskLog restarted(path.c_str(), 1, true);
  EXPECT_LT(restarted.GetSize(), 0);
}

// A printf-style wrapper such as the device layers put around the log.
int WrappedWrite(VeskLog* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The variadic arguments are forwarded as a va_list to LogWriteV at level 30 under source "COM3",
// and va_end runs only after that call returns. The format attribute lets the compiler check each
// caller's arguments against its format.
int WrappedWrite(VeskLog* log, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int written = LogWriteV(log, 30, "COM3", format, args);
  va_end(args);
  return written;
}

TEST(VeskLog, WrappedLinesAreWrittenWholeAndFilteredLikeAnyOther) {
  TempDir dir;
  VeskLog log(dir.File("log.txt").c_str(), 30, false);
  const std::string answer(1500, 'a');  // a long device answer must not be cut
  // The result must exceed 1500 because it counts the whole line, including the date and the
  // source, not just the answer.
  EXPECT_GT(WrappedWrite(&log, "answer \"%s\"", answer.c_str()), 1500);
  EXPECT_NE(ReadFile(log.path()).find("COM3: answer \"" + answer + "\"\r\n"), std::string::npos);

  // After the level drops to 1, a level-30 line goes through the same filter and returns 0.
  log.SetLevel(1);
  EXPECT_EQ(WrappedWrite(&log, "filtered %d", 1), 0);
}

// A path inside a folder that does not exist, or a null log, makes a write return 0 instead of an
// error.
TEST(VeskLog, WriteToAnUnwritablePathIsDroppedSilently) {
  TempDir dir;
  VeskLog log(dir.File("missing/folder/log.txt").c_str(), 30, false);
  EXPECT_EQ(LogWrite(&log, 1, "VeskBSL", "lost"), 0);
  EXPECT_EQ(LogWrite(nullptr, 1, "VeskBSL", "no log"), 0);
}

// A log of numbered lines of varying length, `size` bytes in all.
std::string NumberedLines(size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) {
    text += "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 37), '.') + "\r\n";
  }
  text.resize(size);
  return text;
}

TEST(VeskLogKeepTail, KeepsWholeLinesOfTheLastBytes) {
  TempDir dir;
  const std::string path = dir.File("log.txt");
  const std::string original = NumberedLines(100000);
  WriteFile(path, original);
  VeskLog log(path.c_str(), 1, false);

  ASSERT_TRUE(log.KeepTail(32768));

  const std::string kept = ReadFile(path);
  // cut = 100000 - 32768 = 67232. The search starts at cut - 1, so if the byte just before the cut
  // is '\n', the line that starts at the cut is kept whole; otherwise the partly cut line is
  // dropped.
  const size_t cut = original.size() - 32768;
  const size_t firstFullLine = original.find('\n', cut - 1) + 1;
  EXPECT_EQ(kept, original.substr(firstFullLine));
  EXPECT_EQ(log.GetSize(), static_cast<long>(kept.size()));
}

// The file is 18 bytes, so KeepTail(12) cuts at 6. Byte 5 is '\n', so "bbbb\r\n" starts exactly at
// the cut and is kept, giving 12 bytes.
TEST(VeskLogKeepTail, CutOnALineBoundaryKeepsThatLine) {
  TempDir dir;
  const std::string path = dir.File("log.txt");
  WriteFile(path, "aaaa\r\nbbbb\r\ncccc\r\n");
  VeskLog log(path.c_str(), 1, false);
  ASSERT_TRUE(log.KeepTail(12));
  EXPECT_EQ(ReadFile(path), "bbbb\r\ncccc\r\n");
}

// A file of 1000 bytes is below the 32768 limit, so KeepTail returns true and the file stays byte
// for byte.
TEST(VeskLogKeepTail, ShortFileIsLeftAlone) {
  TempDir dir;
  const std::string path = dir.File("log.txt");
  const std::string original = NumberedLines(1000);
  WriteFile(path, original);
  VeskLog log(path.c_str(), 1, false);
  EXPECT_TRUE(log.KeepTail(32768));
  EXPECT_EQ(ReadFile(path), original);
}

// KeepTail(8) on 18 bytes cuts at 10. The search from byte 9 finds '\n' at 11, so only "cccc\r\n"
// survives. The stale ".temp" text must not appear in the result.
TEST(VeskLogKeepTail, LeftoverTemporaryFileDoesNotLeakIntoTheLog) {
  TempDir dir;
  const std::string path = dir.File("log.txt");
  WriteFile(path + ".temp", "stale lines from an interrupted cut\r\n");
  WriteFile(path, "aaaa\r\nbbbb\r\ncccc\r\n");
  VeskLog log(path.c_str(), 1, false);
  ASSERT_TRUE(log.KeepTail(8));
  EXPECT_EQ(ReadFile(path), "cccc\r\n");
}

// A missing file gives a negative GetSize, and KeepTail on it returns false.
TEST(VeskLogKeepTail, MissingFileIsAFailure) {
  TempDir dir;
  VeskLog log(dir.File("absent.txt").c_str(), 1, false);
  EXPECT_LT(log.GetSize(), 0);
  EXPECT_FALSE(log.KeepTail(32768));
}

// A second thread calls KeepTail(2048) over and over while this thread writes 20000 lines.
// Afterwards, each remaining line must be whole, and the line numbers must run on without a gap up
// to the last one written.
TEST(VeskLogKeepTail, TrimmingWhileAnotherThreadWritesLosesAndCutsNoLine) {
  TempDir dir;
  const std::string path = dir.File("log.txt");
  VeskLog log(path.c_str(), kLogDetail, true);
  constexpr int kLines = 20000;
  const std::string payload(60, 'x');
  std::atomic<bool> writing{true};
  std::thread trimmer([&] {
    while (writing.load()) {
      log.KeepTail(2048);
    }
  });
  for (int i = 0; i < kLines; ++i) {
    LogWrite(&log, kLogDetail, "Test", "line %d %s", i, payload.c_str());
  }
  writing.store(false);
  trimmer.join();

  // What is left is a run of whole lines that ends with the last one written, without a gap.
  std::istringstream kept(ReadFile(path));
  // std::getline splits on '\n' and leaves the '\r' at the end of each line, so the pattern ends
  // with "\r".
  const std::regex whole(".* - Test: line ([0-9]+) " + payload + "\r");
  std::string line;
  int expected = -1;
  int last = -1;
  while (std::getline(kept, line)) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, whole)) << "cut line: " << line;
    const int number = std::stoi(match[1]);
    // expected starts at -1, so the first kept line may have any number: trimming is meant to
    // remove the lines before it. Every later line must follow its predecessor by one.
    if (expected >= 0) {
      ASSERT_EQ(number, expected) << "a line went missing";
    }
    expected = number + 1;
    last = number;
  }
  EXPECT_EQ(last, kLines - 1);
}

}  // namespace
}  // namespace vesk
