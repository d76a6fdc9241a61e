// veskbsl-cli check-update against a local stand-in for the maker's web service.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/cli_runner.h"
#include "support/local_web_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

// The path the command requests on the web host. The last test also expects it in the log line,
// directly after the host.
constexpr char kPath[] = "/versionfinder/OMB3-Firmware.txt";

class CheckUpdateCli : public ::testing::Test {
 protected:
  // Declared before config_ because members are built in declaration order, and config_ reads this
  // directory's path when it is built.
  TempDir configDir_;
  // No stored settings of the machine's user may leak into the runs.
  ScopedEnv config_{"XDG_CONFIG_HOME", configDir_.path().c_str()};
  // A second temporary directory, handed to CliRunner and used for the log file, kept apart from
  // the settings directory.
  TempDir dir_;
};

TEST_F(CheckUpdateCli, ReportsWhatTheServiceOffers) {
  LocalWebServer service;
  // The reply gives the version on its first line and the link on the next, ending in CR LF. The
  // test expects "3.27" to be read as 327, which is above the current 326, so both newer and
  // download are true.
  service.ServeText(kPath, "3.27\nhttp://www.norquil.example/OMB3-327.exe\r\n");
  service.Start();
  // Names the local server as the web host for the rest of this test.
  ScopedEnv host("VESKBSL_WEB_HOST", service.Host().c_str());
  CliRunner cli(dir_);

  const CliRun json = cli.Run({"check-update", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out),
            nlohmann::json({{"current", 326},
                            {"found", 327},
                            {"newer", true},
                            {"download", true},
                            {"link", "http://www.norquil.example/OMB3-327.exe"}}));

  // The plain-text run is checked only for the version number and the "Download: " line, not its
  // full wording.
  const CliRun text = cli.Run({"check-update"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("327"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Download: http://www.norquil.example/OMB3-327.exe"), std::string::npos)
      << text.out;
}

TEST_F(CheckUpdateCli, SameVersionIsASuccessfulCheck) {
  LocalWebServer service;
  // Here the version and link share one line, separated by a space. Since 326 equals the current
  // version, the run succeeds with the single "latest version" line and no link.
  service.ServeText(kPath, "326 http://www.norquil.example/omb3.html");
  service.Start();
  // The desktop program's stored setting names the service when the variable does not.
  std::filesystem::create_directories(configDir_.path() / "Norquil Devices, Inc");
  WriteFile((configDir_.path() / "Norquil Devices, Inc" / "VeskBSL.conf").string(),
            "[General]\nWebHost=" + service.Host() + "\n");
  // Clears the variable so that only the settings file written above can name the host.
  ScopedEnv noHost("VESKBSL_WEB_HOST", nullptr);

  const CliRun run = CliRunner(dir_).Run({"check-update"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "You are using the latest version of OMB-3 Rain Gauge Firmware Updater.\n");
}

TEST_F(CheckUpdateCli, FailuresHaveTheirOwnExitCodes) {
  LocalWebServer service;
  // "abc" cannot be read as a version, so the first run below is expected to exit 2. An
  // unreachable host later is expected to exit 1.
  service.ServeText(kPath, "abc http://www.norquil.example/");
  service.Start();
  CliRunner cli(dir_);
  {
    ScopedEnv host("VESKBSL_WEB_HOST", service.Host().c_str());
    const CliRun run = cli.Run({"check-update", "--json"});
    EXPECT_EQ(run.status, 2);
    const nlohmann::json out = nlohmann::json::parse(run.out);
    EXPECT_EQ(out["current"], 326);
    EXPECT_EQ(out["error"], -1002);
    // With no readable version, the JSON still carries the current version and the error code but
    // leaves out "found".
    EXPECT_FALSE(out.contains("found"));
  }
  // A refused connection is told in words; the network library's own text goes to the log.
  const std::string gone = UnreachableHost();
  ScopedEnv host("VESKBSL_WEB_HOST", gone.c_str());
  const std::string logPath = dir_.File("web.log");
  const CliRun json = cli.Run({"check-update", "--json", "--log", logPath});
  EXPECT_EQ(json.status, 1);
  const nlohmann::json out = nlohmann::json::parse(json.out);
  EXPECT_EQ(out["error"], -1001);
  const std::string reason = out["message"].get<std::string>();
  // rfind at position 0 checks only that the message starts with this sentence; the rest may vary.
  EXPECT_EQ(reason.rfind("The web service refused the connection.", 0), 0u) << reason;

  const CliRun text = cli.Run({"check-update", "--log", logPath});
  EXPECT_EQ(text.status, 1);
  // The text run writes the whole explanation to stderr, then the same message as the JSON form
  // and the log's path.
  EXPECT_EQ(text.err,
            "Error connecting to Norquil's version check service.\nThis feature requires your "
            "computer to be connected \nto the internet.\n\n\nPlease make a connection to the "
            "internet and try again.\n\nError: " +
                reason + "\n(The details are in the log " + logPath + ".)\n");

  const std::string log = ReadFile(logPath);
  const size_t line = log.find("Version check: GET " + gone + kPath + " failed: ");
  ASSERT_NE(line, std::string::npos) << log;
  // Both failing runs wrote to the same log, so a second "Version check" entry must follow the
  // first.
  EXPECT_NE(log.find("Version check", line + 1), std::string::npos) << "one line a run: " << log;
}

}  // namespace
}  // namespace vesk::test
