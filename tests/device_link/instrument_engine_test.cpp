// GetInstInfo and SetInstInfo over a simulated instrument: which commands go out in which order,
// what a failed or missing setting does to the run, and the special settings.
#include <gtest/gtest.h>

#include "device/protocol_codes.h"
#include "device_link/link_fixture.h"

namespace vesk::test {
namespace {

using Lines_t = std::vector<std::string>;

// A Stomavex that also keeps a language, a configuration and user values.
void WithMoreSettings(sim::CommandLineDeviceConfig& config) {
  // These three values are the ones the upload test later expects back in its "set -lang", "set
  // -config" and "set -uvals" lines.
  config.settings["lang"] = "3";
  config.settings["config"] = "1 2";
  config.settings["uvals"] = "9 8 7";
}

// A download and an upload of the same mask send their commands in different orders. The serial
// number goes first on upload but second on download, and config comes before fvals on download
// but after it on upload.
TEST_F(LinkOnSim, DownloadAndUploadEachKeepTheirOwnOrder) {
  ServeInstrument("sx", WithMoreSettings);
  ASSERT_EQ(Connect(), 1);
  const uint32_t mask = inst::kLang | inst::kSerialNumber | inst::kContrast | inst::kFvals |
                        inst::kConfig | inst::kUvals;
  // The line count before the call lets LinesAfter compare only the commands this call sent, not
  // those the connection sent.
  size_t heard = Lines().size();
  EXPECT_EQ(link.GetInstInfo(mask), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -lang", "get -sn", "get -contr", "get -config",
                                        "get -fvals", "get -uvals"}));
  // After a download, the instrument's mask equals the mask asked for, and the "sx" simulator
  // reports kind 9.
  EXPECT_EQ(link.instrument.mask, mask);
  EXPECT_EQ(link.instrument.kind, 9);
  EXPECT_EQ(link.instrument.lang, 3);
  EXPECT_EQ(TextOf(link.instrument.fvals), "1.5 2.5 3.5");

  heard = Lines().size();
  // The upload sends the values the download just collected, including fvals and contrast, which
  // come from the simulator's own settings.
  EXPECT_EQ(link.SetInstInfo(mask), 1);
  EXPECT_EQ(LinesAfter(heard),
            (Lines_t{"set -sn SX20031", "set -lang 3", "set -contr 7", "set -fvals 1.5 2.5 3.5",
                     "set -config 1 2", "set -uvals 9 8 7"}));
  EXPECT_TRUE(Logged("Vesk_protocol: SetInstInfo set device language to \"3\" ("));
  EXPECT_TRUE(Logged("Vesk_protocol: SetInstInfo set uvals/pvuser to \"9 8 7\" ("));
}

// Without a connection, a zero mask makes both calls return 0 and log a complaint.
TEST_F(LinkOnSim, AnEmptyMaskDoesNothing) {
  EXPECT_EQ(link.GetInstInfo(0), 0);
  EXPECT_EQ(link.SetInstInfo(0), 0);
  EXPECT_TRUE(Logged("Vesk_protocol: GetInstInfo should be called with non-zero flags"));
  EXPECT_TRUE(Logged("Vesk_protocol: SetInstInfo should be called with non-zero flags"));
}

TEST_F(LinkOnSim, BitsWithoutACommandEndTheLoops) {
  ServeInstrument("sx");
  ASSERT_EQ(Connect(), 1);
  // A download ends quietly at a bit it has no command for.
  size_t heard = Lines().size();
  EXPECT_EQ(link.GetInstInfo(0x10000), 1);
  EXPECT_EQ(Lines().size(), heard);

  // An upload sends everything else first, then fails on the bit it cannot send.
  ASSERT_EQ(link.GetInstInfo(inst::kSerialNumber | inst::kContrast), 1);
  // The download just before fills the serial number and contrast, so the upload has values to
  // send before it reaches kFromFile.
  heard = Lines().size();
  EXPECT_EQ(link.SetInstInfo(inst::kFromFile | inst::kSerialNumber | inst::kContrast), -30);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"set -sn SX20031", "set -contr 7"}));
  EXPECT_TRUE(Logged("Vesk_protocol: SetInstInfo could not restore all settings"));
}

// The contrast is answered "Unsupported" and the sample settings "Error: busy".
TEST_F(LinkOnSim, AFailedSettingMakesTheRunPartialButTheRestGoesOn) {
  ServeInstrument("rp", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -contr", "\rUnsupported\r>", -1});
    config.faults.push_back({"get -sample", "\rError: busy\r>", -1});
  });
  ASSERT_EQ(Connect(1), 1);
  // The sample settings alone may fail without spoiling the run.
  EXPECT_EQ(link.GetInstInfo(inst::kSample | inst::kSerialNumber), 1);
  // The failed sample settings stay out of the mask, yet the result is still 1.
  EXPECT_EQ(link.instrument.mask, inst::kSerialNumber);

  // The contrast fails, but units is still asked for and collected (2), and the run returns -35
  // rather than stopping.
  EXPECT_EQ(link.GetInstInfo(inst::kSerialNumber | inst::kContrast | inst::kUnits), -35);
  EXPECT_EQ(link.instrument.mask, inst::kSerialNumber | inst::kUnits);
  EXPECT_EQ(link.instrument.units, 2);
  EXPECT_TRUE(Logged("Vesk_protocol: GetInstInfo could not collect all settings"));

  // Failing at the last setting is partial too; failing at every one is the failure itself.
  link.instrument = InstrumentSettings{};
  EXPECT_EQ(link.GetInstInfo(inst::kSerialNumber | inst::kContrast), -35);
  EXPECT_EQ(link.instrument.mask, inst::kSerialNumber);
  // When the only setting asked for fails, the result is -34 instead of -35.
  EXPECT_EQ(link.GetInstInfo(inst::kContrast), -34);
}

