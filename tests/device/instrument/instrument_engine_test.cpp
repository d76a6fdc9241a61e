// GetInstInfo and SetInstInfo over a simulated instrument: which commands go out in which order,
// what a failed or missing setting does to the run, and the special settings.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/channel/protocol_codes.h"
#include "device/link/link_fixture.h"

namespace vesk::test {
namespace {

using Lines_t = std::vector<std::string>;

// A Stomavex that also keeps a language, a configuration and user values.
void WithMoreSettings(sim::CommandLineDeviceConfig& config) {
  // These become the device's answers to the get commands and the expected arguments of the set
  // commands below.
  config.settings["lang"] = "3";
  config.settings["config"] = "1 2";
  config.settings["uvals"] = "9 8 7";
}

// Each direction keeps its own fixed order, whatever the mask. A download asks for language before
// serial number and config before fvals. An upload sends the serial number first and fvals before
// config.
TEST_F(LinkOnSim, DownloadAndUploadEachKeepTheirOwnOrder) {
  ServeInstrument("sx", WithMoreSettings);
  ASSERT_EQ(Connect(), 1);
  const uint32_t mask = inst::kLang | inst::kSerialNumber | inst::kContrast | inst::kFvals |
                        inst::kConfig | inst::kUvals;
  // The simulator's line count is recorded here, so LinesAfter shows only the commands of the next
  // call.
  size_t heard = Lines().size();
  EXPECT_EQ(link.GetInstInfo(mask), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -lang", "get -sn", "get -contr", "get -config",
                                        "get -fvals", "get -uvals"}));
  EXPECT_EQ(link.instrument.mask, mask);
  EXPECT_EQ(link.instrument.kind, 9);
  EXPECT_EQ(link.instrument.lang, 3);
  EXPECT_EQ(TextOf(link.instrument.fvals), "1.5 2.5 3.5");

  heard = Lines().size();
  // The upload sends back the values just downloaded, so each set command carries the device's own
  // value.
  EXPECT_EQ(link.SetInstInfo(mask), 1);
  EXPECT_EQ(LinesAfter(heard),
            (Lines_t{"set -sn SX20031", "set -lang 3", "set -contr 7", "set -fvals 1.5 2.5 3.5",
                     "set -config 1 2", "set -uvals 9 8 7"}));
  EXPECT_TRUE(Logged("Vesk_protocol: SetInstInfo set device language to \"3\" ("));
  EXPECT_TRUE(Logged("Vesk_protocol: SetInstInfo set uvals/pvuser to \"9 8 7\" ("));
}

