// veskbsl-cli backup and restore as a technician runs them around a firmware update, against
// simulated loggers and instruments on pseudo-terminals.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/device_server.h"
#include "models/command_line_device_kinds.h"
#include "models/command_line_device_model.h"
#include "models/instrument_kinds.h"
#include "models/instrument_model.h"
#include "models/sensor_reader.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

using nlohmann::json;

// What a device holds that a settings file must carry through an update.
struct Held {
  std::map<std::string, std::string> settings;
  std::optional<std::vector<std::string>> userRecords;
  std::optional<std::vector<std::string>> eqnRecords;
  bool operator==(const Held&) const = default;
};

void PrintTo(const Held& held, std::ostream* out) {
  for (const auto& [key, value] : held.settings) {
    *out << "\n  " << key << "=\"" << value << "\"";
  }
  for (const auto* list : {&held.userRecords, &held.eqnRecords}) {
    if (*list) {
      *out << "\n  records:";
      for (const std::string& record : **list) {
        *out << " \"" << record << "\"";
      }
    }
  }
}

class BackupRestore : public testing::Test {
 protected:
  void Serve(const std::string& name,
             const std::function<void(sim::CommandLineDeviceConfig&)>& tweak = {}) {
    std::optional<sim::CommandLineDeviceConfig> config = sim::InstrumentPreset(name);
    instrument_ = config.has_value();
    if (!instrument_) {
      config = sim::CommandLineDevicePreset(name);
      ASSERT_TRUE(config) << name;
      config->defaults = sim::BlankOf(*config).settings;
      if (config->settings.count("devid") != 0) {
        // A logger with a device id keeps its serial number through an update; the restore
        // leaves it alone.
        config->defaults["sn"] = config->settings.at("sn");
      }
    }
    if (tweak) {
      tweak(*config);
    }
    server = std::make_unique<sim::DeviceServer>(
        instrument_ ? std::unique_ptr<sim::DeviceModel>(sim::MakeInstrument(std::move(*config)))
                    : std::make_unique<sim::CommandLineDeviceModel>(std::move(*config)));
    server->Start();
  }

  template <typename Fn>
  auto OnDevice(Fn&& fn) {
    if (instrument_) {
      return server->WithModel<sim::InstrumentModel>(
          [&fn](sim::InstrumentModel& m) { return fn(m.device()); });
    }
    return server->WithModel<sim::CommandLineDeviceModel>(
        [&fn](sim::CommandLineDeviceModel& m) { return fn(m.device()); });
  }

  Held Holding() {
    return OnDevice([](sim::CommandLineDevice& d) {
      return Held{d.settings(), d.config().userRecords, d.config().eqnRecords};
    });
  }
  std::vector<std::string> Lines() {
    return OnDevice([](sim::CommandLineDevice& d) { return d.lines(); });
  }
  void NewFirmware() {
    OnDevice([](sim::CommandLineDevice& d) {
      d.StartNewFirmware();
      return 0;
    });
  }

  CliRun Cli(const std::string& command, std::vector<std::string> args) {
    args.insert(args.begin(), {command, "--port", server->portPath()});
    args.insert(args.end(), {"--log", dir.File("log.txt")});
    CliRunner runner(dir);
    runner.env.push_back("XDG_DATA_HOME=" + dir.File("data"));
    return runner.Run(args);
  }

  TempDir dir;
  std::unique_ptr<sim::DeviceServer> server;

 private:
  bool instrument_ = false;
};

bool ChangesTheDevice(const std::string& line) {
  return line.rfind("set -", 0) == 0 || line.rfind("reset -", 0) == 0 || line == "yes";
}

