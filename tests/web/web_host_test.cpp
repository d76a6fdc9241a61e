// Which service the web features ask, and how its address is made.
#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "web/web_host.h"

namespace vesk::test {
namespace {

TEST(WebHost, EnvironmentThenStoredSettingThenDefault) {
  struct Case {
    const char* environment;
    std::string stored;
    std::string expected;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080", "https://stored.example", "http://127.0.0.1:8080"},
      {"  ", "https://stored.example", "https://stored.example"},
      {nullptr, " https://stored.example\n", "https://stored.example"},
      {nullptr, "", kDefaultWebHost},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveWebHost(c.environment, c.stored), c.expected);
  }
  // The maker's own service is only ever reached with certificate checks.
  EXPECT_EQ(std::string(kDefaultWebHost).rfind("https://", 0), 0u);
}

TEST(WebHost, AddressesAreHttpsUnlessTheHostSaysHttp) {
  struct Case {
    const char* host;
    const char* url;
  };
  const Case cases[] = {
      {"www.norquil.example", "https://www.norquil.example/versionfinder/OMB3-Firmware.txt"},
      {"www.norquil.example/", "https://www.norquil.example/versionfinder/OMB3-Firmware.txt"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/versionfinder/OMB3-Firmware.txt"},
      {"HTTPS://Www.Norquil.Example",
       "HTTPS://Www.Norquil.Example/versionfinder/OMB3-Firmware.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WebServiceUrl(c.host, "/versionfinder/OMB3-Firmware.txt"), c.url) << c.host;
  }
}

// Only `WebHost` under [General] counts. A quoted value has "\\" turned into "\" and keeps its
// comma, and a missing key or file gives "".
TEST(WebHost, ReadsTheStoredValueAsTheDesktopProgramWroteIt) {
  TempDir dir;
  struct Case {
    const char* label;
    std::string ini;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "[General]\nCommPort=COM3\nWebHost=http://127.0.0.1:4321\n",
       "http://127.0.0.1:4321"},
      {"quoted with an escape", "[General]\r\nWebHost=\"http://lab.example/a\\\\b,c\"\r\n",
       "http://lab.example/a\\b,c"},
      {"only in another section", "[FeedbackForm]\nWebHost=http://wrong.example\n", ""},
      {"not stored", "[General]\nCommPort=COM3\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The same file is rewritten for each case, so an earlier case's contents cannot leak into the
    // next.
    WriteFile(dir.File("VeskBSL.conf"), c.ini);
    EXPECT_EQ(StoredWebHost(dir.File("VeskBSL.conf")), c.expected);
  }
  EXPECT_EQ(StoredWebHost(dir.File("missing.conf")), "");
}

TEST(WebHost, TheSettingsFileIsUnderTheUsersConfigFolder) {
  {
    // The inner scope restores XDG_CONFIG_HOME before the fallback is tested.
    ScopedEnv config("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(StoredSettingsFile(), "/srv/config/Norquil Devices, Inc/VeskBSL.conf");
  }
  // Passing nullptr unsets the variable, so the path is built from HOME plus "/.config".
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  ScopedEnv home("HOME", "/home/tech");
  EXPECT_EQ(StoredSettingsFile(), "/home/tech/.config/Norquil Devices, Inc/VeskBSL.conf");
}

}  // namespace
}  // namespace vesk::test
