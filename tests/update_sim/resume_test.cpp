// An update whose cable is pulled in any phase is finished by running it again: the sensor ends
// up with the new firmware and the address and serial number it had before the first run.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "sensor_update_fixture.h"

namespace vesk::test {
namespace {

struct PullCase {
  const char* name;
  const char* status;    // the cable is pulled once this status shows...
  int64_t afterBytes;    // ...and this many more bytes have reached the device
  bool toldHowToFinish;  // the first run's error says to run the update again to finish
};

void PrintTo(const PullCase& c, std::ostream* os) {
  *os << c.name;
}

class SensorUpdateResumes : public SensorUpdateTest,
                            public ::testing::WithParamInterface<PullCase> {};

TEST_P(SensorUpdateResumes, RunningAgainFinishesTheUpdate) {
  const PullCase& c = GetParam();
  const UpdateOutcome first = Run([&](RecordingFrontEnd& ui) {
    ui.onStatus = [&](const std::string& status) {
      if (status == c.status) {
        plug_->UnplugAfter(c.afterBytes);
      }
    };
  });
  // The run stops, or (pulled during the restore) counts as done but keeps the settings file.
  ASSERT_TRUE(first.result < 0 || first.settingsFileKept) << c.name;
  ASSERT_TRUE(first.settingsFileKept || std::string(c.name) == "before_the_save");
  ASSERT_TRUE(plug_->unplugged());
  if (c.toldHowToFinish) {
    ASSERT_FALSE(ui_->boxes.empty());
    const std::string& told = ui_->boxes.back().text;
    EXPECT_NE(told.find("Check the cable, then press Start (or run veskbsl-cli update) again to "
                        "finish the update."),
              std::string::npos)
        << told;
  }

  // The cable is back; the user presses Start again and answers OK to whatever is asked.
  const UpdateOutcome second = Run();
  ASSERT_EQ(second.result, 1) << c.name << ": " << (ui_->boxes.empty() ? "" : ui_->boxes[0].text);
  for (const ShownBox& box : ui_->boxes) {
    EXPECT_TRUE(box.question) << box.caption << ": " << box.text;
  }
  ExpectUpdatedWithSettings();
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Phases, SensorUpdateResumes,
    ::testing::Values(
        PullCase{"before_the_save", "Saving settings for this digital sensor...", 0, false},
        PullCase{"during_the_erase", "Erasing firmware memory...", 40, true},
        PullCase{"mid_upload", "Uploading new firmware code...", 30000, true},
        PullCase{"before_the_vectors", "Restarting the OMB-3 Rain Gauge, please wait...", 0, true},
        PullCase{"during_the_verification", "Checking new firmware...", 0, true},
        PullCase{"during_the_restore", "Restoring settings...", 8, false}),
    [](const ::testing::TestParamInfo<PullCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk::test

namespace vesk::test {
namespace {

// A sensor whose firmware an earlier run erased sits in its boot loader, waiting: it cannot tell
// its settings, but the earlier run's file has them. Without that file the run stops as always.
TEST_F(SensorUpdateTest, BlankSensorIsFinishedWithTheEarlierRunsSettings) {
  config_.sensor.bootLoader.start = sim::BootloaderMode::kWaiting;
  config_.sensor.bootLoader.oldFirmware = false;
  const std::string earlier =
      "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\ntype=\"Digital "
      "Sensor\"\r\nidentity=\"NORQUIL OMB-3 325R3-10442\"\r\naddress=\"3\"\r\naddressInt=\"51\"\r\n"
      "calibration=\"\"\r\ncalibration2=\"\"\r\nsn=\"R3-10442\"\r\n";
  WriteFile(dir_.File("OMB-3 Rain Gauge.settings.txt"), earlier);

  const UpdateOutcome outcome = Run();
  ASSERT_EQ(outcome.result, 1) << (ui_->boxes.empty() ? "" : ui_->boxes.back().text);
  ASSERT_FALSE(ui_->boxes.empty());
  EXPECT_EQ(ui_->boxes[0].caption, "Settings Retrieve Error");
  EXPECT_TRUE(ui_->boxes[0].question);
  ExpectUpdatedWithSettings();
  EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// The earlier run's file was cut short: the new firmware goes in, nothing of the file is sent,
// and the file is kept for a restore once it is mended, the message naming what is missing.
TEST_F(SensorUpdateTest, ACutShortEarlierFileIsKeptAndNothingOfItIsSent) {
  config_.sensor.bootLoader.start = sim::BootloaderMode::kWaiting;
  config_.sensor.bootLoader.oldFirmware = false;
  const std::string whole =
      "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\ntype=\"Digital "
      "Sensor\"\r\nidentity=\"NORQUIL OMB-3 325R3-10442\"\r\naddress=\"3\"\r\naddressInt=\"51\"\r\n"
      "calibration=\"\"\r\ncalibration2=\"\"\r\nsn=\"R3-10442\"\r\n";
  const std::string cut = whole.substr(0, 130);
  WriteFile(dir_.File("OMB-3 Rain Gauge.settings.txt"), cut);

  const UpdateOutcome outcome = Run();
  EXPECT_EQ(outcome.result, 1);
  EXPECT_TRUE(outcome.settingsFileKept);
  EXPECT_EQ(ReadFile(SettingsFile()), cut);
  EXPECT_EQ(outcome.successText.find("Successfully"), std::string::npos) << outcome.successText;
  bool named = false;
  for (const ShownBox& box : ui_->boxes) {
    named = named || box.text.find("addressInt: missing") != std::string::npos;
  }
  EXPECT_TRUE(named);
  WithDevice([](sim::SensorReaderModel& d) {
    EXPECT_TRUE(d.sensor().FirmwareRunning());
    for (const std::string& command : d.sensor().commands()) {
      EXPECT_EQ(command.find("X#R3"), std::string::npos) << command;
      EXPECT_EQ(command.find("0A3"), std::string::npos) << command;
    }
  });
}

TEST_F(SensorUpdateTest, BlankSensorWithoutSavedSettingsStops) {
  config_.sensor.bootLoader.start = sim::BootloaderMode::kWaiting;
  config_.sensor.bootLoader.oldFirmware = false;
  const UpdateOutcome outcome = Run();
  EXPECT_LT(outcome.result, 0);
  EXPECT_EQ(ui_->Captions(), std::vector<std::string>{"Settings Error"});
}

}  // namespace
}  // namespace vesk::test