// An instrument keeps a value that fits its field whole and refuses one that does not: the
// upload must then say it failed, and the value the device held stays.
TEST_F(LinkOnSim, ValuesAtTheFieldsEdgesGoInWholeOrAreReportedRefused) {
  // The values sit at each field's full width: a 15-character serial number, 64 characters of
  // config, 128 of fvals, and contrast 32767. Each must arrive whole.
  ServeInstrument("sx", WithMoreSettings);
  ASSERT_EQ(Connect(), 1);
  const std::string fifteen = "SX2003145678901";
  const std::string longest(128, 'c');
  CopyTruncated(link.instrument.sn, fifteen);
  CopyTruncated(link.instrument.config, std::string(64, '9'));
  CopyTruncated(link.instrument.fvals, longest);
  link.instrument.contr = 32767;
  EXPECT_EQ(link.SetInstInfo(inst::kSerialNumber | inst::kConfig | inst::kFvals | inst::kContrast),
            1);
  // held reads the value stored in the simulator, not the link's copy.
  auto held = [this](const char* key) {
    return OnDevice([key](sim::CommandLineDevice& d) { return d.settings().at(key); });
  };
  EXPECT_EQ(held("sn"), fifteen);
  EXPECT_EQ(held("config"), std::string(64, '9'));
  EXPECT_EQ(held("fvals"), longest);
  EXPECT_EQ(held("contr"), "32767");

  struct Case {
    const char* name;
    uint32_t bit;
    std::function<void(InstrumentSettings&)> value;
    const char* key;
  };
  // Each row sets a value one step past the 16-bit signed range, and the upload must then fail.
  const Case refused[] = {
      {"contrast past 16 bits", inst::kContrast, [](InstrumentSettings& s) { s.contr = 32768; },
       "contr"},
      {"language below", inst::kLang, [](InstrumentSettings& s) { s.lang = -32769; }, "lang"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    // The value is captured before each row, so the check compares against what the device held
    // just then.
    const std::string before = held(c.key);
    c.value(link.instrument);
    EXPECT_LT(link.SetInstInfo(c.bit), 0);
    EXPECT_EQ(held(c.key), before);
  }
}

// Every form an instrument's answer may take, for a text and a number: each either gives the
// value or fails the setting, never keeps an error word or an empty text as the value.
TEST_F(LinkOnSim, ValueAnswersInEveryFormTheDevicesGive) {
  struct Case {
    const char* name;
    // In the answer template, "@@" stands for the setting's name and "@" for its value.
    const char* answer;
    bool read;  // the value 4711 (text "SN4711") is taken
  };
  const Case cases[] = {
      {"CR", "\r@\r>", true},
      {"CR LF", "\r\n@\r\n>", true},
      {"mixed-case Error", "\rError\r>", false},
      {"ERROR", "\rERROR\r>", false},
      {"empty", "\r\r>", false},
      {"prompt alone", "\r>", false},
      {"echo", "get -@@\r\r@\r>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = [&c](const std::string& command, const std::string& value) {
      std::string answer = c.answer;
      // "@@" is replaced first, so its two characters are not taken as two single value marks.
      for (size_t at; (at = answer.find("@@")) != std::string::npos;) {
        answer.replace(at, 2, command);
      }
      for (size_t at; (at = answer.find('@')) != std::string::npos;) {
        answer.replace(at, 1, value);
      }
      return answer;
    };
    ServeInstrument("rp", [&form](sim::CommandLineDeviceConfig& config) {
      config.faults.push_back({"get -sn", form("sn", "SN4711"), -1});
      config.faults.push_back({"get -contr", form("contr", "4711"), -1});
    });
    ASSERT_EQ(Connect(), 1);
    // The settings are cleared, so a failing row must leave an empty serial number rather than an
    // earlier row's value.
    link.instrument = InstrumentSettings{};
    const int text = link.GetInstInfo(inst::kSerialNumber);
    const int number = link.GetInstInfo(inst::kContrast);
    // Answers ending lines with CR or with CR LF are both read. Any form of error word, an empty
    // line, a bare prompt or an echo fails both settings and leaves the mask at 0.
    if (c.read) {
      EXPECT_EQ(text, 1);
      EXPECT_EQ(number, 1);
      EXPECT_EQ(TextOf(link.instrument.sn), "SN4711");
      EXPECT_EQ(link.instrument.contr, 4711);
    } else {
      EXPECT_LT(text, 0);
      EXPECT_LT(number, 0);
      EXPECT_EQ(TextOf(link.instrument.sn), "");
      EXPECT_EQ(link.instrument.mask, 0u);
    }
    // Disconnecting and dropping the server lets the next row serve a fresh device with only its
    // own faults.
    link.DPDisconnect(false);
    server.reset();
  }
}

TEST_F(LinkOnSim, AnEmptyMaskDoesNothing) {
  // A zero mask returns 0 at once and only logs, with no device connected.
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
  // Bit 0x10000 has no download command, so the download returns 1 and sends nothing.
  EXPECT_EQ(link.GetInstInfo(0x10000), 1);
  EXPECT_EQ(Lines().size(), heard);

  // An upload sends everything else first, then fails on the bit it cannot send.
  ASSERT_EQ(link.GetInstInfo(inst::kSerialNumber | inst::kContrast), 1);
  heard = Lines().size();
  // Every other setting is sent first, and the bit with no command then makes the upload return
  // -30.
  EXPECT_EQ(link.SetInstInfo(inst::kFromFile | inst::kSerialNumber | inst::kContrast), -30);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"set -sn SX20031", "set -contr 7"}));
  EXPECT_TRUE(Logged("Vesk_protocol: SetInstInfo could not restore all settings"));
}

