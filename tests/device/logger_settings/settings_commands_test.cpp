// Each settings command against simulated devices: a get reads the device's store into the
// record, a set writes the record back into the store.
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "device/channel/answer_parsing.h"
#include "device/channel/protocol_codes.h"
#include "device/channel/protocol_fixture.h"
#include "store_text.h"

namespace vesk::test {
namespace {

// A value to write for each store key, in the store's own form.
const std::map<std::string, std::string>& NewValues() {
  // Looked up with at() in the every-kind test, so a store key with no entry here throws
  // std::out_of_range and fails that test. The only key that skips the lookup is "rver". The lat
  // and long texts use the signed five-decimal form that StoreTextOf writes, so the store
  // comparison after a set can match them exactly.
  static const std::map<std::string, std::string> values = {
      {"i", "FIELD9"},
      {"sn", "SN777"},
      {"devid", "DEV0042"},
      {"report", "5"},
      {"depth", "1 2 3 4 5"},
      {"lat", "-12.50000"},
      {"long", "+7.25000"},
      {"tz", "8"},
      {"site", "South Gate"},
      {"w", "1800"},
      {"padc", "100"},
      {"ports", "0 1 0 1 0"},
      {"trait", "230"},  // radio and cellular modem, so the cellular settings stay reachable
      {"r", "1"},
      {"data", "9"},
      {"build", "B2020.01.01"},
      {"adc30", "5 6 7 8 9 10 11 12 13 14 95"},
      {"adc15", "20 21 22 23 24 25 26 27 28 29 245"},
      {"apn", "m2m.example"},
      {"user", "field"},
      {"passwd", "pa55"},
      {"authkey", "FEDCBA9876543210FEDCBA9876543210"},
      {"host", "collector.example"},
      {"ipport", "6001"},
      {"rch", "5"},
      {"rsch", "BEEF"},
  };
  return values;
}

// Adds nothing to ProtocolOnSim. The tests use its ServePreset, Connect, Lines, Store, Logged,
// Count and OnDevice against one simulated device per ServePreset call.
class SettingsCommands : public ProtocolOnSim {};

// Every kind but the old-firmware Rva, whose settings travel in "show" (see the old-firmware
// tests).
std::vector<std::string> KindsWithSettingsCommands() {
  // Built from the simulator's own list of presets, so a newly added kind is covered without
  // editing this test.
  std::vector<std::string> kinds;
  for (const auto& [preset, description] : sim::CommandLineDeviceKinds()) {
    if (preset != "rva-old") {
      kinds.push_back(preset);
    }
  }
  return kinds;
}

// Parameterised by preset name; each instance serves that preset and connects to it fresh.
class EveryKind : public ProtocolOnSim, public testing::WithParamInterface<std::string> {};

TEST_P(EveryKind, EveryStoredSettingIsReadAndWritten) {
  ServePreset(GetParam());
  ASSERT_EQ(Connect(), proto::kOk);
  // The cellular settings are there only once the trait says so.
  if (protocol.TraitCommand(&protocol.info.trait, kModeGet) < 0) {
    // Only records the failure and goes on, so the settings that do not depend on the trait are
    // still checked.
    ADD_FAILURE() << "trait";
  }
  // The store is copied once, before any set. Each `stored` value is therefore the device's
  // original text, even after earlier keys in the loop were rewritten.
  const std::map<std::string, std::string> store = Store();
  for (const auto& [key, stored] : store) {
    SCOPED_TRACE(key);
    // The get must fill the record so that StoreTextOf reproduces the store text exactly. This
    // checks both the parsing and the number format, for example "+7.25000" for a longitude.
    ASSERT_EQ(RunSetting(protocol, key, kModeGet), proto::kOk);
    EXPECT_EQ(StoreTextOf(protocol.info, key), stored);
    if (key == "rver") {
      continue;  // the radio's own version cannot be written
    }
    // Every key but "rver" must have an entry in NewValues, or at() throws here.
    std::string value = NewValues().at(key);
    // Kinds with short ADC calibration hold one slope, one offset and their sum modulo 256, so the
    // five-pair value does not fit them. Here 30 + 40 = 70.
    if ((key == "adc30" || key == "adc15") &&
        (protocol.info.supportedMask & capability::kShortAdcCalibration) != 0) {
      value = "30 40 70";
    }
    // The new text goes into the record first, and the set then sends the record's field. Reading
    // the store back afterwards checks the whole round trip through the protocol's own formatting.
    SetFromStoreText(protocol.info, key, value);
    ASSERT_EQ(RunSetting(protocol, key, kModeSet), proto::kOk);
    EXPECT_EQ(Store().at(key), value);
  }
  // The false argument is passed as in every other test before the next preset is served or the
  // fixture ends.
  protocol.DisconnectDevice(false);
}

// The name generator turns "-" into "_", because googletest accepts only letters, digits and
// underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, testing::ValuesIn(KindsWithSettingsCommands()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             c = c == '-' ? '_' : c;
                           }
                           return name;
                         });

