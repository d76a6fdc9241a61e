// A simulated Pelmirat with an OMB-3 rain gauge on a pseudo-terminal, and an update state whose
// link port and pauses are traced. Each Run() is one press of Start; the device outlives the
// runs, so a test can pull the cable in one run and finish the update in the next.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "bsl/embedded_firmware.h"
#include "bsl/firmware_image.h"
#include "framework/device_server.h"
#include "line_trace.h"
#include "log/vesk_log.h"
#include "models/bootloader_flash.h"
#include "models/sensor_reader.h"
#include "pluggable_model.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "update/run_update.h"
#include "update/updater_state.h"

namespace vesk::test {

class SensorUpdateTest : public ::testing::Test {
 protected:
  static constexpr char kAddress = '3';
  static constexpr const char* kSerial = "R3-10442";

  SensorUpdateTest() : log_(dir_.File("update.log").c_str(), kLogDetail, false), pump_(trace_) {
    config_ = *sim::SensorReaderPreset("pelmirat-omb3");
    config_.sensor.address = kAddress;
    config_.sensor.serialNumber = kSerial;
    config_.sensor.answerDelay = std::chrono::milliseconds(5);
    ApplyBuildConfiguration(state_);
    state_.log = &log_;
    state_.dataFolder = dir_.path().string();
  }

  // One run of the update; `prepare` may set answers and cable pulls on the front end.
  UpdateOutcome Run(const std::function<void(RecordingFrontEnd&)>& prepare = {},
                    sim::ServerOptions line = {}) {
    if (!device_) {
      device_ = std::make_unique<sim::SensorReaderModel>(config_);
    } else {
      server_.reset();
      device_->PortOpened();  // the program opens the port again
    }
    auto plug = std::make_unique<PluggableModel>(*device_);
    plug_ = plug.get();
    server_ = std::make_unique<sim::DeviceServer>(std::move(plug), line);
    server_->Start();
    CreateEngines();
    state_.commPortName = server_->portPath();
    trace_.Clear();
    ui_ = std::make_unique<RecordingFrontEnd>(&log_);
    if (prepare) {
      prepare(*ui_);
    }
    return RunUpdate(state_, *ui_);
  }

  void CreateEngines() {
    if (!state_.link) {
      ASSERT_EQ(state_.CreateEngines(std::make_unique<TracingBackend>(trace_), nullptr, pump_), 0);
    }
  }

  // Runs `fn` on the device while its server is held off.
  template <typename Fn>
  auto WithDevice(Fn&& fn) {
    return server_->WithModel<PluggableModel>([&](PluggableModel&) { return fn(*device_); });
  }

  // The device holds the embedded image, runs it, and has its address and serial number back.
  void ExpectUpdatedWithSettings() {
    FirmwareImage image;
    ASSERT_EQ(LoadEmbeddedFirmware(image), 0);
    WithDevice([&](sim::SensorReaderModel& d) {
      EXPECT_TRUE(
          sim::CompareWithImage(d.sensor().bootLoader().flash(), image.imageText, image.vectors)
              .empty());
      EXPECT_TRUE(d.sensor().FirmwareRunning());
      EXPECT_EQ(d.sensor().config().version, image.imageVersion);
      EXPECT_EQ(d.sensor().config().address, kAddress) << ReadFile(dir_.File("update.log"));
      EXPECT_EQ(d.sensor().config().serialNumber, kSerial);
      EXPECT_EQ(d.sensor().config().typeChar, '^');
    });
  }

  std::string SettingsFile() const { return state_.settingsFilePath; }

  TempDir dir_;
  VeskLog log_;
  LineTrace trace_;
  TracingPump pump_;
  sim::SensorReaderConfig config_;
  std::unique_ptr<sim::SensorReaderModel> device_;
  std::unique_ptr<sim::DeviceServer> server_;
  PluggableModel* plug_ = nullptr;
  UpdaterState state_;
  std::unique_ptr<RecordingFrontEnd> ui_;
};

}  // namespace vesk::test
