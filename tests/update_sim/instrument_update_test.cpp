// The instrument update through a simulated RJ8 Pro on a pty, with a stand-in RJ8 Pro image
// made by our image tool: the whole run, its stops, and a run that finds the boot loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "bsl/bsl_host.h"
#include "bsl/ti_text.h"
#include "framework/device_server.h"
#include "log/vesk_log.h"
#include "models/instrument_kinds.h"
#include "models/instrument_model.h"
#include "pluggable_model.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "update/device_settings_save.h"
#include "update/run_update.h"
#include "update/update_procedures.h"
#include "update/updater_state.h"

namespace vesk::test {
namespace {

class InstrumentUpdateTest : public ::testing::Test {
 protected:
  InstrumentUpdateTest() : log_(dir_.File("update.log").c_str(), kLogDetail, false) {
    config_ = *sim::InstrumentPreset("rp");
    state_.productName = "RJ8 Pro";
    state_.windowCaption = "RJ8 Pro Firmware Updater";
    state_.digitalSensorMode = false;
    state_.progressStep = 1;
    state_.log = &log_;
    state_.dataFolder = dir_.path().string();
  }

  // The stand-in image of an RJ8 Pro 3.40, as an instrument build would carry it.
  void LoadInstrumentImage() {
    const std::string file = dir_.File("RP 3.40.txt");
    const std::string command = "'" + std::string(VESKBSL_BIN_DIR) +
                                "/veskbsl-make-image' --product 'RJ8 Pro' '" + file + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(BSLLoadTIFile(state_.bslHost->image, file, &log_), 1);
    ASSERT_EQ(state_.bslHost->image.imageDeviceType, 7);
    state_.ImageChanged();
  }

  // One press of Start. The instrument is made from config_ at the first run (or after
  // NewInstrument) and keeps its state across runs.
  UpdateOutcome Run(const std::function<void(RecordingFrontEnd&)>& prepare = {}) {
    server_.reset();
    if (!device_) {
      device_ = sim::MakeInstrument(config_, start_, expected_);
    }
    auto plug = std::make_unique<PluggableModel>(*device_);
    plug_ = plug.get();
    server_ = std::make_unique<sim::DeviceServer>(std::move(plug));
    server_->Start();
    if (!state_.link) {
      state_.CreateEngines();
      LoadInstrumentImage();
    }
    state_.commPortName = server_->portPath();
    ui_ = std::make_unique<RecordingFrontEnd>(&log_);
    if (prepare) {
      prepare(*ui_);
    }
    return RunUpdate(state_, *ui_);
  }

  void NewInstrument() {
    server_.reset();
    device_.reset();
  }

  template <typename Fn>
  auto WithDevice(Fn&& fn) {
    return server_->WithModel<PluggableModel>([&](PluggableModel&) { return fn(*device_); });
  }

