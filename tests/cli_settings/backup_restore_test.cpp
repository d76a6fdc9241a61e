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
  // Setting name to value, as the device reports them.
  std::map<std::string, std::string> settings;
  // Left empty (nullopt) when the device's config has no such records. Because of that, "no
  // records" and "an empty list" compare as different.
  std::optional<std::vector<std::string>> userRecords;
  std::optional<std::vector<std::string>> eqnRecords;
  // The defaulted comparison checks all three members, so a single changed setting or record makes
  // two Held values differ.
  bool operator==(const Held&) const = default;
};

// gtest finds PrintTo by argument-dependent lookup and uses it to print a Held in failure
// messages. It prints one setting per line, then each record list that is present.
void PrintTo(const Held& held, std::ostream* out) {
  for (const auto& [key, value] : held.settings) {
    *out << "\n  " << key << "=\"" << value << "\"";
  }
  // Loops over pointers to both optionals, so a list that is absent prints nothing at all.
  for (const auto* list : {&held.userRecords, &held.eqnRecords}) {
    if (*list) {
      *out << "\n  records:";
      for (const std::string& record : **list) {
        *out << " \"" << record << "\"";
      }
    }
  }
}

// Serves either an instrument or a command-line logger under the same name space of presets.
// instrument_ remembers which one was served, so OnDevice reaches the right model type.
class BackupRestore : public testing::Test {
 protected:
  void Serve(const std::string& name,
             const std::function<void(sim::CommandLineDeviceConfig&)>& tweak = {}) {
    // Instrument presets are tried first; any other name falls back to the logger presets.
    std::optional<sim::CommandLineDeviceConfig> config = sim::InstrumentPreset(name);
    instrument_ = config.has_value();
    if (!instrument_) {
      config = sim::CommandLineDevicePreset(name);
      ASSERT_TRUE(config) << name;
      // The logger's blank settings become its defaults, which the tests treat as what fresh
      // firmware holds.
      config->defaults = sim::BlankOf(*config).settings;
      if (config->settings.count("devid") != 0) {
        // A logger with a device id keeps its serial number through an update; the restore
        // leaves it alone.
        config->defaults["sn"] = config->settings.at("sn");
      }
    }
    // Both kinds use CommandLineDeviceConfig, so one tweak signature serves either kind.
    if (tweak) {
      tweak(*config);
    }
    // The two branches of the conditional need a common type. The instrument branch is therefore
    // built as unique_ptr<DeviceModel>, and the logger's unique_ptr converts to it.
    server = std::make_unique<sim::DeviceServer>(
        instrument_ ? std::unique_ptr<sim::DeviceModel>(sim::MakeInstrument(std::move(*config)))
                    : std::make_unique<sim::CommandLineDeviceModel>(std::move(*config)));
    server->Start();
  }

  template <typename Fn>
  auto OnDevice(Fn&& fn) {
    // Both branches hand fn the model's CommandLineDevice and return fn's result, so the deduced
    // return type is the same either way.
    if (instrument_) {
      return server->WithModel<sim::InstrumentModel>(
          [&fn](sim::InstrumentModel& m) { return fn(m.device()); });
    }
    return server->WithModel<sim::CommandLineDeviceModel>(
        [&fn](sim::CommandLineDeviceModel& m) { return fn(m.device()); });
  }

  Held Holding() {
    return OnDevice([](sim::CommandLineDevice& d) {
      // A snapshot of what the device holds now; later changes to the device do not alter it.
      return Held{d.settings(), d.config().userRecords, d.config().eqnRecords};
    });
  }
  std::vector<std::string> Lines() {
    // Every line the device has received, which is what the ChangesTheDevice checks scan.
    return OnDevice([](sim::CommandLineDevice& d) { return d.lines(); });
  }
  void NewFirmware() {
    OnDevice([](sim::CommandLineDevice& d) {
      d.StartNewFirmware();
      return 0;
    });
  }

  CliRun Cli(const std::string& command, std::vector<std::string> args) {
    // Puts the subcommand and port first and the log last. For example, Cli("backup", {"--json"})
    // runs {"backup", "--port", p, "--json", "--log", <temp dir>/log.txt}.
    args.insert(args.begin(), {command, "--port", server->portPath()});
    args.insert(args.end(), {"--log", dir.File("log.txt")});
    CliRunner runner(dir);
    // Points XDG_DATA_HOME into the temp directory, so default settings-file locations land inside
    // it.
    runner.env.push_back("XDG_DATA_HOME=" + dir.File("data"));
    return runner.Run(args);
  }

  TempDir dir;
  std::unique_ptr<sim::DeviceServer> server;

 private:
  bool instrument_ = false;
};

bool ChangesTheDevice(const std::string& line) {
  // rfind(x, 0) == 0 is a starts-with test. "set -sn X" and "reset -all" count as changes, "get
  // -sn" does not, and "yes" counts only when it is the whole line.
  return line.rfind("set -", 0) == 0 || line.rfind("reset -", 0) == 0 || line == "yes";
}

