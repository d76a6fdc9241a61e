// veskbsl-cli image, run as a user runs it: what it prints, the files it writes, the messages and
// exit codes of its failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "bsl/build_constants.h"
#include "bsl/embedded_firmware.h"
#include "image_test_util.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk {
namespace {

using test::RunCli;

// Expects exit status 0, showing stderr on failure, then parses stdout; output that is not JSON
// makes parse throw, which fails the test.
nlohmann::json ParseJson(const test::CliRun& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  return nlohmann::json::parse(r.out);
}

TEST(ImageCommandTest, DescribesTheEmbeddedImage) {
  const nlohmann::json j = ParseJson(RunCli({"image", "--json"}));
  std::set<std::string> keys;
  // Gathered into a set so the comparison ignores key order and fails on any key missing or added.
  for (const auto& [key, value] : j.items()) {
    keys.insert(key);
  }
  EXPECT_EQ(keys, (std::set<std::string>{"name", "version", "deviceType", "deviceTypeName",
                                         "length", "checksum", "segments", "vectors", "standIn"}));
  // This build carries our stand-in image, and says so.
  EXPECT_EQ(j["standIn"], kBuildStandInImage);
  EXPECT_EQ(j["name"], "OMB-3 3.26");
  EXPECT_EQ(j["version"], 326);
  EXPECT_EQ(j["deviceType"], 10);
  EXPECT_EQ(j["deviceTypeName"], "Digital Sensor");
  EXPECT_EQ(j["length"], 63442);
  EXPECT_EQ(j["checksum"], BuiltInFirmware().expectedChecksum);
  // The same segments as in hex: 32768 is 0x8000, 65024 is 0xFE00 and 65472 is 0xFFC0; the vectors
  // below are the same table in decimal, 16383 being 0x3FFF.
  EXPECT_EQ(j["segments"], nlohmann::json::parse(R"([{"address":32768,"bytes":31232},
      {"address":65024,"bytes":448},{"address":65472,"bytes":32}])"));
  EXPECT_EQ(j["vectors"], nlohmann::json::parse("[16383,16383,32768,33064,16383,33058,33058,"
                                                "33058,33058,33058,33058,16383,33058,32988,"
                                                "33058,33620]"));

  const test::CliRun text = RunCli({"image"});
  EXPECT_EQ(text.status, 0);
  // Each line is searched for anywhere in the output; the vector table prints as two lines of
  // eight words, the second indented under the first.
  for (const char* line :
       {"Image:        OMB-3 3.26\n", "Version:      326\n", "Device type:  10 (Digital Sensor)\n",
        "@08000  31232 bytes\n", "@0FE00  448 bytes\n", "@0FFC0  32 bytes\n",
        "Length:       63442 characters\n",
        "Vectors:      3FFF 3FFF 8000 8128 3FFF 8122 8122 8122\n"
        "              8122 8122 8122 3FFF 8122 80DC 8122 8354\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << " in\n" << text.out;
  }
  EXPECT_EQ(text.out.find(kStandInImageNotice) != std::string::npos, kBuildStandInImage);
}

TEST(ImageCommandTest, DumpsTheEmbeddedImage) {
  test::TempDir dir;
  const std::string out = dir.File("dump.txt");
  EXPECT_EQ(RunCli({"image", "--dump", out}).status, 0);
  // The layout check returns "" for a good dump and otherwise a description, which then shows in
  // the failure.
  EXPECT_EQ(test::CheckEmbeddedDumpLayout(test::ReadFile(out)), "");
}

TEST(ImageCommandTest, LoadsAFirmwareFileAsTheWindowDoes) {
  test::TempDir dir;
  // Four bytes at 0x8000 and one word at 0xFFFE, the last entry of the 16-word table at 0xFFE0,
  // since (0xFFFE - 0xFFE0) / 2 = 15.
  const char content[] = "@8000\n0F 12 0E 12\n@FFFE\n54 83\nq\n";
  struct Case {
    const char* fileName;
    int deviceType;  // 10 when the name's code is not a row: the digital-sensor build's type
    const char* deviceTypeName;
    int version;
  };
  const Case cases[] = {{"RVAN 3.26.txt", 3, "Rvan", 326},
                        {"OMB-3 3.27.txt", 10, "Digital Sensor", 3327},
                        {"7KA 1.10.txt", 10, "Digital Sensor", 110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    const std::string path = dir.File(c.fileName);
    test::WriteFile(path, content);
    // With --firmware the file replaces the embedded image; the contents are the same in every
    // case, so only the file name changes the type and version.
    const nlohmann::json j = ParseJson(RunCli({"image", "--firmware", path, "--json"}));
    EXPECT_EQ(j["deviceType"], c.deviceType);
    EXPECT_EQ(j["deviceTypeName"], c.deviceTypeName);
    EXPECT_EQ(j["version"], c.version);
    // 14 characters: six for the segment and eight digits for its four bytes.
    EXPECT_EQ(j["length"], 14);
    EXPECT_EQ(j["segments"], nlohmann::json::parse(R"([{"address":32768,"bytes":4}])"));
    // Bytes 54 83 give the word 0x8354, low byte first; entries the file leaves unset read 0xFFFF.
    EXPECT_EQ(j["vectors"][15], 0x8354);
    EXPECT_EQ(j["vectors"][0], 0xFFFF);
  }
}

TEST(ImageCommandTest, LoadedFileIsWhatTheDumpWrites) {
  test::TempDir dir;
  const std::string path = dir.File("RVAN 3.26.txt");
  test::WriteFile(path, "@8000\n0F 12 0E 12\n@FFFE\n54 83\nq\n");
  const std::string out = dir.File("dump.txt");
  EXPECT_EQ(RunCli({"image", "--firmware", path, "--dump", out}).status, 0);
  // Bytes 0F 12 and 0E 12 are written as the words 120F and 120E; the vector table follows as 16
  // words in two lines of 32 digits, fifteen FFFF and the last 8354.
  EXPECT_EQ(test::ReadFile(out),
            "@08000\n120F120E\n@FFE0\nFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"
            "FFFFFFFFFFFFFFFFFFFFFFFFFFFF8354\n");
}

TEST(ImageCommandTest, FailuresPrintTheUsersMessageAndExitNonZero) {
  test::TempDir dir;
  // A TI-Text file with a segment at 0x8000 but no word in the vector table, unlike the files the
  // other tests load.
  test::WriteFile(dir.File("bad.txt"), "@8000\n0F 12\nq\n");
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
  };
  // Exit code 2 means a firmware file could not be used or opened, 3 a dump that could not be
  // written; stderr is compared byte for byte.
  const Case cases[] = {
      {{"image", "--firmware", dir.File("bad.txt")},
       2,
       "The file \"bad.txt\" is not a valid firmware file.\n"
       "Please choose a new firmware file to open.\n"},
      {{"image", "--firmware", dir.File("missing.txt"), "--json"},
       2,
       "The OMB-3 Rain Gauge Firmware Updater could not opening \"missing.txt\".\n"
       "Please try again.\nError -2\n(No such file or directory)\n"},
      {{"image", "--dump", dir.File("no/folder/dump.txt")},
       3,
       "Error saving firmware image: -2\n(No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    // Element 2 is the file path, the one argument that tells the cases apart.
    SCOPED_TRACE(c.arguments[2]);
    const test::CliRun r = RunCli(c.arguments);
    EXPECT_EQ(r.status, c.exitCode);
    EXPECT_EQ(r.err, c.err);
    // Only the case ending in --json gets JSON on stdout; its "error" field lacks stderr's final
    // newline, which is added before comparing.
    if (c.arguments.back() == "--json") {
      // A script reading --json gets the failure as JSON too.
      const nlohmann::json j = nlohmann::json::parse(r.out);
      EXPECT_EQ(j["exit"], c.exitCode);
      EXPECT_EQ(j["code"], -2);
      EXPECT_EQ(j["error"].get<std::string>() + "\n", c.err);
    } else {
      // Without --json a failure writes nothing to stdout.
      EXPECT_EQ(r.out, "");
    }
  }
}

// A dump never replaces the firmware file it was made from, nor any other file unless asked.
TEST(ImageCommandTest, DumpNeverLosesAFileSilently) {
  test::TempDir dir;
  const std::string input = dir.File("RVAN 3.26.txt");
  const std::string firmware = "@8000\n0F 12 0E 12\n@FFFE\n54 83\nq\n";
  test::WriteFile(input, firmware);
  const std::string other = dir.File("notes.txt");
  test::WriteFile(other, "keep me");

  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* err;
  };
  // --force does not let a dump overwrite the file being read; without --force any existing file
  // is refused.
  const Case cases[] = {
      {{"--dump", input}, 3, "is the file being read"},
      {{"--dump", input, "--force"}, 3, "is the file being read"},
      {{"--dump", other}, 3, "exists; give --force to replace it"},
  };
  for (const Case& c : cases) {
    // Each case adds its dump arguments after the same load of the input file.
    std::vector<std::string> args = {"image", "--firmware", input};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(args.back());
    const test::CliRun r = RunCli(args);
    EXPECT_EQ(r.status, c.exitCode);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  // Checked after all the refused runs: neither file has changed.
  EXPECT_EQ(test::ReadFile(input), firmware);
  EXPECT_EQ(test::ReadFile(other), "keep me");

  // With --force an unrelated file is replaced, and its new start "@08000\n" shows it now holds a
  // dump.
  EXPECT_EQ(RunCli({"image", "--firmware", input, "--dump", other, "--force"}).status, 0);
  EXPECT_EQ(test::ReadFile(other).rfind("@08000\n", 0), 0u);
}

// What --dump wrote, --firmware reads back: the same image, and a second dump of the same bytes.
TEST(ImageCommandTest, ReadsBackTheDumpItWrote) {
  test::TempDir dir;
  // The first dump comes from the embedded image; reading it back with --firmware and dumping
  // again must reproduce it.
  const std::string first = dir.File("OMB-3 3.26 dump.txt");
  ASSERT_EQ(RunCli({"image", "--dump", first}).status, 0);
  const std::string second = dir.File("again.txt");
  const test::CliRun read = RunCli({"image", "--firmware", first, "--dump", second, "--json"});
  const nlohmann::json embedded = ParseJson(RunCli({"image", "--json"}));
  const nlohmann::json loaded = ParseJson(read);
  // Only image contents are compared; for a loaded file the name, version and device type come
  // from its file name, as the firmware-file test shows.
  for (const char* key : {"length", "checksum", "segments", "vectors"}) {
    EXPECT_EQ(loaded[key], embedded[key]) << key;
  }
  // The second dump must equal the first byte for byte.
  EXPECT_EQ(test::ReadFile(second), test::ReadFile(first));
}

// A dump cut short or edited is refused with where it breaks, and no dump is written from it.
TEST(ImageCommandTest, ADumpCutShortOrEditedIsRefused) {
  test::TempDir dir;
  const std::string whole = dir.File("whole.txt");
  ASSERT_EQ(RunCli({"image", "--dump", whole}).status, 0);
  const std::string dump = test::ReadFile(whole);
  std::string edited = dump;
  edited.erase(7 + 33 * 100, 1);  // one digit of the 101st data line

  struct Case {
    const char* fileName;
    std::string content;
    std::string reason;
  };
  // Half the dump stops before the vector table; the edited dump keeps every line, one of them a
  // digit short.
  const Case cases[] = {
      {"cut.txt", dump.substr(0, dump.size() / 2),
       "the file ends at line 994 before the vector table (\"@FFE0\"): it is cut short"},
      {"edited.txt", edited, "line 102 has 31 digits where the dump has 32: it was edited or cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    const std::string path = dir.File(c.fileName);
    test::WriteFile(path, c.content);
    const std::string out = dir.File(std::string("from ") + c.fileName);
    const test::CliRun r = RunCli({"image", "--firmware", path, "--dump", out});
    // Both are refused with exit code 2, like any unusable firmware file, and the message ends
    // with the reason the dump check found.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "The file \"" + std::string(c.fileName) +
                         "\" is not a valid firmware file.\nPlease choose a new firmware file to "
                         "open.\n(It is neither TI-Text, which ends with \"q\", nor a whole image "
                         "dump: " +
                         c.reason + ".)\n");
    EXPECT_EQ(r.out, "");
    // A refused input leaves no dump file behind.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace vesk
