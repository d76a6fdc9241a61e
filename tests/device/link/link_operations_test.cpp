// The device link's own dialogues: connecting, the service login, power-on test, erase,
// battery, clock and disconnecting, against simulated instruments and loggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/channel/protocol_codes.h"
#include "device/link/link_fixture.h"

namespace vesk::test {
namespace {

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST_F(LinkOnSim, ConnectIdentifiesAnInstrumentAndKeepsItsDescriptor) {
  ServeInstrument("rp");
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(link.deviceType, 7);
  EXPECT_EQ(found.typeRow, 7);
  EXPECT_EQ(link.descriptor.deviceVersion, 112);
  EXPECT_EQ(link.device.verKnown, 1);
  EXPECT_EQ(link.device.version, 112);
  EXPECT_EQ(TextOf(link.device.versionText), "RP 1.12");
  EXPECT_TRUE(Logged("Vesk_protocol: DPConnect successfully connected to device"));
}

TEST_F(LinkOnSim, ConnectWithoutAPortOpensNothing) {
  EXPECT_EQ(link.DPConnect("", kDefaultBaudIndex, 3, &found), -10);
  EXPECT_EQ(link.DPConnect("/dev/null", kDefaultBaudIndex, 3, nullptr), -10);
  EXPECT_FALSE(backend.IsOpen());
}

struct RefusedConnect {
  const char* name;
  sim::BootLoaderState bootLoader;
  const char* word;
  const char* version;
  int result;
  const char* line;
  uint32_t level;
};

TEST_F(LinkOnSim, ConnectRefusesWhatItCannotUpdateAndKeepsTheOldIdentity) {
  const RefusedConnect cases[] = {
      {"code word not in the table", sim::BootLoaderState::kNone, "ZZTOP", "1.00", -120,
       "DPConnect this device must not be supported", 1},
      {"Rvan firmware below 1.03", sim::BootLoaderState::kNone, "RVAN", "1.02", -120,
       "DPConnect this firmware version is not supported", 1},
      {"boot loader waiting", sim::BootLoaderState::kWaiting, "RVAN", "2.02", -81,
       "DPConnect found the VeskBSL listening (-81)", 10},
  };
  for (const RefusedConnect& c : cases) {
    SCOPED_TRACE(c.name);
    ServeLogger("rvan", [&c](sim::CommandLineDeviceConfig& config) {
      config.versionWord = c.word;
      config.versionNumber = c.version;
      config.bootLoader = c.bootLoader;
    });
    link.device.version = 777;
    link.deviceType = 4;
    EXPECT_EQ(Connect(), c.result);
    EXPECT_TRUE(Logged(std::string("Vesk_protocol: ") + c.line));
    EXPECT_EQ(link.device.version, 777);  // nothing of the refused device is kept
    EXPECT_EQ(link.deviceType, 4);
    link.DPDisconnect(false);  // the caller's part after a failed connect, as after any
    server.reset();
  }
}

TEST_F(LinkOnSim, LoginTypesTheAccessCodeOneCharacterAtATime) {
  ServeInstrument("br4");
  ASSERT_EQ(Connect(), 1);
  backend.writes.clear();
  EXPECT_EQ(link.DPLogin(), 1);

  const std::vector<std::string> expected = {"l", "o", "g", "i", "n", " ",
                                             "*", "7", "3", "1", "9", "\r\n\r"};
  EXPECT_EQ(backend.writes, expected);
  EXPECT_TRUE(OnDevice([](sim::CommandLineDevice& d) { return d.serviceLoggedIn(); }));
}

TEST_F(LinkOnSim, LoginTriesAgainUntilTheDeviceConfirms) {
  // The first answer confirms nothing; the second one does.
  ServeInstrument("br4", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"login *7319", "\rBusy\r>", 1});
  });
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(link.DPLogin(), 1);
  EXPECT_EQ(Count(Lines(), "login *7319"), 2);
}