TEST_F(BackupRestore, EveryKindComesBackWholeAfterNewFirmware) {
  for (const char* name :
       {"rvan", "rp", "qk37", "sx", "hyig", "pl", "br4", "ktp", "paltrix", "tri", "siphorax"}) {
    SCOPED_TRACE(name);
    Serve(name);
    const Held original = Holding();
    const std::string file = dir.File(std::string(name) + ".settings.txt");

    const CliRun backup = Cli("backup", {"--file", file});
    ASSERT_EQ(backup.status, 0) << backup.err;
    for (const std::string& line : Lines()) {
      EXPECT_FALSE(ChangesTheDevice(line)) << "a backup sent " << line;
    }

    NewFirmware();
    ASSERT_NE(Holding(), original);
    const CliRun restore = Cli("restore", {"--file", file});
    EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
    EXPECT_EQ(restore.out.find("Failed:"), std::string::npos) << restore.out;
    Held now = Holding();
    if (std::string(name) == "rvan") {
      // The firmware's own build and the radio's version are no settings: nothing restores them.
      now.settings["build"] = original.settings.at("build");
      now.settings["rver"] = original.settings.at("rver");
    }
    EXPECT_EQ(now, original);
    server.reset();
  }
}

TEST_F(BackupRestore, EveryLoggerRestoredFromItsOwnBackupIsLeftAsItWas) {
  // Among them an OVT9 without a radio: its file says so, and the restore must not mark it
  // radio-fitted.
  for (const char* name : {"rvan", "rvak", "keldrum", "gx2", "ovt9"}) {
    SCOPED_TRACE(name);
    Serve(name);
    const Held original = Holding();
    const std::string file = dir.File(std::string(name) + ".settings.txt");
    const CliRun backup = Cli("backup", {"--file", file});
    // The simulated gX2 keeps no firmware build text, so its backup is partial (exit 8).
    ASSERT_TRUE(backup.status == 0 || backup.status == 8) << backup.err;

    const CliRun restore = Cli("restore", {"--file", file});
    EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
    EXPECT_EQ(restore.out.find("Failed:"), std::string::npos) << restore.out;
    EXPECT_EQ(Holding(), original);
    server.reset();
  }
}

TEST_F(BackupRestore, ARecordCountNoDeviceCanHaveIsAFailureNotSaved) {
  // What a Brinel 4 on a noisy line might answer "get -eqn" with: more than any list holds, up to
  // past any integer. Nothing is allocated from it and the backup says the records are missing.
  for (const char* count : {"101", "10000000", "2147483647", "99999999999", "-3"}) {
    SCOPED_TRACE(count);
    Serve("br4", [count](sim::CommandLineDeviceConfig& config) {
      config.faults.push_back({"get -eqn", std::string("\r") + count + "\r>", 1});
    });
    const CliRun run = Cli("backup", {"--file", dir.File("br4.settings.txt"), "--json"});
    EXPECT_EQ(run.status, 8) << run.out << run.err;
    const json out = json::parse(run.out);
    EXPECT_EQ(out["complete"], false);
    EXPECT_EQ(out["saved"], json({"sn", "uvals", "config", "user records", "tadj"}));
    server.reset();
  }
}

