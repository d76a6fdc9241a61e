// veskbsl-cli info as a user runs it, against simulated devices on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/device_server.h"
#include "models/bootloader_device.h"
#include "models/command_line_device_kinds.h"
#include "models/command_line_device_model.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

using nlohmann::json;

// Serve starts a simulated command-line device from a named preset, optionally changed by tweak;
// Info runs the info subcommand with a log file in the temporary folder; Lines returns what the
// device has received, one entry per line.
class InfoCommand : public testing::Test {
 protected:
  void Serve(const std::string& preset,
             const std::function<void(sim::CommandLineDeviceConfig&)>& tweak = {}) {
    auto config = sim::CommandLineDevicePreset(preset);
    // A failed ASSERT here ends only Serve, not the test, leaving server as it was.
    ASSERT_TRUE(config);
    if (tweak) {
      tweak(*config);
    }
    // Assigning destroys any server started by an earlier Serve in the same test.
    server = std::make_unique<sim::DeviceServer>(
        std::make_unique<sim::CommandLineDeviceModel>(std::move(*config)));
    server->Start();
  }

  CliRun Info(std::vector<std::string> args) {
    // "info" goes first and "--log" with its path last, so every run of a test writes its log to
    // the same file.
    args.insert(args.begin(), "info");
    args.insert(args.end(), {"--log", dir.File("log.txt")});
    return CliRunner(dir).Run(args);
  }

  // WithModel runs the lambda on the server's model as a CommandLineDeviceModel and passes back
  // its result, here the device's received lines.
  std::vector<std::string> Lines() {
    return server->WithModel<sim::CommandLineDeviceModel>(
        [](sim::CommandLineDeviceModel& m) { return m.device().lines(); });
  }

  TempDir dir;
  std::unique_ptr<sim::DeviceServer> server;
};