// One gated command: the preset to serve, the store key, and whether it is a get or a set.
struct GateCase {
  const char* preset;
  const char* key;
  int mode;
};

// For each case the command must return kNotSupported without writing a single line to the device,
// checked by comparing the line count before and after.
TEST_F(SettingsCommands, MissingCapabilitySendsNothing) {
  const GateCase cases[] = {
      {"keldwave", "w", kModeGet},     {"keldwave", "padc", kModeSet},
      {"keldwave", "devid", kModeGet}, {"keldwave", "lat", kModeSet},
      {"keldwave", "data", kModeGet},  {"keldwave", "build", kModeGet},
      {"keldwave", "adc30", kModeSet}, {"keldwave", "r", kModeGet},
      {"keldwave", "rch", kModeGet},   {"gx2", "apn", kModeGet},
      {"gx2", "build", kModeSet},      {"rvak", "report", kModeGet},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " " + c.key);
    ServePreset(c.preset);
    ASSERT_EQ(Connect(), proto::kOk);
    // The trait is read first, as in the every-kind test, so the cellular keys (such as "apn" on
    // gx2) are judged against the trait the device reports. The result is ignored because some
    // kinds are not asked at all.
    protocol.TraitCommand(&protocol.info.trait, kModeGet);
    const size_t linesBefore = Lines().size();
    EXPECT_EQ(RunSetting(protocol, c.key, c.mode), proto::kNotSupported);
    EXPECT_EQ(Lines().size(), linesBefore);
    protocol.DisconnectDevice(false);
  }
}

// The record is first filled with 1..5 so that the overwrite is visible. An unsupported ports list
// comes back as all 0 and an unsupported depth list as all 255, while the command still reports
// kNotSupported.
TEST_F(SettingsCommands, UnsupportedListsAreFilledWithTheirUnknownValues) {
  ServePreset("keldwave");
  ASSERT_EQ(Connect(), proto::kOk);
  protocol.info.ports = {1, 2, 3, 4, 5};
  protocol.info.depth = {1, 2, 3, 4, 5};
  EXPECT_EQ(protocol.PortsCommand(&protocol.info.ports, kModeGet), proto::kNotSupported);
  EXPECT_EQ(protocol.DepthCommand(&protocol.info.depth, kModeGet), proto::kNotSupported);
  EXPECT_EQ(protocol.info.ports, (Ports{0, 0, 0, 0, 0}));
  EXPECT_EQ(protocol.info.depth, (Ports{255, 255, 255, 255, 255}));
}

// The faults answer ERROR to the site set, "Unsupported" to the serial-number set and ERROR to the
// wake set. The two text settings give kRefusedSetting. The numeric wake setting gives the plain
// kRefused and logs error -34. The store keeps its old site.
TEST_F(SettingsCommands, RefusedSetIsASettingRefusalOnlyForTexts) {
  ServePreset("rvan", [](sim::CommandLineDeviceConfig& config) {
    config.faults = {{"set -site", "\rERROR\r>", -1},
                     {"set -sn", "\rUnsupported\r>", -1},
                     {"set -w", "\rERROR\r>", -1}};
  });
  ASSERT_EQ(Connect(), proto::kOk);
  CopyTruncated(protocol.info.site, "Elsewhere");
  EXPECT_EQ(protocol.SiteCommand(&protocol.info.site, kModeSet), proto::kRefusedSetting);
  CopyTruncated(protocol.info.sn, "X1");
  EXPECT_EQ(protocol.SNCommand(&protocol.info.sn, kModeSet), proto::kRefusedSetting);
  protocol.info.wake = 60;
  EXPECT_EQ(protocol.WakeCommand(&protocol.info.wake, kModeSet), proto::kRefused);
  EXPECT_TRUE(Logged("WakeCommand failed with error -34"));
  EXPECT_EQ(Store().at("site"), "North Ridge Station");
}