TEST_F(BackupRestore, BackupNamesTheFileAfterTheDeviceAndTellsWhatItSaved) {
  Serve("br4");
  const CliRun run = Cli("backup", {"--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json out = json::parse(run.out);
  const std::string expected = dir.File("data") + "/Norquil/VeskBSL/BR4-BR40123.settings.txt";
  EXPECT_EQ(out["file"], expected);
  EXPECT_EQ(out["type"], "BR4");
  EXPECT_EQ(out["serialNumber"], "BR40123");
  EXPECT_EQ(out["complete"], true);
  EXPECT_EQ(out["saved"], json({"sn", "uvals", "config", "user records", "eqn records", "tadj"}));
  EXPECT_NE(ReadFile(expected).find("type=\"BR4\"\r\n"), std::string::npos);
  EXPECT_FALSE(
      std::filesystem::exists(dir.File("data") + "/Norquil/VeskBSL/BR4-reading.settings.txt"));
}

TEST_F(BackupRestore, AFileOfAnotherKindIsRefusedBeforeAnythingIsSent) {
  Serve("rp");
  const std::string file = dir.File("rp.settings.txt");
  ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
  server.reset();

  Serve("sx");
  const CliRun run = Cli("restore", {"--file", file});
  EXPECT_EQ(run.status, 11);
  EXPECT_NE(run.err.find("holds the settings of a device of type RP, not of the Stomavex"),
            std::string::npos)
      << run.err;
  for (const std::string& line : Lines()) {
    EXPECT_FALSE(ChangesTheDevice(line)) << line;
  }
}

// A logger's or instrument's file cut off inside a line is refused before anything is sent:
// the keys after the cut are gone and the last value may be half of itself.
TEST_F(BackupRestore, AFileCutShortIsRefusedBeforeAnythingIsSent) {
  for (const char* name : {"br4", "rvan"}) {
    SCOPED_TRACE(name);
    Serve(name);
    const std::string file = dir.File(std::string(name) + ".settings.txt");
    ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
    const std::string whole = ReadFile(file);
    WriteFile(file, whole.substr(0, whole.size() / 2 + 3));
    NewFirmware();
    const Held fresh = Holding();
    const CliRun run = Cli("restore", {"--file", file});
    EXPECT_EQ(run.status, 8) << run.out << run.err;
    EXPECT_NE(run.err.find("it was cut short"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Nothing was sent."), std::string::npos) << run.err;
    EXPECT_EQ(Holding(), fresh);
    for (const std::string& line : Lines()) {
      EXPECT_FALSE(ChangesTheDevice(line)) << line;
    }
    server.reset();
  }
}

TEST_F(BackupRestore, RestoreGivesANewSerialNumberAndMovesTheBrinelSum) {
  Serve("br4");
  const std::string file = dir.File("br4.settings.txt");
  ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
  NewFirmware();
  const CliRun tooLong = Cli("restore", {"--file", file, "--serial-number", "BR40124-EXTENDED"});
  EXPECT_EQ(tooLong.status, 1);
  EXPECT_NE(tooLong.err.find("has 16 characters; the Brinel 4 holds at most 15"), std::string::npos)
      << tooLong.err;
  for (const std::string& line : Lines()) {
    EXPECT_FALSE(ChangesTheDevice(line)) << line;
  }
  const CliRun run = Cli("restore", {"--file", file, "--serial-number", "BR40124"});
  EXPECT_EQ(run.status, 0) << run.err;
  const Held now = Holding();
  EXPECT_EQ(now.settings.at("sn"), "BR40124");
  EXPECT_EQ(now.settings.at("config"), "1424");  // '4' - '3' more than before
}

TEST_F(BackupRestore, ALoggerWithADeviceIdKeepsItsSerialNumber) {
  Serve("rvan");
  const std::string file = dir.File("rvan.settings.txt");
  ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
  const CliRun run = Cli("restore", {"--file", file, "--serial-number", "NEW1"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Holding().settings.at("sn"), "RN20417");
  for (const std::string& line : Lines()) {
    EXPECT_NE(line.rfind("set -sn", 0), 0u) << line;
  }
}

TEST_F(BackupRestore, RestoreSaysWhatFailed) {
  Serve("rp", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"set -adc", "\rERROR\r>", -1});
  });
  const std::string file = dir.File("rp.settings.txt");
  ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
  const CliRun run = Cli("restore", {"--file", file, "--json"});
  EXPECT_EQ(run.status, 8) << run.err;
  const json out = json::parse(run.out);
  EXPECT_EQ(out["failed"], json({"adc"}));
  EXPECT_EQ(out["restored"], json({"sn", "contr", "units", "sample"}));
  EXPECT_EQ(out["complete"], false);
}

// A setting the device's kind does not have is no failure (a gX2 has no cellular modem, an
// OVT9 no radio); one it has and would not give is named, on standard error and in the log.
TEST_F(BackupRestore, OnlySettingsTheDeviceHasCanFail) {
  for (const char* name : {"gx2", "ovt9"}) {
    SCOPED_TRACE(name);
    Serve(name);
    const std::string file = dir.File(std::string(name) + ".settings.txt");
    const CliRun backup = Cli("backup", {"--file", file, "--json"});
    EXPECT_EQ(backup.status, 0) << backup.err;
    EXPECT_EQ(json::parse(backup.out)["complete"], true);
    server.reset();
  }
  Serve("gx2");
  const std::string file = dir.File("gx2.settings.txt");
  const CliRun restore = Cli("restore", {"--file", file, "--json"});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(json::parse(restore.out)["failed"], json::array());
  server.reset();

  Serve("rvan", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -site", "\rERROR\r>", -1});
  });
  const CliRun backup = Cli("backup", {"--file", dir.File("rvan.settings.txt")});
  EXPECT_EQ(backup.status, 8);
  EXPECT_NE(backup.err.find("These settings could not be read: site;"), std::string::npos)
      << backup.err;
  EXPECT_NE(ReadFile(dir.File("log.txt")).find("These settings could not be read: site;"),
            std::string::npos);
}

TEST_F(BackupRestore, KindsWithoutSettingsAndMissingFilesAreToldApart) {
  Serve("keldwave", [](sim::CommandLineDeviceConfig& config) { config.versionNumber = "1.01"; });
  CliRun run = Cli("backup", {"--file", dir.File("kw.txt")});
  EXPECT_EQ(run.status, 7) << run.err;  // this program does not update a Keldwave at all
  server.reset();

  Serve("qcd");
  run = Cli("restore", {"--file", dir.File("nothing-here.txt")});
  EXPECT_EQ(run.status, 10) << run.err;
  EXPECT_NE(run.err.find("There is no settings file"), std::string::npos) << run.err;
}

// Kinds whose values came back changed: a number never saved, a record of the full length,
// ports written the way older files hold them.
TEST_F(BackupRestore, ValuesComeBackAsTheDeviceHeldThem) {
  struct Case {
    const char* name;
    const char* device;
    std::function<void(sim::CommandLineDeviceConfig&)> tweak;
    std::function<std::string(const std::string&)> editFile;  // may be empty
    std::function<void(const Held& before, const Held& after)> check;
  };
  const std::string longRecord =
      sim::UserRecord("Clay", "0.3 0.6 " + std::string(56, '7'));  // 100 characters
  const Case cases[] = {
      {"QK37 below 2.00 saves no contrast: the new firmware's stays",
       "qk37",
       [](sim::CommandLineDeviceConfig& c) {
         c.versionNumber = "1.90";
         c.defaults["contr"] = "4";
       },
       {},
       [](const Held&, const Held& after) { EXPECT_EQ(after.settings.at("contr"), "4"); }},
      {"a user record of 100 characters",
       "ktp",
       [&longRecord](sim::CommandLineDeviceConfig& c) { c.userRecords->at(0) = longRecord; },
       {},
       [&longRecord](const Held& before, const Held& after) {
         ASSERT_EQ(longRecord.size(), 100u);
         EXPECT_EQ(after.userRecords, before.userRecords);
       }},
      {"Rvak ports as keys inside lines",
       "rvak",
       {},
       [](const std::string& text) {
         const size_t at = text.find("ports=\"");
         return text.substr(0, at) +
                "<Port number=\"1\" value=\"3\"/> <Port number=\"2\" value=\"0\"/>\r\n"
                "  <Port number=\"3\" value=\"2\"/>\r\n\t<Port number=\"4\" value=\"1\"/>\r\n"
                "    <Port number=\"5\" value=\"5\"/>\r\n" +
                text.substr(text.find("\r\n", at) + 2);
       },
       [](const Held&, const Held& after) { EXPECT_EQ(after.settings.at("ports"), "3 0 2 1 5"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(c.device, c.tweak);
    const Held before = Holding();
    const std::string file = dir.File(std::string(c.device) + ".settings.txt");
    ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
    if (c.editFile) {
      WriteFile(file, c.editFile(ReadFile(file)));
    }
    NewFirmware();
    const CliRun run = Cli("restore", {"--file", file});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    c.check(before, Holding());
    server.reset();
  }
}

// A digital sensor's settings travel through the reader it is plugged into.
class SensorBackupRestore : public BackupRestore {
 protected:
  void ServeSensor(const std::string& device,
                   const std::function<void(sim::Sdi12SensorConfig&)>& tweak = {}) {
    std::optional<sim::SensorReaderConfig> config = sim::SensorReaderPreset(device);
    ASSERT_TRUE(config) << device;
    config->sensor.address = '3';
    if (tweak) {
      tweak(config->sensor);
    }
    server = std::make_unique<sim::DeviceServer>(
        std::make_unique<sim::SensorReaderModel>(std::move(*config)));
    server->Start();
  }
  template <typename Fn>
  auto OnSensor(Fn&& fn) {
    return server->WithModel<sim::SensorReaderModel>(
        [&fn](sim::SensorReaderModel& m) { return fn(m.sensor().config()); });
  }
  std::vector<std::string> Kept() {
    return OnSensor([](sim::Sdi12SensorConfig& c) {
      return std::vector<std::string>{std::string(1, c.address), c.calibration, c.calibration2,
                                      c.serialNumber};
    });
  }
};

TEST_F(SensorBackupRestore, ASensorsSettingsComeBackThroughItsReader) {
  for (const char* device : {"pelmirat-wh8", "qcd-tlq4"}) {
    SCOPED_TRACE(device);
    ServeSensor(device);
    const std::vector<std::string> original = Kept();
    const std::string file = dir.File(std::string(device) + ".settings.txt");
    const CliRun backup = Cli("backup", {"--sensor", "--file", file});
    ASSERT_EQ(backup.status, 0) << backup.err;
    EXPECT_NE(ReadFile(file).find("address=\"3\"\r\naddressInt=\"51\"\r\n"), std::string::npos);

    // Fresh firmware: address 0, nothing calibrated, no serial number.
    OnSensor([](sim::Sdi12SensorConfig& c) {
      c.address = '0';
      c.calibration.clear();
      c.calibration2.clear();
      c.serialNumber.clear();
      return 0;
    });
    const CliRun restore = Cli("restore", {"--sensor", "--file", file});
    EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
    EXPECT_EQ(Kept(), original);
    server.reset();
  }
}

TEST_F(SensorBackupRestore, AnOldCalibrationThatCannotBeConvertedComesBackAsItWas) {
  // Nine numbers whose first is past a float's range: converted, it would read "inf".
  ServeSensor("pelmirat-z9");
  OnSensor([](sim::Sdi12SensorConfig& c) {
    c.calibration = "1e39 1 2 3 4 5 6 7 8";
    return 0;
  });
  const std::vector<std::string> original = Kept();
  const std::string file = dir.File("z9.settings.txt");
  ASSERT_EQ(Cli("backup", {"--sensor", "--file", file}).status, 0);
  const std::string saved = ReadFile(file);
  EXPECT_EQ(saved.find("inf"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("nan"), std::string::npos) << saved;

  OnSensor([](sim::Sdi12SensorConfig& c) {
    c.address = '0';
    c.calibration.clear();
    c.serialNumber.clear();
    return 0;
  });
  const CliRun restore = Cli("restore", {"--sensor", "--file", file});
  EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
  EXPECT_EQ(Kept(), original);
}

TEST_F(SensorBackupRestore, ASensorWithoutItsTypeGetsItFromTheFile) {
  ServeSensor("pelmirat-wh8");
  const std::string file = dir.File("wh8.settings.txt");
  ASSERT_EQ(Cli("backup", {"--sensor", "--file", file}).status, 0);
  const std::string saved = ReadFile(file);
  struct Case {
    const char* name;
    std::string text;
    int exit;
    const char* calibration2;  // what the sensor then holds
  };
  // A file of an earlier version does not say which type its sensor was.
  std::string withoutType = saved;
  withoutType.erase(withoutType.find("savedSensorType="),
                    withoutType.find("\r\n", withoutType.find("savedSensorType=")) + 2 -
                        withoutType.find("savedSensorType="));
  const Case cases[] = {
      {"the file names the type", saved, 0, "1 1.50211 1.99120 2.40177 2.9712"},
      {"a file without the type", withoutType, 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(file, c.text);
    OnSensor([](sim::Sdi12SensorConfig& cfg) {  // fresh firmware that was never given its type
      cfg.address = '0';
      cfg.typeChar = 0;
      cfg.calibration2.clear();
      return 0;
    });
    const CliRun run = Cli("restore", {"--sensor", "--file", file});
    EXPECT_EQ(run.status, c.exit) << run.out << run.err;
    if (c.exit != 0) {
      EXPECT_NE(run.err.find("its second calibration was not restored"), std::string::npos)
          << run.err;
    }
    OnSensor([&c](sim::Sdi12SensorConfig& cfg) {
      EXPECT_EQ(cfg.calibration2, c.calibration2);
      return 0;
    });
  }
}

TEST_F(SensorBackupRestore, AnotherSensorsFileIsRefusedUnlessForced) {
  ServeSensor("pelmirat-wh8");
  const std::string file = dir.File("wh8.settings.txt");
  ASSERT_EQ(Cli("backup", {"--sensor", "--file", file}).status, 0);
  OnSensor([](sim::Sdi12SensorConfig& c) {  // another WH8, fresh firmware, on the same reader
    c.serialNumber = "W8-9999";
    c.address = '0';
    return 0;
  });
  const CliRun refused = Cli("restore", {"--sensor", "--file", file});
  EXPECT_EQ(refused.status, 11) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("holds the settings of sensor W8-3310, but the device is sensor "
                             "W8-9999. Nothing was sent; --force sends them anyway."),
            std::string::npos)
      << refused.err;
  OnSensor([](sim::Sdi12SensorConfig& c) {
    EXPECT_EQ(c.serialNumber, "W8-9999");
    EXPECT_EQ(c.address, '0');
    return 0;
  });
  const CliRun forced = Cli("restore", {"--sensor", "--file", file, "--force"});
  EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
  OnSensor([](sim::Sdi12SensorConfig& c) {
    EXPECT_EQ(c.serialNumber, "W8-3310");
    EXPECT_EQ(c.address, '3');
    return 0;
  });
}

// A sensor file that was cut short or edited is refused as a whole, naming the key and why,
// before a single command reaches the sensor: nothing of it is half-written, nothing cut to fit.
TEST_F(SensorBackupRestore, AFileTheSensorCannotTakeIsRefusedBeforeAnythingIsSent) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> edit;
    std::vector<std::string> named;  // each in the message
  };
  auto replace = [](const std::string& key, const std::string& value) {
    return [key, value](const std::string& text) {
      const std::string start = "\r\n" + key + "=\"";
      const size_t at = text.find(start) + start.size();
      return text.substr(0, at) + value + text.substr(text.find('"', at));
    };
  };
  const Case cases[] = {
      {"cut short",
       [](const std::string& text) { return text.substr(0, 130); },
       {"addressInt: missing", "calibration: missing", "calibration2: missing", "sn: missing"}},
      {"cut inside a value",
       [](const std::string& text) { return text.substr(0, text.find("sn=\"") + 6); },
       {"sn: cut short"}},
      {"a second command in a value",
       replace("calibration", "1.0031 0.0127!3A9"),
       {"calibration: holds '!'"}},
      {"an over-long serial number",
       replace("sn", std::string(49, '7')),
       {"sn: 49 characters, more than the sensor's 31"}},
      {"a control character",
       replace("calibration2", "1 2\t3"),
       {"calibration2: holds the character 9"}},
      {"an address out of range",
       replace("addressInt", "35"),
       {"addressInt: \"35\" is not the code of an SDI-12 address"}},
      {"an address that is no number",
       replace("addressInt", "5x"),
       {"addressInt: \"5x\" is not the code of an SDI-12 address"}},
  };
  ServeSensor("pelmirat-wh8");
  const std::string good = dir.File("wh8.settings.txt");
  ASSERT_EQ(Cli("backup", {"--sensor", "--file", good}).status, 0);
  OnSensor([](sim::Sdi12SensorConfig& c) {  // fresh firmware
    c.address = '0';
    c.calibration.clear();
    c.calibration2.clear();
    c.serialNumber.clear();
    return 0;
  });
  const std::vector<std::string> fresh = Kept();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File("edited.settings.txt");
    WriteFile(file, c.edit(ReadFile(good)));
    const CliRun run = Cli("restore", {"--sensor", "--file", file, "--json"});
    EXPECT_EQ(run.status, 8) << run.out << run.err;
    for (const std::string& named : c.named) {
      EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
      EXPECT_NE(ReadFile(dir.File("log.txt")).find(named), std::string::npos);
    }
    EXPECT_NE(run.err.find("Nothing was sent."), std::string::npos) << run.err;
    EXPECT_EQ(json::parse(run.out)["exit"], 8);
    EXPECT_EQ(Kept(), fresh);
    const std::vector<std::string> commands = server->WithModel<sim::SensorReaderModel>(
        [](sim::SensorReaderModel& m) { return m.sensor().commands(); });
    for (const std::string& command : commands) {
      EXPECT_EQ(command.find("X5"), std::string::npos) << command;
      EXPECT_EQ(command.find("Xb"), std::string::npos) << command;
      EXPECT_EQ(command.find("0A"), std::string::npos) << command;
    }
  }
}

// The JSON of a sensor's restore names the sensor and the settings that went back; one the
// sensor would not take makes the restore incomplete.
TEST_F(SensorBackupRestore, ASensorsRestoreSaysWhatItWrote) {
  ServeSensor("pelmirat-wh8");
  const std::string file = dir.File("wh8.settings.txt");
  ASSERT_EQ(Cli("backup", {"--sensor", "--file", file}).status, 0);
  auto freshFirmware = [this](bool refuseWrites) {
    OnSensor([refuseWrites](sim::Sdi12SensorConfig& c) {
      c.address = '0';  // the address change speaks to address 0, as new firmware has
      c.refuseWrites = refuseWrites;
      return 0;
    });
  };
  freshFirmware(false);
  CliRun run = Cli("restore", {"--sensor", "--file", file, "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  json out = json::parse(run.out);
  EXPECT_EQ(out["type"], "WH8 Sensor");
  EXPECT_EQ(out["restored"], json({"sn", "address", "calibration", "calibration2"}));
  EXPECT_EQ(out["complete"], true);

  freshFirmware(true);
  run = Cli("restore", {"--sensor", "--file", file, "--json"});
  EXPECT_EQ(run.status, 8) << run.err;
  out = json::parse(run.out);
  EXPECT_EQ(out["restored"], json({"address"}));
  EXPECT_EQ(out["failed"], json({"sn", "calibration", "calibration2"}));
  EXPECT_EQ(out["complete"], false);

  run = Cli("restore", {"--sensor", "--file", file, "--serial-number", "S!N"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("holds '!'"), std::string::npos) << run.err;
}

// A second calibration someone set goes into the save as the sensor holds it; only a missing
// one or the older default gives way to the version's default.
TEST_F(SensorBackupRestore, ACustomSecondCalibrationIsSavedAsItIs) {
  struct Case {
    const char* device;
    int version;
    const char* held;
    const char* saved;
  };
  const Case cases[] = {
      {"pelmirat-7kb", 380, "1 1.5 2.0 2.5 3.0", "1 1.5 2.0 2.5 3.0"},
      {"pelmirat-7ka", 356, "1 1.41 2.01 2.51 2.97", "1 1.41 2.01 2.51 2.97"},
      {"pelmirat-wh8", 360, "1 1.50211 1.99120 2.40177 2.9712", "1 1.50211 1.99120 2.40177 2.9712"},
      {"pelmirat-wh8", 401, "1 1.44832 1.91683 2.35961 2.991", "1 1.4724 2.03944 2.5652 2.9907"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.version));
    ServeSensor(c.device, [&c](sim::Sdi12SensorConfig& sensor) {
      sensor.version = c.version;
      sensor.calibration2 = c.held;
    });
    const std::string file = dir.File("second.settings.txt");
    ASSERT_EQ(Cli("backup", {"--sensor", "--file", file}).status, 0);
    EXPECT_NE(ReadFile(file).find("calibration2=\"" + std::string(c.saved) + "\"\r\n"),
              std::string::npos)
        << ReadFile(file);
    server.reset();
  }
}

TEST_F(SensorBackupRestore, ASensorNeedsAReader) {
  Serve("rvan");
  const CliRun run = Cli("backup", {"--sensor", "--file", dir.File("s.txt")});
  EXPECT_EQ(run.status, 9);
  EXPECT_NE(run.err.find("is not a reader"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vesk::test
