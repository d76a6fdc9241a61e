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
#include "models/bootloader_flash.h"
#include "models/sensor_reader.h"
#include "support/comma_locale.h"
#include "ui/main_window/tfrm_main.h"
#include "ui/wiring/main_window_wiring.h"
#include "ui/wiring/update_runner.h"
#include "window_fixture.h"

namespace vesk::test {
namespace {

class SimUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetStoredValues();
    config_ = *sim::SensorReaderPreset("pelmirat-omb3");
    config_.sensor.address = '3';
    config_.sensor.serialNumber = "R3-10442";
    server_ =
        std::make_unique<sim::DeviceServer>(std::make_unique<sim::SensorReaderModel>(config_));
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
  EXPECT_FALSE(
      std::filesystem::exists(window->state().dataFolder + "/OMB-3 Rain Gauge.settings.txt"));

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

}  // namespace
}  // namespace vesk::test