  TempDir dir_;
  VeskLog log_;
  sim::CommandLineDeviceConfig config_;
  sim::BootloaderMode start_ = sim::BootloaderMode::kApplication;  // where a new instrument is
  std::optional<sim::ExpectedImage> expected_;  // the image a new instrument's boot loader knows
  std::unique_ptr<sim::InstrumentModel> device_;
  std::unique_ptr<sim::DeviceServer> server_;
  PluggableModel* plug_ = nullptr;
  UpdaterState state_;
  std::unique_ptr<RecordingFrontEnd> ui_;
};

// A file of another kind opened in service mode: the message names the kind the file is for
// and the kind that was found, and nothing is written unless the question is answered OK.
TEST_F(InstrumentUpdateTest, WrongDeviceMessageNamesBothKinds) {
  state_.factoryMode = true;
  state_.repMode = true;
  const UpdateOutcome outcome = Run([this](RecordingFrontEnd& ui) {
    ui.defaultAnswer = false;
    state_.bslHost->image.imageDeviceType = FindDeviceTypeByCode("BR4");
  });
  EXPECT_EQ(outcome.result, kUpdateWrongDevice);
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_EQ(ui_->boxes[0].caption, "Wrong Device");
  EXPECT_EQ(ui_->boxes[0].text,
            "The RJ8 Pro Firmware Updater expected to find a Brinel 4;\nhowever, it found a RJ8 "
            "Pro.\n\nThis updater can not update a RJ8 Pro.\n\n[Factory Mode Override: Click OK "
            "to load FW anyway]");
  WithDevice([](sim::InstrumentModel& d) { EXPECT_EQ(d.firmwareStarts(), 0); });
}

// A stop asked for before "boot OIEM" leaves the instrument as it was; one asked for once the
// new firmware is in lets the run finish the restore, the clock and the data erase first.
TEST_F(InstrumentUpdateTest, StopRequestsActAtTheSafePoints) {
  struct Case {
    const char* stopAtStatus;
    int32_t result;
    int firmwareStarts;
  };
  const Case cases[] = {
      {"Saving settings for this RJ8 Pro...", kUpdateCancelled, 0},
      {"Checking new firmware...", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAtStatus);
    NewInstrument();
    const UpdateOutcome outcome = Run([&](RecordingFrontEnd& ui) {
      ui.onStatus = [&ui, &c](const std::string& text) {
        if (text == c.stopAtStatus) {
          ui.keepGoing = false;
        }
      };
    });
    EXPECT_EQ(outcome.result, c.result);
    WithDevice([&](sim::InstrumentModel& d) {
      EXPECT_EQ(d.firmwareStarts(), c.firmwareStarts);
      EXPECT_EQ(d.bootLoader().mode(), sim::BootloaderMode::kApplication);
    });
    if (c.result < 0) {
      ASSERT_EQ(ui_->boxes.size(), 1u);
      EXPECT_EQ(ui_->boxes[0].caption, "Update Stopped");
      EXPECT_EQ(ui_->boxes[0].text,
                "Stopped on request before anything was changed: the RJ8 Pro keeps its firmware "
                "and settings.\n\nPress Start (or run veskbsl-cli update) again to update it.");
      EXPECT_EQ(
          std::count(ui_->statuses.begin(), ui_->statuses.end(), "Starting the firmware loader..."),
          0);
    } else {
      EXPECT_TRUE(ui_->boxes.empty());
      EXPECT_EQ(std::count(ui_->statuses.begin(), ui_->statuses.end(),
                           "Stop requested: the new firmware is in, finishing the restore "
                           "first..."),
                1);
      EXPECT_EQ(ui_->statuses.back(), outcome.successText);
    }
  }
}

// The cable pulled once the new firmware is in: the run stops trying at once (no clock, no
// data erase), keeps the settings file and says where it is.
TEST_F(InstrumentUpdateTest, LineDeadAfterTheNewFirmwareEndsTheRunWithTheSettingsKept) {
  struct Case {
    const char* name;
    const char* pullAtStatus;  // nullptr: when the bar reaches 92, before reconnecting
  };
  const Case cases[] = {
      {"before reconnecting", nullptr},
      {"while restoring", "Restoring settings..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewInstrument();
    auto pull = [this] {
      server_->WithModel<PluggableModel>([](PluggableModel& p) {
        p.UnplugAfter(0);
        return 0;
      });
    };
    const UpdateOutcome outcome = Run([&](RecordingFrontEnd& ui) {
      ui.onStatus = [&](const std::string& text) {
        if (c.pullAtStatus != nullptr && text == c.pullAtStatus) {
          pull();
        }
      };
      ui.onProgress = [&](int position) {
        if (c.pullAtStatus == nullptr && position == kProgressAfterUpload) {
          pull();
        }
      };
    });
    EXPECT_EQ(outcome.result, kUpdateSettingsNotRestored);
    EXPECT_TRUE(outcome.settingsFileKept);
    ASSERT_FALSE(ui_->boxes.empty());
    EXPECT_EQ(ui_->boxes.back().caption, "Connection Error");
    EXPECT_NE(
        ui_->boxes.back().text.find("Your RJ8 Pro stopped answering on Comm Port \"" +
                                    state_.PortDescription() + "\" after its new firmware went in"),
        std::string::npos)
        << ui_->boxes.back().text;
    EXPECT_NE(ui_->boxes.back().text.find("The settings are kept in " + outcome.settingsFilePath),
              std::string::npos);
    EXPECT_EQ(std::count(ui_->statuses.begin(), ui_->statuses.end(), "Erasing old data..."), 0);
    WithDevice([](sim::InstrumentModel& d) { EXPECT_EQ(d.firmwareStarts(), 1); });
  }
}

TEST_F(InstrumentUpdateTest, FullRunRestoresTheSettingsAndErasesTheData) {
  const std::map<std::string, std::string> before = config_.settings;
  const UpdateOutcome outcome = Run();
  ASSERT_EQ(outcome.result, 1) << (ui_->boxes.empty() ? "" : ui_->boxes[0].text);
  EXPECT_TRUE(ui_->boxes.empty());
  EXPECT_EQ(ui_->statuses, (std::vector<std::string>{
                               "Connecting to RJ8 Pro...",
                               "Checking battery power...",
                               "Saving settings for this RJ8 Pro...",
                               "Starting the firmware loader...",
                               "Erasing firmware memory...",
                               "Uploading new firmware code...",
                               "Restarting the RJ8 Pro, please wait...",
                               "Checking new firmware...",
                               "Restoring settings...",
                               "Erasing old data...",
                               outcome.successText,
                           }));
  const std::vector<int>& p = ui_->positions;
  EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 4), (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(std::vector<int>(p.end() - 5, p.end()), (std::vector<int>{92, 94, 96, 98, 100}));
  WithDevice([&](sim::InstrumentModel& d) {
    EXPECT_EQ(d.firmwareStarts(), 1);
    EXPECT_EQ(d.device().erases(), 1);
    for (const auto& [key, value] : before) {
      EXPECT_EQ(d.device().settings().at(key), value) << key;
    }
  });
  EXPECT_FALSE(std::filesystem::exists(outcome.settingsFilePath));
}

TEST_F(InstrumentUpdateTest, StopsShowOneMessage) {
  struct Case {
    const char* name;
    std::function<void(sim::CommandLineDeviceConfig&)> device;
    bool factoryMode;
    int32_t result;
    const char* caption;
    std::string text;
    bool question = false;
  };
  const Case cases[] = {
      {"battery at 9 percent", [](sim::CommandLineDeviceConfig& c) { c.batteryPercent = 9; }, false,
       kUpdateBatteryLow, "Batteries Too Low",
       "The battery power is too low!\n\nPlease replace the batteries before running this "
       "updater."},
      {"newer firmware in the instrument, Cancel",
       [](sim::CommandLineDeviceConfig& c) { c.versionNumber = "3.41"; }, false, kUpdateCancelled,
       "Newer Firmware",
       "The firmware in your RJ8 Pro\nis newer than the version in this updater.\n\nAre you "
       "sure you want to load older firmware.",
       true},
      {"another kind of instrument",
       [](sim::CommandLineDeviceConfig& c) { c = *sim::InstrumentPreset("sx"); }, false,
       kUpdateWrongDevice, "Wrong Device",
       "The RJ8 Pro Firmware Updater expected to find a RJ8 Pro;\nhowever, it found a "
       "Stomavex.\n\nThis updater can not update a Stomavex."},
      {"another kind, factory mode, Cancel",
       [](sim::CommandLineDeviceConfig& c) { c = *sim::InstrumentPreset("sx"); }, true,
       kUpdateWrongDevice, "Wrong Device",
       "The RJ8 Pro Firmware Updater expected to find a RJ8 Pro;\nhowever, it found a "
       "Stomavex.\n\nThis updater can not update a Stomavex.\n\n[Factory Mode Override: Click OK "
       "to load FW anyway]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_ = *sim::InstrumentPreset("rp");
    c.device(config_);
    NewInstrument();
    state_.factoryMode = c.factoryMode;
    state_.repMode = c.factoryMode;
    const UpdateOutcome outcome = Run([](RecordingFrontEnd& ui) { ui.defaultAnswer = false; });
    EXPECT_EQ(outcome.result, c.result);
    ASSERT_EQ(ui_->boxes.size(), 1u);
    EXPECT_EQ(ui_->boxes[0].caption, c.caption);
    EXPECT_EQ(ui_->boxes[0].text, c.text);
    EXPECT_EQ(ui_->boxes[0].question, c.factoryMode || c.question);
    WithDevice([](sim::InstrumentModel& d) { EXPECT_EQ(d.firmwareStarts(), 0); });
  }
}

TEST_F(InstrumentUpdateTest, InstrumentLeftInItsBootLoaderIsFinishedFromTheSavedFile) {
  // A first run saves the settings and is stopped during the upload.
  const std::map<std::string, std::string> before = config_.settings;
  const UpdateOutcome first = Run([](RecordingFrontEnd& ui) {
    ui.onProgress = [&ui](int position) {
      if (position >= 40) {
        ui.keepGoing = false;
      }
    };
  });
  ASSERT_LT(first.result, 0);
  ASSERT_TRUE(first.settingsFileKept);

  // The same instrument, its boot loader still connected: the second run finds it there, saves
  // nothing, and restores what the first run saved once the user agreed to the file it names.
  const UpdateOutcome second = Run();
  ASSERT_EQ(second.result, 1) << (ui_->boxes.empty() ? "" : ui_->boxes[0].text);
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_TRUE(ui_->boxes[0].question);
  EXPECT_NE(ui_->boxes[0].text.find("the settings saved from RJ8 Pro RP40177 on "),
            std::string::npos)
      << ui_->boxes[0].text;
  EXPECT_EQ(
      std::count(ui_->statuses.begin(), ui_->statuses.end(), "Saving settings for this RJ8 Pro..."),
      0);
  WithDevice([&](sim::InstrumentModel& d) {
    for (const auto& [key, value] : before) {
      EXPECT_EQ(d.device().settings().at(key), value) << key;
    }
  });
  EXPECT_FALSE(std::filesystem::exists(second.settingsFilePath));
}

// After a power cut the instrument starts in its boot loader, waiting for a connection, with
// its firmware half written (veskbsl-sim --boot-loader waiting): the next run connects to that
// boot loader, rewrites the firmware and restores the settings the first run saved.
TEST_F(InstrumentUpdateTest, InstrumentWaitingInItsBootLoaderIsFinishedFromTheSavedFile) {
  const std::map<std::string, std::string> before = config_.settings;
  const UpdateOutcome first = Run([](RecordingFrontEnd& ui) {
    ui.onProgress = [&ui](int position) {
      if (position >= 40) {
        ui.keepGoing = false;
      }
    };
  });
  ASSERT_LT(first.result, 0);
  ASSERT_TRUE(first.settingsFileKept);

  NewInstrument();
  start_ = sim::BootloaderMode::kWaiting;
  const UpdateOutcome second = Run();
  ASSERT_EQ(second.result, 1) << (ui_->boxes.empty() ? "" : ui_->boxes[0].text);
  WithDevice([&](sim::InstrumentModel& d) {
    EXPECT_EQ(d.bootLoader().mode(), sim::BootloaderMode::kApplication);
    EXPECT_EQ(d.firmwareStarts(), 1);
    for (const auto& [key, value] : before) {
      EXPECT_EQ(d.device().settings().at(key), value) << key;
    }
  });
}

// The settings live in the information memory: they are gone the moment the boot loader erases
// it, not at the restart. A run cut short right after the erase leaves the instrument with the
// firmware's defaults in its boot loader; the next run gives it back the saved settings, and its
// new firmware reports the version of the image that went into its flash.
TEST_F(InstrumentUpdateTest, SettingsGoWithTheInformationMemoryAndComeBackFromTheSavedFile) {
  state_.CreateEngines();
  LoadInstrumentImage();
  const FirmwareImage& image = state_.bslHost->image;
  expected_ = sim::ExpectedImage{"RP 3.40", image.imageVersion, image.imageText, image.vectors};
  config_.newFirmwareVersion.clear();  // only the written image tells the version
  const std::map<std::string, std::string> before = config_.settings;
  const UpdateOutcome first = Run([this](RecordingFrontEnd& ui) {
    ui.onStatus = [this](const std::string& status) {
      if (status == "Uploading new firmware code...") {
        plug_->UnplugAfter(0);
      }
    };
  });
  ASSERT_LT(first.result, 0);
  ASSERT_TRUE(first.settingsFileKept);
  WithDevice([&](sim::InstrumentModel& d) {
    EXPECT_NE(d.bootLoader().mode(), sim::BootloaderMode::kApplication);
    EXPECT_EQ(d.firmwareStarts(), 0);
    EXPECT_NE(d.device().settings(), before) << "the erase took the settings";
    EXPECT_EQ(d.device().settings(), d.device().config().defaults);
  });

  const UpdateOutcome second = Run();
  ASSERT_EQ(second.result, 1) << (ui_->boxes.empty() ? "" : ui_->boxes[0].text);
  WithDevice([&](sim::InstrumentModel& d) {
    EXPECT_EQ(d.firmwareStarts(), 1);
    EXPECT_EQ(d.device().config().versionNumber, "3.40");
    EXPECT_FALSE(d.device().config().firmwareCorrupt);
    for (const auto& [key, value] : before) {
      EXPECT_EQ(d.device().settings().at(key), value) << key;
    }
  });
}

// Two units of one product share the data folder. Unit A's run is cut short once its new
// firmware went in, before its settings were back (its file kept), then unit B is updated. Whether
// B's run stops after its save or finishes, A's next run gives A its own settings and serial
// number, never B's.
class TwoUnits : public InstrumentUpdateTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoUnits, EachUnitGetsItsOwnSettingsBack) {
  const bool unitBFinishes = GetParam();
  config_.newFirmwareVersion = "3.40";  // the stand-in image's
  config_.settings["sn"] = "RP-A";
  config_.settings["contr"] = "12";
  NewInstrument();
  const UpdateOutcome a = Run([this](RecordingFrontEnd& ui) {
    ui.onStatus = [this](const std::string& status) {
      if (status == "Checking new firmware...") {
        plug_->UnplugAfter(0);
      }
    };
  });
  ASSERT_TRUE(a.settingsFileKept);
  std::unique_ptr<sim::InstrumentModel> unitA = std::move(device_);
  server_.reset();

  config_.settings["sn"] = "RP-B";
  config_.settings["contr"] = "7";
  const UpdateOutcome b = Run([this, unitBFinishes](RecordingFrontEnd& ui) {
    ui.onStatus = [this, unitBFinishes](const std::string& status) {
      if (!unitBFinishes && status == "Starting the firmware loader...") {
        plug_->UnplugAfter(0);
      }
    };
  });
  ASSERT_EQ(b.result > 0, unitBFinishes);
  ASSERT_EQ(b.settingsFileKept, !unitBFinishes);
  server_.reset();
  device_ = std::move(unitA);

  if (!unitBFinishes) {
    // Two unfinished runs' files and a unit that cannot say which is its own: nothing is used
    // until the user picks one, and nothing is deleted.
    const UpdateOutcome unchosen = Run();
    EXPECT_EQ(unchosen.result, kUpdateSettingsFileNotChosen);
    ASSERT_EQ(ui_->choiceLists.size(), 1u);
    EXPECT_EQ(ui_->choiceLists[0].size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(a.settingsFilePath));
    EXPECT_TRUE(std::filesystem::exists(b.settingsFilePath));
  }
  const UpdateOutcome again = Run([](RecordingFrontEnd& ui) {
    ui.choose = [](const std::vector<std::string>& choices) {
      for (size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].find("RJ8 Pro RP-A") != std::string::npos) {
          return static_cast<int>(i);
        }
      }
      return -1;
    };
  });
  ASSERT_EQ(again.result, 1) << (ui_->boxes.empty() ? "" : ui_->boxes.back().text);
  EXPECT_EQ(again.settingsFilePath, a.settingsFilePath);
  WithDevice([](sim::InstrumentModel& d) {
    EXPECT_EQ(d.device().settings().at("sn"), "RP-A");
    EXPECT_EQ(d.device().settings().at("contr"), "12");
  });
  EXPECT_EQ(std::filesystem::exists(b.settingsFilePath), !unitBFinishes);
}

INSTANTIATE_TEST_SUITE_P(UnitB, TwoUnits, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("finishes")
                                             : std::string("stops_after_its_save");
                         });

}  // namespace
}  // namespace vesk::test