// Every check here must be decided locally. The line count taken after the trait read has to be
// unchanged at the end.
TEST_F(SettingsCommands, InvalidValuesAreRefusedBeforeAnythingIsSent) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  ASSERT_EQ(protocol.TraitCommand(&protocol.info.trait, kModeGet), proto::kOk);
  const size_t linesBefore = Lines().size();

  FixedText<9> name{};
  CopyTruncated(name, "help");
  // "help" is rejected as a reserved name, with error -52 in the log.
  EXPECT_EQ(protocol.NameCommand(&name, kModeSet), proto::kNameReserved);
  EXPECT_TRUE(Logged("NameCommand: \"help\" is an illegal device name (error -52)"));
  int32_t negative = -5;
  EXPECT_EQ(protocol.WakeCommand(&negative, kModeSet), proto::kOutOfRange);
  EXPECT_EQ(protocol.PADCCommand(&negative, kModeSet), proto::kOutOfRange);
  FixedText<33> key{};
  // The key is 32 characters long, but its last one is not a hex digit.
  CopyTruncated(key, "0123456789ABCDEF0123456789ABCDEZ");
  EXPECT_EQ(protocol.AuthKeyCommand(&key, kModeSet), proto::kOutOfRange);
  // NaN and both infinities are out of range for both latitude and longitude.
  for (double position : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_EQ(protocol.LatitudeCommand(&position, kModeSet), proto::kOutOfRange) << position;
    EXPECT_EQ(protocol.LongitudeCommand(&position, kModeSet), proto::kOutOfRange) << position;
  }
  uint32_t unread = 0x01;  // the trait was never read
  EXPECT_EQ(protocol.TraitCommand(&unread, kModeSet), proto::kOutOfRange);
  // A null target is refused as a missing argument, even for a get.
  EXPECT_EQ(protocol.WakeCommand(nullptr, kModeGet), proto::kMissingArgument);
  EXPECT_EQ(Lines().size(), linesBefore);
}

// Under POSIX rules "UTC-2" means two hours east, so +2 h × 4 = 8 quarter hours. "UTC+7" means
// seven hours west, which gives −28.
TEST_F(SettingsCommands, TimeZoneOfTheHostIsSentInQuarterHours) {
  struct Case {
    const char* tz;  // POSIX: the sign is the offset west of Greenwich
    const char* sent;
    int32_t kept;
  };
  const Case cases[] = {{"UTC-2", "set -tz 8", 8}, {"UTC+7", "set -tz -28", -28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    ScopedTimeZone zone(c.tz);
    ServePreset("rvan");
    ASSERT_EQ(Connect(), proto::kOk);
    // The -2 passed in is not what gets sent. The command replaces it with the host's offset, and
    // `kept` checks that the variable ends up holding the value sent.
    int32_t value = -2;
    EXPECT_EQ(protocol.TimeZoneCommand(&value, kModeSet), proto::kOk);
    EXPECT_EQ(value, c.kept);
    EXPECT_EQ(Count(Lines(), c.sent), 1);
    protocol.DisconnectDevice(false);
  }
}

// Setting 0 sends exactly one lat line and one long line. A get afterwards answers nothing,
// returns kEmptyAnswer and leaves the variable at its old value of 1.
TEST_F(SettingsCommands, PositionZeroClearsIt) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  double zero = 0;
  EXPECT_EQ(protocol.LatitudeCommand(&zero, kModeSet), proto::kOk);
  EXPECT_EQ(protocol.LongitudeCommand(&zero, kModeSet), proto::kOk);
  EXPECT_EQ(Count(Lines(), "set -lat "), 1);
  EXPECT_EQ(Count(Lines(), "set -long "), 1);
  // A cleared position reads back as nothing at all.
  double lat = 1;
  EXPECT_EQ(protocol.LatitudeCommand(&lat, kModeGet), proto::kEmptyAnswer);
  EXPECT_EQ(lat, 1);
}