// For each kind, the test backs up, checks that the backup sent nothing changing, switches to new
// firmware, restores, and compares against the snapshot taken first.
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
    // Guards that the new firmware really changed what the device holds; otherwise an equal result
    // after the restore would prove nothing.
    ASSERT_NE(Holding(), original);
    const CliRun restore = Cli("restore", {"--file", file});
    EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
    // The restore's text output must not report any item as failed.
    EXPECT_EQ(restore.out.find("Failed:"), std::string::npos) << restore.out;
    Held now = Holding();
    if (std::string(name) == "rvan") {
      // The firmware's own build and the radio's version are no settings: nothing restores them.
      now.settings["build"] = original.settings.at("build");
      now.settings["rver"] = original.settings.at("rver");
    }
    EXPECT_EQ(now, original);
    // Ends this kind's simulator before the next one is served.
    server.reset();
  }
}

TEST_F(BackupRestore, BackupNamesTheFileAfterTheDeviceAndTellsWhatItSaved) {
  Serve("br4");
  const CliRun run = Cli("backup", {"--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json out = json::parse(run.out);
  // Without --file, the backup is written under the XDG data directory, named from the device's
  // type and serial number.
  const std::string expected = dir.File("data") + "/Norquil/VeskBSL/BR4-BR40123.settings.txt";
  EXPECT_EQ(out["file"], expected);
  EXPECT_EQ(out["type"], "BR4");
  EXPECT_EQ(out["serialNumber"], "BR40123");
  EXPECT_EQ(out["complete"], true);
  // Compared as a JSON array, so the order in which items are reported matters as well as the
  // items themselves.
  EXPECT_EQ(out["saved"], json({"sn", "uvals", "config", "user records", "eqn records", "tadj"}));
  // The file must hold the type line with a CRLF line ending.
  EXPECT_NE(ReadFile(expected).find("type=\"BR4\"\r\n"), std::string::npos);
  EXPECT_FALSE(
      std::filesystem::exists(dir.File("data") + "/Norquil/VeskBSL/BR4-reading.settings.txt"));
}

TEST_F(BackupRestore, AFileOfAnotherKindIsRefusedBeforeAnythingIsSent) {
  // The backup is taken from one kind and then offered to another.
  Serve("rp");
  const std::string file = dir.File("rp.settings.txt");
  ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
  server.reset();

  Serve("sx");
  const CliRun run = Cli("restore", {"--file", file});
  // Besides the status and message, no line that changes the device may have been sent.
  EXPECT_EQ(run.status, 11);
  EXPECT_NE(run.err.find("holds the settings of a device of type RP, not of the Stomavex"),
            std::string::npos)
      << run.err;
  for (const std::string& line : Lines()) {
    EXPECT_FALSE(ChangesTheDevice(line)) << line;
  }
}

TEST_F(BackupRestore, RestoreGivesANewSerialNumberAndMovesTheBrinelSum) {
  Serve("br4");
  const std::string file = dir.File("br4.settings.txt");
  ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
  NewFirmware();
  // --serial-number replaces the serial number stored in the file.
  const CliRun run = Cli("restore", {"--file", file, "--serial-number", "BR40124"});
  EXPECT_EQ(run.status, 0) << run.err;
  const Held now = Holding();
  EXPECT_EQ(now.settings.at("sn"), "BR40124");
  EXPECT_EQ(now.settings.at("config"), "1424");  // '4' - '3' more than before
}

TEST_F(BackupRestore, ALoggerWithADeviceIdKeepsItsSerialNumber) {
  // This preset has a device id, so Serve made its own serial number the default as well.
  Serve("rvan");
  const std::string file = dir.File("rvan.settings.txt");
  ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
  const CliRun run = Cli("restore", {"--file", file, "--serial-number", "NEW1"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The device still holds the preset's serial number: the --serial-number option was ignored.
  EXPECT_EQ(Holding().settings.at("sn"), "RN20417");
  // No "set -sn" command may be sent at all, not even one that writes back the same value.
  for (const std::string& line : Lines()) {
    EXPECT_NE(line.rfind("set -sn", 0), 0u) << line;
  }
}

TEST_F(BackupRestore, RestoreSaysWhatFailed) {
  Serve("rp", [](sim::CommandLineDeviceConfig& config) {
    // Makes the simulator answer "set -adc" with an error, so exactly one item of the restore
    // fails.
    config.faults.push_back({"set -adc", "\rERROR\r>", -1});
  });
  const std::string file = dir.File("rp.settings.txt");
  ASSERT_EQ(Cli("backup", {"--file", file}).status, 0);
  const CliRun run = Cli("restore", {"--file", file, "--json"});
  // Status 8 with the rest restored means a failed item does not stop the remaining ones.
  EXPECT_EQ(run.status, 8) << run.err;
  const json out = json::parse(run.out);
  EXPECT_EQ(out["failed"], json({"adc"}));
  // The items that did go through, in the order the restore sent them.
  EXPECT_EQ(out["restored"], json({"sn", "contr", "units", "sample"}));
  EXPECT_EQ(out["complete"], false);
}

TEST_F(BackupRestore, KindsWithoutSettingsAndMissingFilesAreToldApart) {
  Serve("keldwave", [](sim::CommandLineDeviceConfig& config) { config.versionNumber = "1.01"; });
  CliRun run = Cli("backup", {"--file", dir.File("kw.txt")});
  // Status 7 covers a kind with no settings to save, which the test keeps apart from status 10 for
  // a missing file.
  EXPECT_EQ(run.status, 7) << run.err;  // this program does not update a Keldwave at all
  server.reset();

  Serve("qcd");
  run = Cli("restore", {"--file", dir.File("nothing-here.txt")});
  EXPECT_EQ(run.status, 10) << run.err;
  EXPECT_NE(run.err.find("There is no settings file"), std::string::npos) << run.err;
}

// A digital sensor's settings travel through the reader it is plugged into.
class SensorBackupRestore : public BackupRestore {
 protected:
  // The sensor is moved to address '3' before the run, so a restore that left it on '0' would show
  // in Kept.
  void ServeSensor(const std::string& device) {
    std::optional<sim::SensorReaderConfig> config = sim::SensorReaderPreset(device);
    ASSERT_TRUE(config) << device;
    config->sensor.address = '3';
    server = std::make_unique<sim::DeviceServer>(
        std::make_unique<sim::SensorReaderModel>(std::move(*config)));
    server->Start();
  }
  template <typename Fn>
  auto OnSensor(Fn&& fn) {
    // Hands fn the sensor's own config, so a test can read or change it directly.
    return server->WithModel<sim::SensorReaderModel>(
        [&fn](sim::SensorReaderModel& m) { return fn(m.sensor().config()); });
  }
  std::vector<std::string> Kept() {
    return OnSensor([](sim::Sdi12SensorConfig& c) {
      // The fields a sensor restore has to bring back, as strings: address, both calibrations and
      // serial number.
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
    // The file records the address both as its character and as its code; '3' is 51 in ASCII.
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
  // Removes the whole savedSensorType line. The count runs from the key up to and including the
  // CRLF that ends the line, hence the + 2.
  withoutType.erase(withoutType.find("savedSensorType="),
                    withoutType.find("\r\n", withoutType.find("savedSensorType=")) + 2 -
                        withoutType.find("savedSensorType="));
  const Case cases[] = {
      {"the file names the type", saved, 0, "1 1.50211 1.99120 2.40177 2.9712"},
      {"a file without the type", withoutType, 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file before its restore.
    WriteFile(file, c.text);
    OnSensor([](sim::Sdi12SensorConfig& cfg) {  // fresh firmware that was never given its type
      cfg.address = '0';
      cfg.typeChar = 0;
      cfg.calibration2.clear();
      return 0;
    });
    const CliRun run = Cli("restore", {"--sensor", "--file", file});
    EXPECT_EQ(run.status, c.exit) << run.out << run.err;
    // Only the failing case must say that the second calibration was not restored; either way, the
    // check below tests what the sensor then holds.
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
  // The file was saved from a sensor with a different serial number, so the restore is refused
  // with status 11.
  const CliRun refused = Cli("restore", {"--sensor", "--file", file});
  EXPECT_EQ(refused.status, 11) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("holds the settings of sensor W8-3310, but the device is sensor "
                             "W8-9999. Nothing was sent; --force sends them anyway."),
            std::string::npos)
      << refused.err;
  // The refusal must leave the sensor exactly as it was, address included.
  OnSensor([](sim::Sdi12SensorConfig& c) {
    EXPECT_EQ(c.serialNumber, "W8-9999");
    EXPECT_EQ(c.address, '0');
    return 0;
  });
  // With --force, the file's serial number and address both reach the sensor.
  const CliRun forced = Cli("restore", {"--sensor", "--file", file, "--force"});
  EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
  OnSensor([](sim::Sdi12SensorConfig& c) {
    EXPECT_EQ(c.serialNumber, "W8-3310");
    EXPECT_EQ(c.address, '3');
    return 0;
  });
}

TEST_F(SensorBackupRestore, ASensorNeedsAReader) {
  // A logger is served here instead of a sensor reader, so --sensor has no reader to go through
  // and the program ends with status 9.
  Serve("rvan");
  const CliRun run = Cli("backup", {"--sensor", "--file", dir.File("s.txt")});
  EXPECT_EQ(run.status, 9);
  EXPECT_NE(run.err.find("is not a reader"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace vesk::test
