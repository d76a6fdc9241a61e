// The edges every subcommand shares: no subcommand, an empty --port, a --log that cannot be
// written (refused before any device is touched), the words for a port that will not open,
// the overwrite guard, and the warnings about a firmware file's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "bsl/firmware_image.h"
#include "cli/device_options.h"
#include "cli/firmware_file_warnings.h"
#include "cli/output_file_guard.h"
#include "framework/device_server.h"
#include "models/bootloader_device.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

using cli::FirmwareFileWarnings;
using cli::LogFileProblem;
using cli::OverwriteProblem;
using cli::PortOpenFailureText;

// With no arguments at all the run must exit with status 2, print nothing on standard output and
// put the help, recognised by its "Subcommands:" heading, on standard error.
TEST(CliEdges, NoSubcommandPrintsHelpAndFails) {
  const CliRun run = RunCli({});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Subcommands:"), std::string::npos) << run.err;
}

// Command-line mistakes are refused while the command line is read, before a device hears a
// byte: an empty port, and a log that cannot be written.
TEST(CliEdges, BadPortOrLogIsRefusedBeforeTheDeviceIsTouched) {
  // A boot loader simulator waiting for a connection stands behind a real port path, so any case
  // that got past the option checks would send it bytes, and the final check on Received would
  // catch that.
  TempDir dir;
  auto options = sim::BootloaderOptionsForRow(10);
  options.start = sim::BootloaderMode::kWaiting;
  sim::DeviceServer server(std::make_unique<sim::BootloaderDevice>(std::move(options)));
  server.Start();
  ::mkdir(dir.File("folder").c_str(), 0700);
  // Each case pairs the arguments that follow the subcommand with a fragment the complaint on
  // standard error must contain.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--port", ""}, "the port must not be empty"},
      {{"--port", server.portPath(), "--log", dir.File("folder")}, "is a folder, not a file"},
      {{"--port", server.portPath(), "--log", dir.File("missing/log.txt")},
       "of the log file does not exist"},
  };
  // Every case runs under both subcommands, so the two must refuse in the same way: six runs in
  // all.
  for (const char* command : {"bsl-flash", "info"}) {
    for (const Case& c : cases) {
      std::vector<std::string> args = {command};
      args.insert(args.end(), c.args.begin(), c.args.end());
      // The last argument (the empty port or the log path) names the case when a check fails.
      SCOPED_TRACE(args.back());
      const CliRun run = CliRunner(dir).Run(args);
      // Any status of 100 or more passes; the test does not pin one number for these refusals.
      EXPECT_GE(run.status, 100) << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
  }
  // Across all six runs the device received no bytes, so each refusal came before anything was
  // written to the port.
  EXPECT_EQ(server.Received(), "") << "the device heard nothing";
}

// LogFileProblem returns an empty string for a path that can be written, whether the file already
// exists or is new, and a complaint for a folder or for a parent folder that does not exist.
TEST(CliEdges, LogFileProblems) {
  TempDir dir;
  WriteFile(dir.File("old.log"), "earlier lines\n");
  EXPECT_EQ(LogFileProblem(dir.File("old.log")), "");
  EXPECT_EQ(LogFileProblem(dir.File("new.log")), "");
  EXPECT_NE(LogFileProblem(dir.path().string()).find("is a folder"), std::string::npos);
  EXPECT_NE(LogFileProblem(dir.File("none/new.log")).find("does not exist"), std::string::npos);
}

TEST(CliEdges, LogFilesThisUserMayNotWrite) {
  // Root is not held back by the 0400 and 0500 modes set below, so no problem would be found and
  // the checks would fail; the test is skipped instead.
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not bind root";
  }
  TempDir dir;
  WriteFile(dir.File("old.log"), "earlier lines\n");
  ::chmod(dir.File("old.log").c_str(), 0400);
  // A file the user may only read is refused with the system's own reason text.
  EXPECT_NE(LogFileProblem(dir.File("old.log")).find("Permission denied"), std::string::npos);
  ::mkdir(dir.File("locked").c_str(), 0500);
  // A new file inside a folder with mode 0500 (read and search, no write) is refused with the same
  // reason.
  EXPECT_NE(LogFileProblem(dir.File("locked/new.log")).find("Permission denied"),
            std::string::npos);
}