TEST_F(SettingsCommands, CalibrationCarriesItsCheckSum) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  Ports slopes = {10, 20, 30, 40, 50};
  Ports offsets = {1, 2, 3, 4, 5};
  ASSERT_EQ(protocol.ADCcalCommand(kAdcSet30, &slopes, &offsets, kModeSet), proto::kOk);
  // Pairs are sent as slope then offset, followed by their sum: 10+1+20+2+30+3+40+4+50+5 = 165.
  EXPECT_EQ(Count(Lines(), "set -adc30 10 1 20 2 30 3 40 4 50 5 165"), 1);
  // Calibration set 3 is refused as out of range for a get as well as for a set.
  EXPECT_EQ(protocol.ADCcalCommand(3, &slopes, &offsets, kModeGet), proto::kOutOfRange);

  struct Case {
    const char* stored;
    int result;
    Ports slopes;
  };
  // Case 1's sum matches. Case 2 also sums correctly (145), yet a zero slope makes it not valid.
  // In case 3 the stored 300 comes back as a slope of 255. Case 4 has 166 against a true sum of
  // 165. Case 5 carries only 4 of the 11 numbers and gives kBadAnswer with the slopes left at
  // zero.
  const Case cases[] = {
      {"10 1 20 2 30 3 40 4 50 5 165", proto::kOk, {10, 20, 30, 40, 50}},
      {"10 1 0 2 30 3 40 4 50 5 145", proto::kNotSupported, {10, 0, 30, 40, 50}},
      {"10 1 300 2 30 3 40 4 50 5 154", proto::kNotSupported, {10, 255, 30, 40, 50}},
      {"10 1 20 2 30 3 40 4 50 5 166", proto::kNotSupported, {10, 20, 30, 40, 50}},
      {"10 1 20 2", proto::kBadAnswer, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The simulator's store is changed directly, so the protocol reads the new text on its next
    // get.
    OnDevice([&c](sim::CommandLineDevice& d) { return d.settings()["adc15"] = c.stored; });
    Ports s{}, o{};
    EXPECT_EQ(protocol.ADCcalCommand(kAdcSet15, &s, &o, kModeGet), c.result);
    EXPECT_EQ(s, c.slopes) << "values read are kept even when they are not valid";
  }
  EXPECT_TRUE(Logged("ADCcalCommand found (not valid) -adc15 10 1 20 2 30 3 40 4 50 5 166"));
  EXPECT_TRUE(Logged("ADCcalCommand only found 4 of 11 cal -adc15 factors"));
}

// On gx2 a set of the radio mode succeeds without sending anything and leaves the caller's 3 as it
// is. A get reports 16, also without any line being sent.
TEST_F(SettingsCommands, Gx2RadioModeIsFixed) {
  ServePreset("gx2");
  ASSERT_EQ(Connect(), proto::kOk);
  const size_t linesBefore = Lines().size();
  int32_t mode = 3;
  EXPECT_EQ(protocol.RmodeCommand(&mode, kModeSet), proto::kOk);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(protocol.RmodeCommand(&mode, kModeGet), proto::kOk);
  EXPECT_EQ(mode, 16);
  EXPECT_EQ(Lines().size(), linesBefore);
  EXPECT_TRUE(Logged("RmodeCommand found an gX2 that is always mode 16"));
}

// `trait` is the record value expected after the get. `asked` tells whether a "get -trait" line
// should appear at all.
struct TraitCase {
  const char* preset;
  const char* reported;  // "" leaves the store without a trait
  uint32_t trait;
  bool asked;
};