TEST_F(LinkOnSim, AFailedSettingMakesTheRunPartialButTheRestGoesOn) {
  ServeInstrument("rp", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -contr", "\rUnsupported\r>", -1});
    config.faults.push_back({"get -sample", "\rError: busy\r>", -1});
  });
  ASSERT_EQ(Connect(1), 1);
  // The sample settings alone may fail without spoiling the run.
  EXPECT_EQ(link.GetInstInfo(inst::kSample | inst::kSerialNumber), 1);
  EXPECT_EQ(link.instrument.mask, inst::kSerialNumber);

  // The failure at contrast makes the run partial (-35), but units are still read afterwards.
  EXPECT_EQ(link.GetInstInfo(inst::kSerialNumber | inst::kContrast | inst::kUnits), -35);
  EXPECT_EQ(link.instrument.mask, inst::kSerialNumber | inst::kUnits);
  EXPECT_EQ(link.instrument.units, 2);
  EXPECT_TRUE(Logged("Vesk_protocol: GetInstInfo could not collect all settings"));

  // Failing at the last setting is partial too; failing at every one is the failure itself.
  link.instrument = InstrumentSettings{};
  EXPECT_EQ(link.GetInstInfo(inst::kSerialNumber | inst::kContrast), -35);
  EXPECT_EQ(link.instrument.mask, inst::kSerialNumber);
  // When every requested setting fails, the result is -34 rather than the partial -35.
  EXPECT_EQ(link.GetInstInfo(inst::kContrast), -34);
}

TEST_F(LinkOnSim, AnEchoingDeviceStopsTheRun) {
  ServeInstrument("rp", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -contr", "get -contr\r\r>", -1});
  });
  ASSERT_EQ(Connect(), 1);
  const size_t heard = Lines().size();
  // An echo stops the run with -32, and the settings after the echoed one are never asked.
  EXPECT_EQ(link.GetInstInfo(inst::kSerialNumber | inst::kContrast | inst::kUnits), -32);
  // Three attempts at the contrast, and nothing after it.
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -sn", "get -contr", "get -contr", "get -contr"}));
}

TEST_F(LinkOnSim, ASerialNumberAnsweredOkIsAskedAgainAndThenFails) {
  ServeInstrument("rp", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -sn", "\rOK\r>", -1});
  });
  ASSERT_EQ(Connect(), 1);
  const size_t heard = Lines().size();
  // A bare "OK" is not taken as a serial number. The three attempts end in -30 with nothing
  // stored.
  EXPECT_EQ(link.GetInstInfo(inst::kSerialNumber), -30);
  EXPECT_EQ(LinesAfter(heard), Lines_t(3, "get -sn"));
  EXPECT_EQ(link.instrument.mask, 0u);
}

TEST_F(LinkOnSim, APaltrixKeepsTwoCalibrationsWhereOthersKeepTheirUsage) {
  ServeInstrument("paltrix");
  ASSERT_EQ(Connect(), 1);
  size_t heard = Lines().size();
  // On this device kUsage maps to the two calibrations cal7 and calA, both for download and for
  // upload.
  EXPECT_EQ(link.GetInstInfo(inst::kUsage), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -cal7", "get -calA"}));
  EXPECT_EQ(TextOf(link.instrument.cal[0]), "7.25 0.5");
  EXPECT_EQ(TextOf(link.instrument.cal[1]), "10.75 0.25");
  heard = Lines().size();
  EXPECT_EQ(link.SetInstInfo(inst::kUsage), 1);
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"set -cal7 7.25 0.5", "set -calA 10.75 0.25"}));
  server.reset();

  ServeInstrument("tri");
  // The link leaves the first device before connecting to the newly served one.
  link.DPDisconnect(false);
  ASSERT_EQ(Connect(), 1);
  heard = Lines().size();
  EXPECT_EQ(link.GetInstInfo(inst::kUsage), 1);
  // On other devices kUsage is the single "usage" setting.
  EXPECT_EQ(LinesAfter(heard), (Lines_t{"get -usage"}));
  EXPECT_EQ(TextOf(link.instrument.usage), "field ring 2");
}

TEST_F(LinkOnSim, AKtpAsksItsProfileValuesOnlyAfterTheProfile) {
  ServeInstrument("ktp");
  ASSERT_EQ(Connect(), 1);
  size_t heard = Lines().size();
  EXPECT_EQ(link.GetInstInfo(inst::kProfile), 1);
  // The profile values are asked for only after "get -p" answers. They are stored in fvals and
  // uvals.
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
  EXPECT_LT(link.GetInstInfo(inst::kProfile), 0);
  // When "-p" is refused, only its attempts go out and "get -pv" never follows.
  for (const std::string& line : LinesAfter(heard)) {
    EXPECT_EQ(line, "get -p");
  }
}

// The download reads slots until the first missing one, so slot 3 stays empty. The upload sends
// slots until the first empty one, which gives three set commands.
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