// The text output aligns values at column 15 after the labels ("Device:" plus eight spaces), and
// without --settings no "Settings:" section is printed.
TEST_F(InfoCommand, PrintsTheIdentityForPeople) {
  Serve("rvan");
  const CliRun run = Info({"--port", server->portPath()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Device:        Rvan (type 3)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Name:          LAKE01"), std::string::npos);
  EXPECT_NE(run.out.find("Serial number: RN20417"), std::string::npos);
  EXPECT_NE(run.out.find("Version:       RVAN 2.02 (202)"), std::string::npos);
  EXPECT_NE(run.out.find("Capabilities:  0x5E7FFF7: baud rate change"), std::string::npos);
  EXPECT_EQ(run.out.find("Settings:"), std::string::npos);
}

TEST_F(InfoCommand, JsonHoldsTheIdentityAndOnlyTheSettingsThatWereRead) {
  // The fault makes the device refuse "get -site", so one setting cannot be read: status 8 and a
  // complaint, but the identity and every other setting still come back.
  Serve("gx2", [](sim::CommandLineDeviceConfig& config) {
    config.faults = {{"get -site", "\rERROR\r>", -1}};
  });
  const CliRun run = Info({"--port", server->portPath(), "--settings", "--json"});
  EXPECT_EQ(run.status, 8) << "a setting could not be read";
  EXPECT_NE(run.err.find("could not be read"), std::string::npos) << run.err;
  const json out = json::parse(run.out);
  EXPECT_EQ(out["type"], "gX2");
  EXPECT_EQ(out["typeCode"], 11);
  EXPECT_EQ(out["versionText"], "GX2 1.10");
  EXPECT_EQ(out["version"], 110);
  EXPECT_EQ(out["name"], "GXRIVER");
  EXPECT_EQ(out["serialNumber"], "GX00912");
  EXPECT_EQ(out["supportedMask"], 0x5E3FFF7);

  const json& settings = out["settings"];
  EXPECT_EQ(settings["deviceid"], "D1234567");
  EXPECT_EQ(settings["trait"], 0x4001);
  EXPECT_EQ(settings["wake"], 300);
  // Settings with several values come back as arrays of numbers, and lat comes back as a
  // floating-point number.
  EXPECT_EQ(settings["depth"], json::array({10, 20, 30, 40, 50}));
  EXPECT_EQ(settings["ADC30 slopes"], json::array({12, 22, 32, 42, 52}));
  EXPECT_EQ(settings["rsch"], 0x1A2B);
  EXPECT_EQ(settings["rmode"], 16);
  EXPECT_DOUBLE_EQ(settings["lat"].get<double>(), 45.12345);
  EXPECT_FALSE(settings.contains("site")) << "refused, so not read";
  // Keys that a gX2 does not have are left out, not sent as empty values.
  for (const char* absent : {"VeskBuild", "apn", "authkey", "ipport"}) {
    EXPECT_FALSE(settings.contains(absent)) << absent << ": a gX2 has none";
  }
  // No line the device received may start with "set ", which shows that info only reads.
  for (const std::string& line : Lines()) {
    EXPECT_NE(line.rfind("set ", 0), 0u) << "info must never write: " << line;
  }
}

// All 29 keys of an Rvan must be present and no others, as the sizes must match; authkey is masked
// by default and timezone comes back as a signed number.
TEST_F(InfoCommand, EverySettingOfAnRvanIsListed) {
  Serve("rvan");
  const CliRun run = Info({"--port", server->portPath(), "--settings", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  const json settings = json::parse(run.out)["settings"];
  const std::vector<std::string> keys = {
      "deviceid", "name",  "sn",           "trait",         "wake",         "padc",
      "ports",    "depth", "ADC15 slopes", "ADC15 offsets", "ADC30 slopes", "ADC30 offsets",
      "rmode",    "rch",   "rsch",         "rver",          "data",         "site",
      "lat",      "lon",   "timezone",     "report",        "apn",          "user",
      "passwd",   "host",  "authkey",      "ipport",        "VeskBuild"};
  for (const std::string& key : keys) {
    EXPECT_TRUE(settings.contains(key)) << key;
  }
  EXPECT_EQ(settings.size(), keys.size());
  EXPECT_EQ(settings["authkey"], "********");
  EXPECT_EQ(settings["timezone"], -32);
}

// Without --show-secrets, passwd and authkey are shown as eight asterisks and the password appears
// nowhere, while user is shown as it is; with --show-secrets the JSON holds the real values.
TEST_F(InfoCommand, SecretsAreShownOnlyWhenAskedFor) {
  Serve("rvan");
  const CliRun hidden = Info({"--port", server->portPath(), "--settings"});
  EXPECT_EQ(hidden.status, 0) << hidden.err;
  EXPECT_NE(hidden.out.find("  passwd         ********\n"), std::string::npos) << hidden.out;
  EXPECT_NE(hidden.out.find("  authkey        ********\n"), std::string::npos);
  EXPECT_EQ(hidden.out.find("s3cret"), std::string::npos);
  EXPECT_NE(hidden.out.find("  user           logger\n"), std::string::npos);

  const CliRun shown =
      Info({"--port", server->portPath(), "--settings", "--show-secrets", "--json"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  const json settings = json::parse(shown.out)["settings"];
  EXPECT_EQ(settings["passwd"], "s3cret");
  EXPECT_EQ(settings["authkey"], "0123456789ABCDEF0123456789ABCDEF");
}

// A failure case: its description, a preset (or nullptr for a port path with no device behind it),
// a change to that preset, the expected status, and words that must appear in both the error text
// and the JSON "error" field.
struct FailureCase {
  const char* what;
  const char* preset;  // nullptr: no device at all
  std::function<void(sim::CommandLineDeviceConfig&)> tweak;
  int status;
  const char* words;
};

TEST_F(InfoCommand, FailuresAreExplainedWithTheirExitStatus) {
  const FailureCase cases[] = {
      {"no such port", nullptr, {}, 4, "there is no such port"},
      {"silent device", "rvan", [](sim::CommandLineDeviceConfig& c) { c.silentAfterCommands = 0; },
       5, "Nothing answered on"},
      {"boot loader", "rvan",
       [](sim::CommandLineDeviceConfig& c) { c.bootLoader = sim::BootLoaderState::kActive; }, 6,
       "boot loader answered"},
      {"echoing line", "rvan", [](sim::CommandLineDeviceConfig& c) { c.echoCommands = true; }, 7,
       "came back echoed"},
      {"old Rva before 1.10", "rva-old",
       [](sim::CommandLineDeviceConfig& c) { c.versionNumber = "1.05"; }, 3, "older than 1.10"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // With no preset the port is a path in the temporary folder that nothing ever creates.
    std::string port = dir.File("no-such-port");
    if (c.preset != nullptr) {
      // Serve replaces the previous case's server, so each case talks to its own fresh device.
      Serve(c.preset, c.tweak);
      port = server->portPath();
    }
    const CliRun run = Info({"--port", port, "--json"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    // Even a failed run writes one JSON object to standard output, holding the status under "exit"
    // and the error text.
    const json out = json::parse(run.out);
    EXPECT_EQ(out["exit"], c.status);
    EXPECT_NE(out["error"].get<std::string>().find(c.words), std::string::npos);
  }
}

// An update interrupted after the boot loader connected leaves it answering "?" to every line;
// info must say so (and how to finish), not call it an unreadable command line.
TEST_F(InfoCommand, BootLoaderLeftByAnInterruptedUpdateIsNamed) {
  // A boot loader that is already connected and one still waiting must both give status 6 and
  // advice to finish with bsl-flash, each with its own opening sentence.
  for (auto start : {sim::BootloaderMode::kConnected, sim::BootloaderMode::kWaiting}) {
    auto options = sim::BootloaderOptionsForRow(13);  // a QCD: its boot loader talks at 9600
    options.start = start;
    server = std::make_unique<sim::DeviceServer>(
        std::make_unique<sim::BootloaderDevice>(std::move(options)));
    server->Start();
    const CliRun run = Info({"--port", server->portPath(), "--json"});
    SCOPED_TRACE(sim::ModeName(start));
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_NE(run.err.find("Finish the update with bsl-flash"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(start == sim::BootloaderMode::kConnected
                               ? "A VeskBSL boot loader is active on "
                               : "boot loader is waiting for a connection"),
              std::string::npos)
        << run.err;
    // No flash segment was erased, so info left the device's memory as it was; the 0 returned is
    // not used.
    server->WithModel<sim::BootloaderDevice>([](sim::BootloaderDevice& d) {
      EXPECT_EQ(d.flash().erasedSegments().size(), 0u);
      return 0;
    });
    // The server is dropped before the next mode starts its own.
    server.reset();
  }
}

// A device that falls silent partway through the settings keeps the identity already read
// (the second read used to hand back a record without the type code and the version).
TEST_F(InfoCommand, SilenceDuringTheSettingsKeepsTheIdentity) {
  // The device falls silent after six commands, partway through the settings: the run ends with
  // status 8, but the type, type code, version and name read earlier must still be in the output.
  Serve("rvan", [](sim::CommandLineDeviceConfig& c) { c.silentAfterCommands = 6; });
  const CliRun run = Info({"--port", server->portPath(), "--settings", "--json"});
  ASSERT_EQ(run.status, 8) << run.err;
  const json out = json::parse(run.out);
  EXPECT_EQ(out["type"], "Rvan");
  EXPECT_EQ(out["typeCode"], 3);
  EXPECT_EQ(out["versionText"], "RVAN 2.02");
  EXPECT_EQ(out["version"], 202);
  EXPECT_EQ(out["name"], "LAKE01");
}

}  // namespace
}  // namespace vesk::test