// The first three presets report a trait, which is read and converted. The other three never ask,
// and their trait is worked out as the case comments say.
TEST_F(SettingsCommands, TraitIsReadOrWorkedOut) {
  const TraitCase cases[] = {
      {"gx2", "254", 0x4001, true},  {"rvan", "246", 0x4009, true},
      {"ovt9", "255", 0x4000, true}, {"keldrum", "", 0x4001, false},  // always carries a radio
      {"rvak", "", 0x4000, false},                                    // cannot carry one
      {"rva", "", 0x4001, false},  // its radio answers with a version
  };
  for (const TraitCase& c : cases) {
    SCOPED_TRACE(c.preset);
    ServePreset(c.preset, [&c](sim::CommandLineDeviceConfig& config) {
      // An empty `reported` keeps the preset's store without any trait key.
      if (*c.reported)
        config.settings["trait"] = c.reported;
    });
    ASSERT_EQ(Connect(), proto::kOk);
    uint32_t trait = 0;
    EXPECT_EQ(protocol.TraitCommand(&trait, kModeGet), proto::kOk);
    EXPECT_EQ(trait, c.trait);
    EXPECT_EQ(Count(Lines(), "get -trait"), c.asked ? 1 : 0);
    protocol.DisconnectDevice(false);
  }

  ServePreset("gx2");
  ASSERT_EQ(Connect(), proto::kOk);
  uint32_t trait = 0x4001;
  EXPECT_EQ(protocol.TraitCommand(&trait, kModeSet), proto::kOk);
  // Setting 0x4001 on gx2 sends the reported form 254, the reverse of the first case above.
  EXPECT_EQ(Count(Lines(), "set -trait 254"), 1);
}

