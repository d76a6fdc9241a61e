// Start pressed in the window against a simulated Pelmirat with an OMB-3 rain gauge on a
// pseudo-terminal, through the program's own update runner: the whole run, and a failed one.
#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <regex>

#include "bsl/embedded_firmware.h"
#include "framework/device_server.h"
#include "log/data_folder.h"
#include "models/bootloader_flash.h"
#include "models/sensor_reader.h"
#include "support/comma_locale.h"
#include "support/temp_dir.h"
#include "ui/main_window/tfrm_main.h"
#include "ui/wiring/main_window_wiring.h"
#include "window/window_update_runner.h"
#include "window_fixture.h"

namespace vesk::test {
namespace {

size_t SettingsFilesIn(const std::string& folder) {
  size_t count = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    count += entry.path().string().ends_with(".settings.txt") ? 1 : 0;
  }
  return count;
}

// A settings file an unfinished run left, of a sensor with this serial number and address.
void WriteUnfinishedRunsFile(const std::string& folder, const std::string& serial, char address) {
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/OMB-3 Rain Gauge.OMB-3 Rain Gauge." + serial + ".settings.txt",
            "***** Auto-Generated Settings File -- DO NOT EDIT *****\r\n\r\ntype=\"Digital "
            "Sensor\"\r\nidentity=\"NORQUIL OMB-3 325" +
                serial + "\"\r\naddress=\"" + std::string(1, address) + "\"\r\naddressInt=\"" +
                std::to_string(address) + "\"\r\ncalibration=\"\"\r\ncalibration2=\"\"\r\nsn=\"" +
                serial + "\"\r\nsavedKind=\"OMB-3 Rain Gauge\"\r\nsavedSerialNumber=\"" + serial +
                "\"\r\nsavedAddress=\"" + std::string(1, address) +
                "\"\r\nsavedSensorType=\"94\"\r\nsavedThrough=\"/dev/ttyUSB0\"\r\nsavedAt=\"2026-"
                "12-01 08:00:00 UTC\"\r\n");
}

class SimUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetStoredValues();
    ClearSettingsFiles();
    config_ = *sim::SensorReaderPreset("pelmirat-omb3");
    config_.sensor.address = '3';
    config_.sensor.serialNumber = "R3-10442";
    StartServer();
  }

  // Settings files other tests of this program left in the shared data folder.
  static void ClearSettingsFiles() {
    const std::string data = DataFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(data + "/history", ignored);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(data, ignored)) {
      if (entry.path().string().ends_with(".settings.txt")) {
        files.push_back(entry.path());
      }
    }
    for (const auto& file : files) {
      std::filesystem::remove(file, ignored);
    }
  }

  void StartServer(sim::ServerOptions options = {}) {
    server_ = std::make_unique<sim::DeviceServer>(std::make_unique<sim::SensorReaderModel>(config_),
                                                  std::move(options));
    server_->Start();
  }

  std::unique_ptr<TfrmMain> ShowWindow(const std::string& port) {
    fakes_.ports = {Port(port, port + " Simulated Port")};
    MainWindowOptions options = FakeOptions(fakes_);
    options.runUpdate = MakeUpdateRunner();
    auto window = std::make_unique<TfrmMain>(std::move(options));
    QObject::connect(window->statusBar, &QProgressBar::valueChanged,
                     [this](int value) { bar_.push_back(value); });
    QObject::connect(window.get(), &TfrmMain::updateFinished, [this](int result) {
      result_ = result;
      finished_ = true;
    });
    window->show();
    return window;
  }

  void RunToEnd(TfrmMain& window) {
    window.btnStart->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return finished_; }, 120000));
  }

  sim::SensorReaderConfig config_;
  std::unique_ptr<sim::DeviceServer> server_;
  WindowFakes fakes_;
  BoxAnswerer answerer_;
  std::vector<int> bar_;
  bool finished_ = false;
  int result_ = 0;
};

TEST_F(SimUpdateTest, StartUpdatesTheSensorAndLeavesCloseAsTheDefault) {
  auto window = ShowWindow(server_->portPath());
  RunToEnd(*window);
  ASSERT_EQ(result_, 1);
  EXPECT_TRUE(answerer_.seen().empty()) << answerer_.seen().front().caption;

  // The bar only rises, and reaches 100 at the very end.
  ASSERT_FALSE(bar_.empty());
  EXPECT_EQ(bar_.back(), 100);
  EXPECT_TRUE(std::is_sorted(bar_.begin(), bar_.end()));
  EXPECT_EQ(std::count(bar_.begin(), bar_.end(), 100), 1);

  EXPECT_TRUE(std::regex_match(window->statusText->text().toStdString(),
                               std::regex("Successfully updated firmware in [0-9]+ seconds\\.")));
  EXPECT_EQ(window->lblConnect->text(), "You may disconnect your OMB-3 Rain Gauge now.");
  EXPECT_TRUE(window->btnClose->isDefault());
  EXPECT_FALSE(window->btnStart->isDefault());
  // The settings file went into the history: nothing is left for an unfinished run.
  EXPECT_EQ(SettingsFilesIn(window->state().dataFolder), 0u);
  EXPECT_EQ(SettingsFilesIn(window->state().dataFolder + "/history"), 1u);

  FirmwareImage image;
  ASSERT_EQ(LoadEmbeddedFirmware(image), 0);
  server_->WithModel<sim::SensorReaderModel>([&](sim::SensorReaderModel& device) {
    EXPECT_TRUE(
        sim::CompareWithImage(device.sensor().bootLoader().flash(), image.imageText, image.vectors)
            .empty());
    EXPECT_EQ(device.sensor().config().serialNumber, "R3-10442");
  });
  window->close();
}

