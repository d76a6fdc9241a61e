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

constexpr char kPath[] = "/versionfinder/OMB3-Firmware.txt";

class CheckUpdateCli : public ::testing::Test {
 protected:
  TempDir configDir_;
  // No stored settings of the machine's user may leak into the runs.
  ScopedEnv config_{"XDG_CONFIG_HOME", configDir_.path().c_str()};
  TempDir dir_;
};

TEST_F(CheckUpdateCli, ReportsWhatTheServiceOffers) {
  LocalWebServer service;
  service.ServeText(kPath, "3.27\nhttp://www.norquil.example/OMB3-327.exe\r\n");
  service.Start();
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

  const CliRun text = cli.Run({"check-update"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("327"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Download: http://www.norquil.example/OMB3-327.exe"), std::string::npos)
      << text.out;
}

TEST_F(CheckUpdateCli, SameVersionIsASuccessfulCheck) {
  LocalWebServer service;
  service.ServeText(kPath, "326 http://www.norquil.example/omb3.html");
  service.Start();
  // The desktop program's stored setting names the service when the variable does not.
  std::filesystem::create_directories(configDir_.path() / "Norquil Devices, Inc");
  WriteFile((configDir_.path() / "Norquil Devices, Inc" / "VeskBSL.conf").string(),
            "[General]\nWebHost=" + service.Host() + "\n");
  ScopedEnv noHost("VESKBSL_WEB_HOST", nullptr);

  const CliRun run = CliRunner(dir_).Run({"check-update"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "You are using the latest version of OMB-3 Rain Gauge Firmware Updater.\n");
}

TEST_F(CheckUpdateCli, FailuresHaveTheirOwnExitCodes) {
  LocalWebServer service;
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
    EXPECT_FALSE(out.contains("found"));
  }
  const std::string gone = UnreachableHost();
  ScopedEnv host("VESKBSL_WEB_HOST", gone.c_str());
  const CliRun json = cli.Run({"check-update", "--json"});
  EXPECT_EQ(json.status, 1);
  const nlohmann::json out = nlohmann::json::parse(json.out);
  EXPECT_EQ(out["error"], -1001);
  EXPECT_NE(out["message"].get<std::string>().find("127.0.0.1"), std::string::npos);

  const CliRun text = cli.Run({"check-update"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err.rfind("Error connecting to Norquil's version check service.\n", 0), 0u)
      << text.err;
}

}  // namespace
}  // namespace vesk::test