// PortOpenFailureText builds its message from the port name, a signed code and a PortError; each
// case passes the call's code negative and the error's code positive.
TEST(CliEdges, PortFailuresNameTheTroubleAndTheSystemsReason) {
  struct Case {
    int32_t code;
    PortError error;
    std::vector<const char*> words;
  };
  // Builds a PortError from a code, a trouble kind and the system's reason string.
  const auto error = [](int code, PortTrouble trouble, const char* reason) {
    PortError e;
    e.code = code;
    e.trouble = trouble;
    e.reason = reason;
    return e;
  };
  // Every listed fragment must appear. A denied port also gets advice about the dialout group and
  // logging in again, and kOther shows the negative code beside the reason, as in "(error -1117:
  // Input/output error)".
  const Case cases[] = {
      {-5,
       error(5, PortTrouble::kDenied, "Permission denied"),
       {"Cannot open /dev/ttyUSB0: Permission denied", "dialout", "log out and in again"}},
      {-5,
       error(5, PortTrouble::kBusy, "Device or resource busy"),
       {"in use by another program (Device or resource busy)"}},
      {-2,
       error(2, PortTrouble::kNotFound, "No such file or directory"),
       {"there is no such port (No such file or directory)"}},
      {-87,
       error(87, PortTrouble::kNotSerial, "Inappropriate ioctl for device"),
       {"not a serial port", "Inappropriate ioctl for device"}},
      {-1117,
       error(1117, PortTrouble::kOther, "Input/output error"),
       {"(error -1117: Input/output error)"}},
      // A backend that names no trouble: the number alone still gets words.
      {-5, PortError{}, {"in use by another program, or you are not allowed to use it"}},
  };
  for (const Case& c : cases) {
    const std::string text = PortOpenFailureText("/dev/ttyUSB0", c.code, c.error);
    for (const char* word : c.words) {
      EXPECT_NE(text.find(word), std::string::npos) << text;
    }
    // A busy port must not get the permission advice, so "dialout" must be absent from its text.
    if (c.error.trouble == PortTrouble::kBusy) {
      EXPECT_EQ(text.find("dialout"), std::string::npos) << "a busy port is no permission matter";
    }
  }
}

// OverwriteProblem takes the output path, the input paths and whether --force was given, and
// returns an empty string when the write may go ahead.
TEST(CliEdges, OverwriteGuard) {
  TempDir dir;
  const std::string input = dir.File("RVAN 3.26.txt");
  const std::string existing = dir.File("dump.txt");
  WriteFile(input, "@8000\n");
  WriteFile(existing, "keep me");
  ::symlink(input.c_str(), dir.File("alias.txt").c_str());

  // A new file needs no --force; an existing file is refused with advice to give --force, and
  // giving it clears the complaint.
  EXPECT_EQ(OverwriteProblem(dir.File("new.txt"), {input}, false), "");
  EXPECT_NE(OverwriteProblem(existing, {input}, false).find("give --force"), std::string::npos);
  EXPECT_EQ(OverwriteProblem(existing, {input}, true), "");
  // The file being read, under its own name or another, is never written over.
  for (const std::string& out : {input, dir.File("alias.txt"), dir.File("./RVAN 3.26.txt")}) {
    EXPECT_NE(OverwriteProblem(out, {input}, true).find("is the file being read"),
              std::string::npos)
        << out;
  }
  // A folder as output is refused even with --force and no inputs.
  EXPECT_NE(OverwriteProblem(dir.path().string(), {}, true).find("is a folder"), std::string::npos);
}

// FirmwareFileWarnings compares the file's name with the image's name and version and returns one
// string per warning; a name carrying the matching version gives none.
TEST(CliEdges, FirmwareFileNamesThatTellTooLittleAreWarnedAbout) {
  FirmwareImage named;
  named.imageVersion = 326;
  CopyTruncated(named.imageName, "RVAN 3.26");
  EXPECT_TRUE(FirmwareFileWarnings("/tmp/RVAN 3.26.txt", named).empty());

  // With only a name set and no version, exactly one warning comes back, saying the name carries
  // no version.
  FirmwareImage unversioned;
  CopyTruncated(unversioned.imageName, "rvan");
  const auto warnings = FirmwareFileWarnings("/tmp/rvan.txt", unversioned);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("carries no version"), std::string::npos);

  // The file name is "RVAN 3.26 " plus 60 'x' plus ".txt", 74 characters; it goes into imageName
  // through CopyTruncated, and the only warning must mention the 63-character limit.
  const std::string longName = "RVAN 3.26 " + std::string(60, 'x') + ".txt";
  FirmwareImage cut;
  cut.imageVersion = 326;
  CopyTruncated(cut.imageName, longName);
  const auto cutWarnings = FirmwareFileWarnings("/tmp/" + longName, cut);
  ASSERT_EQ(cutWarnings.size(), 1u);
  EXPECT_NE(cutWarnings[0].find("longer than 63 characters"), std::string::npos);
}

}  // namespace
}  // namespace vesk::test
