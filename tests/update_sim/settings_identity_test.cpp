// A bench with several sensors and one data folder: `veskbsl-cli update` runs that are cut short
// and run again, on one reader or two. Each sensor must end up with its own address, serial
// number and calibrations, never another one's, and no settings file may be lost on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/device_server.h"
#include "models/sensor_reader.h"
#include "pluggable_model.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

// The cable is pulled this many bytes into a run: past the save and the erase, well inside the
// upload.
constexpr int64_t kMidUpload = 10000;
constexpr int64_t kWholeRun = -1;

struct BenchSensor {
  const char* name;
  const char* preset;  // "pelmirat-<kind>"
  char address;
  const char* serial;  // "" for none
  const char* calibration;
  const char* calibration2;
  int version = 0;            // 0: the preset's
  int silentCommands = 0;     // its settings cannot be read
  bool corruptAfter = false;  // new firmware fails its check
};

// One run of `update` on a sensor. `settingsOf` names the sensor whose unfinished run's file
// is given with --settings-file.
struct Step {
  const char* sensor;
  int64_t pullAfter;
  int exit;  // -1: any failure
  // The build updates OMB-3s; other kinds are updated as a factory would.
  std::vector<std::string> options = {"--factory", "--sensor-type", "WH8", "--yes"};
  const char* settingsOf = nullptr;
};

// What a sensor holds at the end.
struct Held {
  const char* sensor;
  char address;
  const char* serial;
  const char* calibration;
  const char* calibration2;
  bool updated;
};

struct Case {
  const char* name;
  std::vector<BenchSensor> sensors;
  std::vector<Step> steps;
  std::vector<Held> held;
  size_t savedFilesLeft;  // settings files of unfinished runs at the end
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class SettingsIdentity : public ::testing::TestWithParam<Case> {
 protected:
  SettingsIdentity() : cli_(dir_) { cli_.env.push_back("XDG_DATA_HOME=" + dir_.File("data")); }

  std::string DataFolder() const { return dir_.File("data") + "/Norquil/VeskBSL"; }

  void Plug(const BenchSensor& s) {
    sim::SensorReaderConfig config = *sim::SensorReaderPreset(s.preset);
    config.sensor.address = s.address;
    config.sensor.serialNumber = s.serial;
    config.sensor.calibration = s.calibration;
    config.sensor.calibration2 = s.calibration2;
    if (s.version != 0) {
      config.sensor.version = s.version;
    }
    config.sensor.silentCommands = s.silentCommands;
    config.sensor.corruptAfterUpdate = s.corruptAfter;
    config.sensor.answerDelay = std::chrono::milliseconds(2);
    devices_[s.name] = std::make_unique<sim::SensorReaderModel>(config);
  }

  // The settings file of an unfinished run that names `serial` or address `address`.
  std::string SavedFileOf(const BenchSensor& s) const {
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder())) {
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string wanted = *s.serial != '\0'
                                     ? "savedSerialNumber=\"" + std::string(s.serial) + "\""
                                     : "savedAddress=\"" + std::string(1, s.address) + "\"";
      if (entry.path().string().ends_with(".settings.txt") &&
          text.str().find(wanted) != std::string::npos) {
        return entry.path().string();
      }
    }
    return "none";
  }

  size_t SavedFiles() const {
    size_t count = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder(), ignored)) {
      count += entry.path().string().ends_with(".settings.txt") ? 1 : 0;
    }
    return count;
  }

  CliRun Update(const Step& step, const std::vector<BenchSensor>& sensors) {
    sim::SensorReaderModel& device = *devices_.at(step.sensor);
    device.PortOpened();
    auto plug = std::make_unique<PluggableModel>(device);
    if (step.pullAfter > 0) {
      plug->UnplugAfter(step.pullAfter);
    }
    sim::DeviceServer server(std::move(plug));
    server.Start();
    std::vector<std::string> args = {"update", "--port", server.portPath(), "--log",
                                     dir_.File("update.log")};
    args.insert(args.end(), step.options.begin(), step.options.end());
    if (step.settingsOf != nullptr) {
      for (const BenchSensor& s : sensors) {
        if (std::string(s.name) == step.settingsOf) {
          args.push_back("--settings-file");
          args.push_back(SavedFileOf(s));
        }
      }
    }
    CliRun run = cli_.Run(args);
    server.Stop();
    return run;
  }

  TempDir dir_;
  CliRunner cli_;
  std::string transcript_;
  std::map<std::string, std::unique_ptr<sim::SensorReaderModel>> devices_;
};