TEST_F(LinkOnSim, AnEchoingDeviceStopsTheRun) {
  ServeInstrument("rp", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -contr", "get -contr\r\r>", -1});
  });
  ASSERT_EQ(Connect(), 1);
  const size_t heard = Lines().size();
  // The run returns -32, and units is never asked for, even though it comes after the contrast in
  // the mask.
  EXPECT_EQ(link.GetInstInfo(inst::kSerialNumber | inst::kContrast | inst::kUnits), -32);
  // Three attempts at the contrast, and nothing after it.
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -sn", "get -contr", "get -contr", "get -contr"}));
}

// An "OK" reply does not count as a serial number: it is asked three times, the run returns -30,
// and the mask stays 0.
TEST_F(LinkOnSim, ASerialNumberAnsweredOkIsAskedAgainAndThenFails) {
  ServeInstrument("rp", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -sn", "\rOK\r>", -1});
  });
  ASSERT_EQ(Connect(), 1);
  const size_t heard = Lines().size();
  EXPECT_EQ(link.GetInstInfo(inst::kSerialNumber), -30);
  EXPECT_EQ(LinesAfter(heard), Lines_t(3, "get -sn"));
  EXPECT_EQ(link.instrument.mask, 0u);
}

// On a Paltrix, kUsage becomes "get -cal7" and "get -calA", filling cal[0] and cal[1]. On a "tri"
// it is the single "get -usage".
TEST_F(LinkOnSim, APaltrixKeepsTwoCalibrationsWhereOthersKeepTheirUsage) {
  ServeInstrument("paltrix");
  ASSERT_EQ(Connect(), 1);
  size_t heard = Lines().size();
  EXPECT_EQ(link.GetInstInfo(inst::kUsage), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -cal7", "get -calA"}));
  EXPECT_EQ(TextOf(link.instrument.cal[0]), "7.25 0.5");
  EXPECT_EQ(TextOf(link.instrument.cal[1]), "10.75 0.25");
  heard = Lines().size();
  EXPECT_EQ(link.SetInstInfo(inst::kUsage), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"set -cal7 7.25 0.5", "set -calA 10.75 0.25"}));
  // The current simulator is dropped, a "tri" is served, and the link disconnects before it
  // connects again.
  server.reset();

  ServeInstrument("tri");
  link.DPDisconnect(false);
  ASSERT_EQ(Connect(), 1);
  heard = Lines().size();
  EXPECT_EQ(link.GetInstInfo(inst::kUsage), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -usage"}));
  EXPECT_EQ(TextOf(link.instrument.usage), "field ring 2");
}

// kProfile asks "get -p" and then "get -pv", filling fvals and uvals.
TEST_F(LinkOnSim, AKtpAsksItsProfileValuesOnlyAfterTheProfile) {
  ServeInstrument("ktp");
  ASSERT_EQ(Connect(), 1);
  size_t heard = Lines().size();
  EXPECT_EQ(link.GetInstInfo(inst::kProfile), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -p", "get -pv"}));
  EXPECT_EQ(TextOf(link.instrument.fvals), "10 20 30");
  EXPECT_EQ(TextOf(link.instrument.uvals), "0.5 0.6 0.7");
  server.reset();
  link.DPDisconnect(false);

  ServeInstrument("ktp", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -p", "\rUnsupported\r>", -1});
  });
  ASSERT_EQ(Connect(1), 1);
  heard = Lines().size();
  // When "get -p" is refused, the download fails and only "get -p" lines go out, perhaps repeated,
  // never "get -pv".
  EXPECT_LT(link.GetInstInfo(inst::kProfile), 0);
  for (const std::string& line : LinesAfter(heard)) {
    EXPECT_EQ(line, "get -p");
  }
}

// Slots 3 to 19 are removed from the simulator. The download keeps cal[0] to cal[2] and leaves
// cal[3] empty, and the upload then sends exactly three "set -cal" lines.
TEST_F(LinkOnSim, CalibrationSlotsAreReadUpToTheFirstMissingOneAndSentUpToTheFirstEmptyOne) {
  ServeInstrument("pl", [](sim::CommandLineDeviceConfig& config) {
    for (int i = 3; i < 20; ++i) {
      config.settings.erase("cal " + std::to_string(i));  // this firmware has three slots
    }
  });
  ASSERT_EQ(Connect(1), 1);
  EXPECT_EQ(link.GetInstInfo(inst::kCalibrations), 1);
  EXPECT_EQ(TextOf(link.instrument.cal[2]), "2.1 2.2 2.3");
  EXPECT_EQ(TextOf(link.instrument.cal[3]), "");
  const size_t heard = Lines().size();
  EXPECT_EQ(link.SetInstInfo(inst::kCalibrations), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"set -cal 0 0.1 0.2 0.3", "set -cal 1 1.1 1.2 1.3",
                                        "set -cal 2 2.1 2.2 2.3"}));
  EXPECT_TRUE(Logged("Vesk_protocol: SetInstInfo set cal 2 to \"2.1 2.2 2.3\" ("));
}

}  // namespace
}  // namespace vesk::test
