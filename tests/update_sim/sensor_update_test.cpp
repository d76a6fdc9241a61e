// The digital-sensor update through a simulated Pelmirat and OMB-3 rain gauge on a pty: the
// whole run, every way it stops, the questions, and what happens to the saved settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#include "bsl/bsl_host.h"
#include "models/command_line_device_kinds.h"
#include "sensor_update_fixture.h"
#include "serial/posix_serial_backend.h"
#include "update/update_procedures.h"

namespace vesk::test {
namespace {

constexpr const char* kCaption = "OMB-3 Rain Gauge Firmware Updater";

// The reader's single-byte commands among the host's writes, in order.
std::string ReaderBytes(const std::vector<LineEvent>& events) {
  std::string bytes;
  for (const LineEvent& e : events) {
    if (!e.pause && e.bytes.size() == 1 &&
        std::string_view("[]`").find(e.bytes[0]) != std::string_view::npos) {
      bytes += e.bytes;
    }
  }
  return bytes;
}

// The first pause after the `n`-th (from 0) reader byte `byte`; nullopt when none follows.
std::optional<uint32_t> PauseAfter(const std::vector<LineEvent>& events, char byte, int n) {
  int seen = -1;
  for (size_t i = 0; i < events.size(); ++i) {
    if (!events[i].pause && events[i].bytes == std::string(1, byte) && ++seen == n) {
      for (size_t j = i + 1; j < events.size(); ++j) {
        if (events[j].pause) {
          return events[j].ms;
        }
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A 7KA (type 'z') with its calibrations, in place of the OMB-3.
sim::SensorReaderConfig Seven() {
  sim::SensorReaderConfig config = *sim::SensorReaderPreset("pelmirat-7ka");
  config.sensor.address = '3';
  config.sensor.version = 320;  // older than the image: only the type is in question
  return config;
}

bool Untouched(sim::SensorReaderModel& d) {
  return !d.sensor().rewritten() && d.sensor().FirmwareRunning() &&
         d.sensor().bootLoader().restarts() == 0;
}

TEST_F(SensorUpdateTest, FullRunRewritesTheSensorAndPutsItsSettingsBack) {
  const UpdateOutcome outcome = Run();
  ASSERT_EQ(outcome.result, 1) << (ui_->boxes.empty()
                                       ? ""
                                       : ui_->boxes[0].caption + ": " + ui_->boxes[0].text)
                               << ReadFile(dir_.File("update.log"));
  EXPECT_TRUE(ui_->boxes.empty()) << ui_->boxes.front().caption << ": " << ui_->boxes.front().text;
  ExpectUpdatedWithSettings();

  const std::vector<std::string> statuses = {
      "Connecting to OMB-3 Rain Gauge...",
      "Checking Pelmirat battery power...",
      "Saving settings for this digital sensor...",
      "Starting the firmware loader...",
      "Erasing firmware memory...",
      "Uploading new firmware code...",
      "Restarting the OMB-3 Rain Gauge, please wait...",
      "Checking new firmware...",
      "Restoring settings...",
      outcome.successText,
  };
  EXPECT_EQ(ui_->statuses, statuses);
  EXPECT_EQ(outcome.successText,
            "Successfully updated firmware in " + std::to_string(outcome.seconds) + " seconds.");
  EXPECT_EQ(ui_->labels,
            (std::vector<std::string>{"Do NOT disconnect OMB-3 Rain Gauge until finished.",
                                      "You may disconnect your OMB-3 Rain Gauge now."}));
  EXPECT_EQ(ui_->beeps, 1);

  // The bar: 0, 2, 4, 6, 8, one step per erase report, 21, the upload to about 91, then 92,
  // 94, 96, 98 and 100.
  const std::vector<int>& p = ui_->positions;
  ASSERT_GE(p.size(), 10u);
  EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 5), (std::vector<int>{0, 2, 4, 6, 8}));
  EXPECT_EQ(std::vector<int>(p.end() - 5, p.end()), (std::vector<int>{92, 94, 96, 98, 100}));
  const auto at21 = std::find(p.begin(), p.end(), 21);
  ASSERT_NE(at21, p.end());
  EXPECT_GT(*(at21 - 1), 8);  // the flash erase reported before the upload began
  EXPECT_EQ(*(p.end() - 6), 91);
  EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));

  // "]" with its 500 ms, "[" with its 500 ms before the save, the sensor's "]" "P" hand-over,
  // "[" once the host let go with the 1000 ms before the check, and the grave accent at the end.
  const std::vector<LineEvent> events = trace_.Events();
  EXPECT_EQ(ReaderBytes(events), "][][`");
  EXPECT_EQ(PauseAfter(events, ']', 0), 500u);
  EXPECT_EQ(PauseAfter(events, '[', 0), 500u);
  EXPECT_EQ(PauseAfter(events, '[', 1), 1000u);
  EXPECT_EQ(events.back().bytes, "`");

  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
  EXPECT_FALSE(outcome.settingsFileKept);
  EXPECT_NE(ReadFile(dir_.File("update.log")).find("Finished updating device in"),
            std::string::npos);
}

struct StopCase {
  const char* name;
  std::function<void(sim::SensorReaderConfig&)> device;
  std::function<void(UpdaterState&)> state;
  int32_t result;  // 0: any negative result
  const char* caption;
  std::string text;
  bool rewritten;  // the sensor's firmware was touched before the stop
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class SensorUpdateStops : public SensorUpdateTest,
                          public ::testing::WithParamInterface<StopCase> {};

TEST_P(SensorUpdateStops, ShowOneMessageAndCleanUp) {
  const StopCase& c = GetParam();
  if (c.device) {
    c.device(config_);
  }
  if (c.state) {
    c.state(state_);
  }
  const UpdateOutcome outcome = Run([](RecordingFrontEnd& ui) { ui.defaultAnswer = false; });
  if (c.result != 0) {
    EXPECT_EQ(outcome.result, c.result) << ReadFile(dir_.File("update.log"));
  } else {
    EXPECT_LT(outcome.result, 0);
  }
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_EQ(ui_->boxes[0].caption, c.caption);
  std::string text = c.text;
  if (const size_t at = text.find("<code>"); at != std::string::npos) {
    text.replace(at, 6, std::to_string(outcome.result));
  }
  EXPECT_EQ(ui_->boxes[0].text, text);
  // After a stop: the status hidden, the bar at 0, the reader told to reset, the port given
  // back, and the instruction to connect again.
  EXPECT_TRUE(ui_->statusHidden);
  EXPECT_EQ(ui_->progress(), 0);
  EXPECT_EQ(ui_->labels.back(), "Connect OMB-3 Rain Gauge to computer comm port.");
  EXPECT_EQ(ui_->beeps, 0);
  EXPECT_FALSE(state_.bslHost->HandedOff());
  WithDevice([&](sim::SensorReaderModel& d) { EXPECT_EQ(!Untouched(d), c.rewritten); });
}

const std::string kUnableToConnect =
    std::string("The ") + kCaption +
    " is unable to connect to your communication device\n on Comm Port \"<port>\".\n\n"
    "Please check your serial cable and Comm Port choice.";

INSTANTIATE_TEST_SUITE_P(
    Cases, SensorUpdateStops,
    ::testing::Values(
        StopCase{
            "logger instead of a reader",
            [](sim::SensorReaderConfig& c) { c.reader = *sim::CommandLineDevicePreset("rvan"); },
            {},
            -121,
            "Wrong Device",
            std::string("The ") + kCaption +
                " expected to find a Pelmirat (or QUORL Comm Device);\nhowever, it found a "
                "Rvan.\n\nThis updater can not work with a Rvan.",
            false},
        StopCase{"reader firmware 1.22",
                 [](sim::SensorReaderConfig& c) { c.reader.versionNumber = "1.22"; },
                 {},
                 -120,
                 "Wrong Device Version",
                 "Your Pelmirat version 1.22 with hardware revision 'C' doesn't\nsupport "
                 "bootstrapping digital sensors.\n\nPlease use a supported Pelmirat (or QUORL "
                 "Comm Device)",
                 false},
        StopCase{"reader hardware revision A",
                 [](sim::SensorReaderConfig& c) { c.reader.hardwareRevision = 'A'; },
                 {},
                 -120,
                 "Wrong Device Version",
                 "Your Pelmirat version 1.35 with hardware revision 'A' doesn't\nsupport "
                 "bootstrapping digital sensors.\n\nPlease use a supported Pelmirat (or QUORL "
                 "Comm Device)",
                 false},
        StopCase{"battery at 9 percent",
                 [](sim::SensorReaderConfig& c) { c.reader.batteryPercent = 9; },
                 {},
                 -130,
                 "Batteries Too Low",
                 "The battery power in the Pelmirat is too low!\n\nPlease replace the batteries "
                 "before running this updater.",
                 false},
        StopCase{"settings cannot be read",
                 [](sim::SensorReaderConfig& c) { c.sensor.neverAnswers = true; },
                 {},
                 0,
                 "Settings Error",
                 std::string("This ") + kCaption +
                     " could not retrieve the settings from your OMB-3 Rain Gauge.\nPlease try "
                     "again or contact Norquil for help.",
                 false},
        StopCase{"settings cannot be read, service mode, Cancel",
                 [](sim::SensorReaderConfig& c) { c.sensor.neverAnswers = true; },
                 [](UpdaterState& s) { s.repMode = true; }, -40, "Settings Retrieve Error",
                 std::string("The ") + kCaption +
                     " could not retrieve the settings from your OMB-3 Rain Gauge.\nThis can "
                     "happen when an intrument is new or doesn't have a serial number set "
                     "yet.\n\nClick OK to continue loading new firmware.\nClick CANCEL to try "
                     "retrieving the settings again.",
                 false},
        StopCase{"newer firmware in the sensor, Cancel",
                 [](sim::SensorReaderConfig& c) { c.sensor.version = 327; },
                 {},
                 -40,
                 "Newer Firmware",
                 "The firmware in your OMB-3 Rain Gauge\nis newer than the version in this "
                 "updater.\n\nAre you sure you want to load older firmware.",
                 false},
        StopCase{"another sensor type, Cancel",
                 [](sim::SensorReaderConfig& c) { c = Seven(); },
                 {},
                 -40,
                 "Wrong Sensor Type",
                 "The attached sensor is claiming to be a \"7KA Sensor\"\n\nThis firmware "
                 "updater is for a \"OMB-3 Rain Gauge\".\n\nAre you sure you want to load the "
                 "firmware for a OMB-3 Rain Gauge?\n",
                 false},
        StopCase{"sensor without a boot loader",
                 [](sim::SensorReaderConfig& c) { c.sensor.bootLoader.hasBootLoader = false; },
                 {},
                 -82,
                 "Firmware Loader Error",
                 "This digital sensor does not have a working firmware loader..\n\nPlease "
                 "contact Norquil for help.",
                 false},
        StopCase{"new firmware reports corrupt code",
                 [](sim::SensorReaderConfig& c) { c.sensor.corruptAfterUpdate = true; },
                 {},
                 -66,
                 "Firmware Error",
                 "The new firmware for your OMB-3 Rain Gauge is corrupt!\n\nPlease try again or "
                 "contact Norquil.",
                 true}),
    [](const ::testing::TestParamInfo<StopCase>& info) {
      std::string name = info.param.name;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

TEST_F(SensorUpdateTest, NobodyOnThePortIsAConnectionError) {
  sim::ServerOptions line;
  line.faults.silentAfterBytes = 0;
  const UpdateOutcome outcome = Run({}, line);
  EXPECT_EQ(outcome.result, kUpdateNoConnection);
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_EQ(ui_->boxes[0].caption, "Connection Error");
  std::string text = kUnableToConnect;
  text.replace(text.find("<port>"), 6, state_.commPortName);
  EXPECT_EQ(ui_->boxes[0].text, text);
  EXPECT_TRUE(ui_->statusHidden);
}

TEST_F(SensorUpdateTest, APortAnotherProgramHoldsIsAConnectionError) {
  PosixSerialBackend other;
  const UpdateOutcome outcome = Run([&](RecordingFrontEnd&) {
    // Another program opens the port first.
    ASSERT_FALSE(other.Open(server_->portPath(), 9600));
  });
  EXPECT_EQ(outcome.result, kUpdateNoConnection);
  EXPECT_EQ(ui_->boxes.size(), 1u);
  EXPECT_EQ(ui_->boxes[0].text, "Comm Port \"" + state_.commPortName +
                                    "\" is already in use by another application.\nPlease "
                                    "choose a new Comm Port to use or quit the application "
                                    "using this port.");
}

TEST_F(SensorUpdateTest, QuestionsAnsweredOkLoadTheFirmwareAnyway) {
  config_ = Seven();
  config_.sensor.version = 457;
  const UpdateOutcome outcome = Run();
  ASSERT_EQ(outcome.result, 1);
  EXPECT_EQ(ui_->Captions(), (std::vector<std::string>{"Newer Firmware", "Wrong Sensor Type"}));
  // The sensor is set to the type this updater is for, and keeps its calibrations and address.
  WithDevice([](sim::SensorReaderModel& d) {
    EXPECT_EQ(d.sensor().config().typeChar, '^');
    EXPECT_EQ(d.sensor().config().address, '3');
    EXPECT_EQ(d.sensor().config().calibration2, "1 1.44832 1.91683 2.35961 2.991");
  });
}

TEST_F(SensorUpdateTest, QuorlCommunicationDeviceIsNotAskedForItsHardware) {
  config_.reader = *sim::CommandLineDevicePreset("qcd");
  config_.reader.batteryPercent.reset();  // no battery reading: not an obstacle
  const UpdateOutcome outcome = Run();
  ASSERT_EQ(outcome.result, 1);
  ExpectUpdatedWithSettings();
  for (const LineEvent& e : trace_.Events()) {
    EXPECT_EQ(e.bytes.find("get -hver"), std::string::npos);
  }
}

TEST_F(SensorUpdateTest, ImageTheSensorCannotTakeIsRefusedBeforeAnythingIsErased) {
  CreateEngines();
  FirmwareImage& image = state_.bslHost->image;
  image.imageText += "@0FA00" + std::string(64, 'A');  // into the boot loader's area
  image.imageLength = static_cast<uint32_t>(image.imageText.size());
  const UpdateOutcome outcome = Run();
  EXPECT_EQ(outcome.result, kUpdateImageDoesNotFit);
  ASSERT_EQ(ui_->Messages().size(), 1u);
  EXPECT_EQ(ui_->boxes.back().caption, "Firmware Upload Error");
  EXPECT_EQ(ui_->boxes.back().text,
            std::string("The ") + kCaption +
                " encountered an error working with your OMB-3 Rain Gauge.\n\nPlease try "
                "again.\n\n[Error -11]");
  EXPECT_EQ(std::count(ui_->statuses.begin(), ui_->statuses.end(), "Erasing firmware memory..."),
            0);
  WithDevice([](sim::SensorReaderModel& d) { EXPECT_TRUE(Untouched(d)); });
  // The saved settings stay for the next try.
  EXPECT_TRUE(outcome.settingsFileKept);
}

TEST_F(SensorUpdateTest, SensorAlreadyInItsBootLoaderIsUpdatedWithoutSavingOrAsking) {
  config_.sensor.bootLoader.start = sim::BootloaderMode::kConnected;
  const UpdateOutcome outcome = Run();
  ASSERT_EQ(outcome.result, 1);
  // Nothing to restore from: the restore's failure is told, the run still succeeds.
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_EQ(ui_->boxes[0].caption, "Settings Error");
  EXPECT_EQ(ui_->boxes[0].text,
            std::string("The ") + kCaption +
                " failed to restore the calibration and address\nfor your OMB-3 Rain "
                "Gauge.\n\nPlease calibrate this sensor and check the address.\n\n[Error -102]");
  EXPECT_EQ(std::count(ui_->statuses.begin(), ui_->statuses.end(),
                       "Saving settings for this digital sensor..."),
            0);
  // From 4 straight to 6 when the erase begins.
  EXPECT_EQ(std::vector<int>(ui_->positions.begin(), ui_->positions.begin() + 4),
            (std::vector<int>{0, 2, 4, 6}));
}

TEST_F(SensorUpdateTest, SettingsThatCouldNotBeRestoredAreKept) {
  // An unfinished run's settings file, and a sensor in its boot loader that then refuses its
  // calibration.
  config_ = *sim::SensorReaderPreset("pelmirat-wh8");
  config_.sensor.bootLoader.start = sim::BootloaderMode::kConnected;
  config_.sensor.refuseWrites = true;
  ApplyBuildConfiguration(state_);
  const std::string path = dir_.File("OMB-3 Rain Gauge.WH8 Sensor.W8-3310.settings.txt");
  const std::string saved =
      "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\ntype=\"Digital "
      "Sensor\"\r\naddress=\"3\"\r\naddressInt=\"51\"\r\ncalibration=\"0.4471 12.08 3.5\"\r\n"
      "calibration2=\"\"\r\nsn=\"W8-3310\"\r\nsavedSensorType=\"119\"\r\n";
  WriteFile(path, saved);
  const UpdateOutcome outcome = Run();
  ASSERT_EQ(outcome.result, 1);
  EXPECT_EQ(ui_->Captions(),
            (std::vector<std::string>{"Settings Retrieve Error", "Settings Error"}));
  EXPECT_TRUE(outcome.settingsFileKept);
  EXPECT_EQ(ReadFile(path), saved);
  EXPECT_NE(ReadFile(dir_.File("update.log")).find("saved settings are kept in " + path),
            std::string::npos);
}

// Another kind's file is nobody's candidate: it is neither used nor touched.
TEST_F(SensorUpdateTest, AnotherKindsFileIsLeftAlone) {
  config_.sensor.bootLoader.start = sim::BootloaderMode::kConnected;
  const std::string path = dir_.File("OMB-3 Rain Gauge.settings.txt");
  const std::string foreign =
      "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\ntype=\"Rvan\"\r\n";
  WriteFile(path, foreign);
  const UpdateOutcome outcome = Run();
  ASSERT_EQ(outcome.result, 1);
  EXPECT_EQ(ui_->Captions(), std::vector<std::string>{"Settings Error"});
  EXPECT_EQ(ReadFile(path), foreign);
}

}  // namespace
}  // namespace vesk::test