// Devices confirm the login with "OK", with the code, or with their prompt alone; an empty line
// is answered with another prompt, so "\r\n\r" brings two. Neither the form nor the second
// prompt may change what the next command reads.
TEST_F(LinkOnSim, LoginInEveryFormTheDevicesConfirmIt) {
  struct Case {
    const char* name;
    sim::LoginAnswer answer;
    int logins;  // attempts the host makes
  };
  const Case cases[] = {
      {"OK", sim::LoginAnswer::kOk, 1},
      {"the code", sim::LoginAnswer::kCode, 1},
      // Confirms nothing, three times: still a login, with the last exchange's result.
      {"prompt alone", sim::LoginAnswer::kPromptOnly, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServeInstrument("br4",
                    [&c](sim::CommandLineDeviceConfig& config) { config.loginAnswer = c.answer; });
    ASSERT_EQ(Connect(), 1);
    const int result = link.DPLogin();
    EXPECT_GT(result, 0);
    if (c.logins == 1) {
      EXPECT_EQ(result, 1);
    }
    EXPECT_EQ(Count(Lines(), "login *7319"), c.logins);
    EXPECT_TRUE(OnDevice([](sim::CommandLineDevice& d) { return d.serviceLoggedIn(); }));
    // The next command reads its own answer, not the login's second prompt.
    EXPECT_EQ(link.DPSetTime(), 1);
    EXPECT_EQ(Lines().back().rfind("set -sec ", 0), 0u);
    link.DPDisconnect(false);
    server.reset();
  }
}

// A refused code stays refused when the connection tries each command several times: the
// prompts that answer the login's empty lines are no login. The device's "ERROR" ends the
// attempts at once instead of making the user wait for the same refusal twice more.
TEST_F(LinkOnSim, ARefusedCodeIsNoLoginWhateverTheRetries) {
  ServeInstrument("br4", [](sim::CommandLineDeviceConfig& config) { config.accessCode = "1111"; });
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(link.DPLogin(), -25);
  EXPECT_EQ(Count(Lines(), "login *7319"), 1);
  EXPECT_FALSE(OnDevice([](sim::CommandLineDevice& d) { return d.serviceLoggedIn(); }));
}

TEST_F(LinkOnSim, LoginRefusedIsMinus25) {
  ServeInstrument("br4", [](sim::CommandLineDeviceConfig& config) { config.accessCode = "1111"; });
  ASSERT_EQ(Connect(1), 1);
  EXPECT_EQ(link.DPLogin(), -25);
  EXPECT_EQ(Count(Lines(), "login *7319"), 1);
  EXPECT_TRUE(Logged("Vesk_protocol: DPConnect couldn't log into the device ("));
}

TEST_F(LinkOnSim, DisconnectLogsOutOnlyTheKindsWithAServiceLogin) {
  for (const auto& [name, logsOut] : {std::pair{"rp", false}, std::pair{"br4", true}}) {
    SCOPED_TRACE(name);
    ServeInstrument(name);
    ASSERT_EQ(Connect(), 1);
    EXPECT_EQ(link.DPDisconnect(true), 1);
    EXPECT_EQ(Count(Lines(), "logout"), logsOut ? 1 : 0);
    EXPECT_FALSE(backend.IsOpen());
    server.reset();
  }
}

TEST_F(LinkOnSim, DisconnectWithoutTheFlagNeverLogsOut) {
  ServeInstrument("br4");
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(link.DPDisconnect(false), 1);
  EXPECT_EQ(Count(Lines(), "logout"), 0);
}

struct PostCase {
  const char* name;
  bool withInit;
  bool corrupt;
  const char* answer;  // replaces the device's own when given
  int result;
  const char* command;
};

TEST_F(LinkOnSim, CheckFirmwareReadsThePowerOnTest) {
  const PostCase cases[] = {
      {"good", false, false, nullptr, 1, "post"},
      {"good after init", true, false, nullptr, 1, "post -init"},
      {"corrupt", false, true, nullptr, -1, "post"},
      {"neither", false, false, "\rCode status unknown\r>", -30, "post"},
  };
  for (const PostCase& c : cases) {
    SCOPED_TRACE(c.name);
    ServeInstrument("rp", [&c](sim::CommandLineDeviceConfig& config) {
      config.firmwareCorrupt = c.corrupt;
      if (c.answer != nullptr) {
        config.faults.push_back({"post", c.answer, -1});
      }
    });
    ASSERT_EQ(Connect(), 1);
    EXPECT_EQ(link.DPCheckFirmware(c.withInit), c.result);
    EXPECT_EQ(Lines().back(), c.command);
    link.DPDisconnect(false);
    server.reset();
  }
}

TEST_F(LinkOnSim, EraseDataConfirmsOnInstrumentsAndRefusesKindsWithoutErase) {
  ServeInstrument("rp");
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(link.DPEraseData(), 1);
  EXPECT_EQ(OnDevice([](sim::CommandLineDevice& d) { return d.erases(); }), 1);
  EXPECT_TRUE(Logged("Vesk_protocol: DPEraseData erased device data ("));

  const size_t heard = Lines().size();
  link.deviceType = 5;  // Keldwave: nothing to erase this way
  EXPECT_EQ(link.DPEraseData(), -13);
  EXPECT_EQ(Lines().size(), heard);
}

TEST_F(LinkOnSim, EraseDataReportsABrokenDataFlash) {
  ServeInstrument("ktp",
                  [](sim::CommandLineDeviceConfig& config) { config.dataFlashFails = true; });
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(link.DPEraseData(), -65);
  EXPECT_TRUE(Logged("Vesk_protocol: DPEraseData failed due to a broken DataFlash ("));
}

struct BatteryCase {
  const char* answer;
  int result;
  int32_t percent;
};

TEST_F(LinkOnSim, CheckBatteryReadsThePercentage) {
  const BatteryCase cases[] = {
      {"\r 85\r>", 1, 85},
      {"\rabc\r>", -30, 42},    // left as it was
      {"\rERROR\r>", -34, -1},  // the exchange failed
  };
  for (const BatteryCase& c : cases) {
    SCOPED_TRACE(c.answer);
    ServeInstrument("rp", [&c](sim::CommandLineDeviceConfig& config) {
      config.faults.push_back({"get -batt", c.answer, -1});
    });
    ASSERT_EQ(Connect(1), 1);
    int32_t percent = 42;
    EXPECT_EQ(link.DPCheckBattery(&percent), c.result);
    EXPECT_EQ(percent, c.percent);
    link.DPDisconnect(false);
    server.reset();
  }
  EXPECT_EQ(link.DPCheckBattery(nullptr), -10);
}

TEST_F(LinkOnSim, SetTimeSendsLocalVeskSecondsToInstrumentsThatCountSeconds) {
  ScopedTimeZone india("IST-5:30");
  // 2000-01-01 00:00:10 on the computer's local clock.
  wallClock.now = 946684800 + 10 - 19800;
  ServeInstrument("br4");
  ASSERT_EQ(Connect(), 1);
  ASSERT_EQ(link.DPLogin(), 1);  // a Brinel 4 takes settings only at its service level
  EXPECT_EQ(link.DPSetTime(), 1);
  EXPECT_EQ(Lines().back(), "set -sec 10");
  EXPECT_TRUE(Logged("Vesk_protocol: DPSetTime set the time to: 10")) << LogText();
}

TEST_F(LinkOnSim, TheLoginLeavesNoPromptBehindForTheNextAnswer) {
  // The device answers the login line, then the empty line after it with a lagging prompt; left
  // on the line, that prompt would be read as the answer to the next command.
  ServeInstrument("br4", [](sim::CommandLineDeviceConfig& config) {
    config.emptyLinePromptDelay = std::chrono::milliseconds(60);
  });
  ASSERT_EQ(Connect(), 1);
  ASSERT_EQ(link.DPLogin(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(backend.WaitReadable(std::chrono::milliseconds(0)));
}

TEST_F(LinkOnSim, SetTimeSetsTimeAndDateOnTheOtherClockKinds) {
  ScopedTimeZone utc("UTC0");
  wallClock.now = 1462104000;  // 2016-05-01 12:00:00
  ServeInstrument("rp");
  ASSERT_EQ(Connect(), 1);
  EXPECT_EQ(link.DPSetTime(), 1);
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "set -t 12:0:0");
  EXPECT_EQ(lines.back(), "set -d 2016-5-1");
}

TEST_F(LinkOnSim, SetTimeOnAKindWithoutClockSendsNothing) {
  ServeInstrument("siphorax");
  ASSERT_EQ(Connect(), 1);
  const size_t heard = Lines().size();
  EXPECT_EQ(link.DPSetTime(), -13);
  EXPECT_EQ(Lines().size(), heard);
}

}  // namespace
}  // namespace vesk::test