TEST_P(SettingsIdentity, EverySensorGetsItsOwnSettings) {
  const Case& c = GetParam();
  for (const BenchSensor& s : c.sensors) {
    Plug(s);
  }
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    const CliRun run = Update(step, c.sensors);
    // A resumed sensor's type comes from its file: never the question about an unknown type.
    EXPECT_EQ(run.out.find("Unknown Sensor (type 0)"), std::string::npos) << "step " << i;
    transcript_ += "--- step " + std::to_string(i) + " (" + step.sensor + ")\n" + run.out + run.err;
    if (step.exit < 0) {
      EXPECT_NE(run.status, 0) << "step " << i << "\n" << run.out << run.err;
    } else {
      ASSERT_EQ(run.status, step.exit) << "step " << i << "\n" << run.out << run.err;
    }
  }
  for (const Held& held : c.held) {
    const sim::Sdi12Sensor& sensor = devices_.at(held.sensor)->sensor();
    EXPECT_EQ(sensor.config().address, held.address) << held.sensor;
    EXPECT_EQ(sensor.config().serialNumber, held.serial) << held.sensor;
    EXPECT_EQ(sensor.config().calibration, held.calibration) << held.sensor;
    EXPECT_EQ(sensor.config().calibration2, held.calibration2) << held.sensor;
    EXPECT_EQ(sensor.rewritten() && sensor.FirmwareRunning(), held.updated) << held.sensor;
  }
  EXPECT_EQ(SavedFiles(), c.savedFilesLeft);
  if (HasFailure()) {
    std::cerr << transcript_ << "--- log\n" << ReadFile(dir_.File("update.log"));
  }
}

const std::vector<std::string> kFactoryWH8 = {"--factory", "--sensor-type", "WH8", "--yes"};
const std::vector<std::string> kFactory7KA = {"--factory", "--sensor-type", "7KA", "--yes"};
const BenchSensor kA{"A", "pelmirat-wh8", '3', "SN-A", "1.1 2.2 3.3", "1 1.5 2.5 3.5 4.5"};
const BenchSensor kB{"B", "pelmirat-wh8", '5', "SN-B", "4.4 5.5 6.6", "1 1.6 2.6 3.6 4.6"};

INSTANTIATE_TEST_SUITE_P(
    Bench, SettingsIdentity,
    ::testing::Values(
        // A and B on two readers, both cut short mid-upload: resuming A must not give it B's
        // settings. With two candidates the run asks which, and nothing is used until one is
        // named.
        Case{"two_sensors_on_two_readers",
             {kA, kB},
             {{"A", kMidUpload, -1},
              {"B", kMidUpload, -1},
              {"A", kWholeRun, 11},
              {"A", kWholeRun, 0, kFactoryWH8, "A"},
              {"B", kWholeRun, 0, kFactoryWH8, "B"}},
             {{"A", '3', "SN-A", "1.1 2.2 3.3", "1 1.5 2.5 3.5 4.5", true},
              {"B", '5', "SN-B", "4.4 5.5 6.6", "1 1.6 2.6 3.6 4.6", true}},
             0},
        // A cut short, then B updated on the same bench: A's file is still there and is the
        // only candidate when A is resumed.
        Case{"second_sensor_updated_in_between",
             {kA, kB},
             {{"A", kMidUpload, -1}, {"B", kWholeRun, 0}, {"A", kWholeRun, 0}},
             {{"A", '3', "SN-A", "1.1 2.2 3.3", "1 1.5 2.5 3.5 4.5", true},
              {"B", '5', "SN-B", "4.4 5.5 6.6", "1 1.6 2.6 3.6 4.6", true}},
             0},
        // Both cut short on the same bench, A resumed without naming a file: refused, and
        // both files are kept.
        Case{"two_sensors_cut_short_on_one_reader",
             {kA, kB},
             {{"A", kMidUpload, -1}, {"B", kMidUpload, -1}, {"A", kWholeRun, 11}},
             {},
             2},
        // A 7KA without serial number fails its firmware check (its file kept); another 7KA
        // without serial number that already runs the new version keeps its own settings.
        Case{"a_different_device_on_the_new_version",
             {{"A", "pelmirat-7ka", '3', "", "1.11 2.22 3.33", "1 1.5 2.5 3.5 4.5", 0, 0, true},
              {"B", "pelmirat-7ka", '5', "", "7.77 8.88 9.99", "1 1.7 2.7 3.7 4.7", 326}},
             {{"A", kWholeRun, 13, kFactory7KA}, {"B", kWholeRun, 0, kFactory7KA}},
             {{"B", '5', "", "7.77 8.88 9.99", "1 1.7 2.7 3.7 4.7", true}},
             1},
        // A sensor whose settings cannot be read in normal mode: "Settings Error", nothing is
        // erased, and an earlier run's file of another sensor is not used.
        Case{"normal_mode_failed_save",
             {{"A", "pelmirat-omb3", '3', "SN-A", "", ""},
              {"G", "pelmirat-omb3", '7', "SN-G", "", "", 0, 1000}},
             {{"A", kMidUpload, -1, {"--yes"}}, {"G", kWholeRun, 11, {"--yes"}}},
             {{"G", '7', "SN-G", "", "", false}},
             1},
        // Resumed from the boot loader, the sensor gets its second calibration back too: the
        // type comes from the file.
        Case{"resume_with_second_calibration",
             {kA},
             {{"A", kMidUpload, -1}, {"A", kWholeRun, 0}},
             {{"A", '3', "SN-A", "1.1 2.2 3.3", "1 1.5 2.5 3.5 4.5", true}},
             0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::test