// The key is stored only under "teakey". The get must still find it, log that it came from the
// former name, and mask it in the log.
TEST_F(SettingsCommands, AuthKeyFallsBackToTheFormerName) {
  ServePreset("rvan", [](sim::CommandLineDeviceConfig& config) {
    config.settings["teakey"] = config.settings["authkey"];
    config.settings.erase("authkey");
  });
  ASSERT_EQ(Connect(), proto::kOk);
  ASSERT_EQ(protocol.TraitCommand(&protocol.info.trait, kModeGet), proto::kOk);
  EXPECT_EQ(protocol.AuthKeyCommand(&protocol.info.authkey, kModeGet), proto::kOk);
  EXPECT_EQ(TextOf(protocol.info.authkey), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_TRUE(Logged("AuthKeyCommand found authkey (as teakey) \"********\""));
  EXPECT_FALSE(Logged("0123456789ABCDEF"));
}

// The log's tail goes out with the feedback form: a cellular logger's password and key, read
// as a backup reads them and written as a restore writes them, show as ******** there.
TEST_F(SettingsCommands, PasswordAndKeyNeverReachTheLog) {
  ServePreset("rvan");
  ASSERT_EQ(Connect(), proto::kOk);
  ASSERT_EQ(protocol.TraitCommand(&protocol.info.trait, kModeGet), proto::kOk);
  // A copy of the record is used, and an all-ones mask asks for every setting. The two asserts
  // check that the password and key bits are still set after the get.
  DeviceInfo record = protocol.info;
  uint32_t mask = ~0u;
  protocol.DeviceSettings(&record, &mask, kModeGet);
  ASSERT_NE(mask & setting::kApnPassword, 0u);
  ASSERT_NE(mask & setting::kAuthKey, 0u);
  EXPECT_EQ(TextOf(record.passwd), "s3cret");
  CopyTruncated(record.passwd, "n3w-pa55");
  CopyTruncated(record.authkey, "FEDCBA9876543210FEDCBA9876543210");
  // Only these three are written. "apn" is included so that one non-secret value shows up unmasked
  // in the log for contrast.
  mask = setting::kApnPassword | setting::kAuthKey | setting::kApn;
  protocol.DeviceSettings(&record, &mask, kModeSet);
  EXPECT_EQ(Store().at("passwd"), "n3w-pa55");

  // Neither the old nor the new password or key may appear anywhere in the log.
  for (const char* secret : {"s3cret", "0123456789ABCDEF", "n3w-pa55", "FEDCBA9876543210"}) {
    EXPECT_FALSE(Logged(secret)) << secret;
  }
  EXPECT_TRUE(Logged("APNPasswdCommand found APN password \"********\""));
  EXPECT_TRUE(Logged("APNPasswdCommand set APN password to \"********\""));
  EXPECT_TRUE(Logged("AuthKeyCommand found authkey \"********\""));
  EXPECT_TRUE(Logged("AuthKeyCommand set authkey to \"********\""));
  EXPECT_TRUE(Logged("APNCommand set APN to \"internet.example\""));  // not a secret
}

// With no radio fitted, the get returns kNoRadio and clears the mask. It does not go on to ask for
// the channel. A later set is tried exactly once.
TEST_F(SettingsCommands, RadioThatIsNotFittedIsReportedAsSuch) {
  ServePreset("gx2", [](sim::CommandLineDeviceConfig& config) { config.radioFitted = false; });
  ASSERT_EQ(Connect(), proto::kOk);
  uint32_t mask = setting::kRadio;
  EXPECT_EQ(protocol.MSRadioCommand(&protocol.info.rch, &protocol.info.rsch, &protocol.info.rver,
                                    kModeGet, &mask),
            proto::kNoRadio);
  EXPECT_EQ(mask, 0u);
  EXPECT_EQ(Count(Lines(), "get -rch"), 0) << "the channel is not asked once no radio answered";
  EXPECT_TRUE(Logged("MSRadioCommand couldn't find a radio"));

  mask = setting::kRch;
  protocol.info.rch = 2;
  EXPECT_EQ(protocol.MSRadioCommand(&protocol.info.rch, nullptr, nullptr, kModeSet, &mask),
            proto::kNoRadio);
  EXPECT_EQ(Count(Lines(), "set -rch 2"), 1) << "\"No Radio\" ends the tries";
}

// Every test here starts on the old-firmware Rva, already connected. The ASSERT in SetUp stops the
// test if the connection fails.
class OldFirmwareSettings : public ProtocolOnSim {
 protected:
  void SetUp() override {
    ServePreset("rva-old");
    ASSERT_EQ(Connect(), proto::kOk);
  }
};

// Sets of wake and name are accepted once the prompt returns, and they land in the store. The
// serial number and the padc get are not supported. Neither sends its command, and padc is set to
// -1.
TEST_F(OldFirmwareSettings, SetsAreConfirmedByThePromptAndSomeAreMissing) {
  protocol.info.wake = 1200;
  EXPECT_EQ(protocol.WakeCommand(&protocol.info.wake, kModeSet), proto::kOk);
  EXPECT_EQ(Store().at("w"), "1200");
  CopyTruncated(protocol.info.name, "NEWOLD");
  EXPECT_EQ(protocol.NameCommand(&protocol.info.name, kModeSet), proto::kOk);
  EXPECT_EQ(Store().at("i"), "NEWOLD");

  CopyTruncated(protocol.info.sn, "X");
  EXPECT_EQ(protocol.SNCommand(&protocol.info.sn, kModeSet), proto::kNotSupported);
  protocol.info.version = 123;
  int32_t padc = 50;
  EXPECT_EQ(protocol.PADCCommand(&padc, kModeGet), proto::kNotSupported);
  EXPECT_EQ(padc, -1);
  EXPECT_EQ(Count(Lines(), "hertz"), 0);
  EXPECT_EQ(Count(Lines(), "set -sn X"), 0);
}

// The radio values are read through the modem's terminal mode. The simulator records exactly four
// modem commands in order. A later show still parses, so the command line is usable again.
TEST_F(OldFirmwareSettings, RadioIsReachedThroughTheTerminalMode) {
  uint32_t mask = setting::kRadio;
  EXPECT_EQ(protocol.MSRadioCommand(&protocol.info.rch, &protocol.info.rsch, &protocol.info.rver,
                                    kModeGet, &mask),
            proto::kOk);
  EXPECT_EQ(mask, setting::kRadio);
  EXPECT_EQ(protocol.info.rch, 3);
  EXPECT_EQ(protocol.info.rsch, 0x1A2B);
  EXPECT_EQ(TextOf(protocol.info.rver), "2A13");
  const auto modemCommands =
      OnDevice([](sim::CommandLineDevice& d) { return d.terminalModem().commands(); });
  EXPECT_EQ(modemCommands, (std::vector<std::string>{"ATHP", "ATDT", "ATVR", "ATCN"}));
  // The device's own command line is back afterwards.
  EXPECT_EQ(protocol.ParseShowCommand(nullptr), proto::kOk);
}

}  // namespace
}  // namespace vesk::test