// On a desktop whose locale writes a decimal comma, an old sensor's nine-number calibration
// still becomes the six numbers its new firmware takes, written with decimal points.
TEST_F(SimUpdateTest, AnOldNineNumberCalibrationIsConvertedUnderADecimalCommaLocale) {
  CommaLocale locale;
  if (!locale.active()) {
    GTEST_SKIP() << "no decimal-comma locale (de_DE.UTF-8) on this machine";
  }
  server_.reset();
  config_ = *sim::SensorReaderPreset("pelmirat-z9");
  server_ = std::make_unique<sim::DeviceServer>(std::make_unique<sim::SensorReaderModel>(config_));
  server_->Start();
  auto window = ShowWindow(server_->portPath());
  RunToEnd(*window);  // the question about the Z9 in an OMB-3 updater is answered OK
  ASSERT_EQ(result_, 1);
  server_->WithModel<sim::SensorReaderModel>([](sim::SensorReaderModel& device) {
    EXPECT_TRUE(device.sensor().rewritten());
    EXPECT_EQ(device.sensor().config().calibration,
              "0.125 -1.259273e+02 3.052783e-01 0.000000e+00 100.5 25.0");
    EXPECT_EQ(device.sensor().config().serialNumber, "Z9-0788");
  });
  window->close();
}

TEST_F(SimUpdateTest, APortWithNothingBehindItIsReportedAndCleanedUp) {
  auto window = ShowWindow(server_->portPath() + ".gone");
  RunToEnd(*window);
  EXPECT_EQ(result_, -20);
  const auto errors = answerer_.WithCaption("Connection Error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("isn't available"), std::string::npos);
  EXPECT_FALSE(window->statusText->isVisible());
  EXPECT_EQ(window->statusBar->value(), 0);
  EXPECT_EQ(window->lblConnect->text(), "Connect OMB-3 Rain Gauge to computer comm port.");
  EXPECT_TRUE(window->btnStart->isEnabled());
  EXPECT_TRUE(window->btnClose->isDefault());
  window->close();
}

// The cable is pulled while the new firmware goes in: the box says why, and once it is closed
// the status line still says that the update is not finished, until Start is pressed again.
TEST_F(SimUpdateTest, APulledCableLeavesThePressStartAgainHintInTheStatusLine) {
  sim::ServerOptions cable;
  cable.faults.silentAfterBytes = 3000;  // well into the upload
  StartServer(cable);
  auto window = ShowWindow(server_->portPath());
  RunToEnd(*window);
  EXPECT_LT(result_, 0);
  ASSERT_FALSE(answerer_.seen().empty());
  EXPECT_TRUE(window->statusText->isVisible());
  EXPECT_EQ(window->statusText->text(), "Not finished: press Start again to finish the update.");
  EXPECT_EQ(window->statusBar->value(), 0);
  window->close();
}

// A sensor an interrupted update left blank in its boot loader cannot say who it is. With one
// unfinished run's file the question names whose settings will be restored; with two the
// window asks which, in a list, and restores the one picked. Nothing is deleted to choose.
TEST_F(SimUpdateTest, AnInterruptedUpdateIsResumedWithTheSettingsItSaved) {
  for (const bool twoCandidates : {false, true}) {
    SCOPED_TRACE(twoCandidates ? "two files" : "one file");
    config_.sensor.bootLoader.start = sim::BootloaderMode::kWaiting;
    config_.sensor.bootLoader.oldFirmware = false;
    config_.sensor.address = '0';
    config_.sensor.serialNumber.clear();
    StartServer();
    finished_ = false;
    auto window = ShowWindow(server_->portPath());
    const std::string data = window->state().dataFolder;
    ClearSettingsFiles();
    WriteUnfinishedRunsFile(data, "R3-10442", '3');
    if (twoCandidates) {
      WriteUnfinishedRunsFile(data, "R3-99999", '7');
      answerer_.Queue({QMessageBox::Ok, {}, "sensor R3-10442"});
    }
    const size_t askedBefore = answerer_.WithCaption("Settings Retrieve Error").size();
    RunToEnd(*window);
    ASSERT_EQ(result_, 1) << (answerer_.seen().empty() ? "" : answerer_.seen().back().text);
    auto asked = answerer_.WithCaption("Settings Retrieve Error");
    asked.erase(asked.begin(), asked.begin() + static_cast<std::ptrdiff_t>(askedBefore));
    ASSERT_EQ(asked.size(), 1u) << asked.back().text;
    if (twoCandidates) {
      EXPECT_NE(asked[0].text.find("the settings saved from sensor R3-99999 on 2026-12-01"),
                std::string::npos)
          << asked[0].text;
    }
    EXPECT_NE(asked[0].text.find("the settings saved from sensor R3-10442 on 2026-12-01 08:00:00 "
                                 "UTC"),
              std::string::npos)
        << asked[0].text;
    server_->WithModel<sim::SensorReaderModel>([](sim::SensorReaderModel& device) {
      EXPECT_EQ(device.sensor().config().serialNumber, "R3-10442");
      EXPECT_EQ(device.sensor().config().address, '3');
    });
    // The one restored went into the history; the other is still there.
    EXPECT_EQ(SettingsFilesIn(data), twoCandidates ? 1u : 0u);
    window->close();
  }
}

}  // namespace
}  // namespace vesk::test
