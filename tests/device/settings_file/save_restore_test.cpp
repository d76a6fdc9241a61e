// DPSaveInfo and DPRestoreInfo in one run against simulated devices.
#include <gtest/gtest.h>

#include <filesystem>

#include "device/channel/protocol_codes.h"
#include "device/link/link_fixture.h"
#include "device/settings_file/settings_file.h"

namespace vesk::test {
namespace {

TEST_F(LinkOnSim, ARestoreRightAfterASaveUsesTheSettingsInMemory) {
  ServeInstrument("ktp");
  ASSERT_EQ(Connect(), 1);
  const std::string path = dir.File("ktp.settings.txt");
  ASSERT_EQ(link.DPSaveInfo(path), 1);
  EXPECT_TRUE(
      Logged("Vesk_protocol: DPSaveInfo successfully retrieved and saved device settings "
             "to a temp file"));
  const auto before = Store();
  server->WithModel<sim::InstrumentModel>(
      [](sim::InstrumentModel& m) { m.device().StartNewFirmware(); });
  // Deleting the file means the restore that follows cannot read it, so a success here can only
  // come from the settings the link kept from the save.
  std::filesystem::remove(path);

  EXPECT_EQ(link.DPRestoreInfo(path, nullptr), 1);
  // The device's store must equal the snapshot taken before the firmware restart.
  EXPECT_EQ(Store(), before);
  EXPECT_TRUE(Logged("Vesk_protocol: DPRestoreInfo successfully restored device setting"));
}

TEST_F(LinkOnSim, ABrinelSaveBeforeAnUpdateSetsItsSensorTypeFirst) {
  ServeInstrument("br4",
                  [](sim::CommandLineDeviceConfig& config) { config.settings["sensor"] = "3"; });
  ASSERT_EQ(Connect(), 1);
  ASSERT_EQ(link.DPLogin(), 1);
  // The count of lines heard so far lets LinesAfter pick out only what the save sent.
  const size_t heard = Lines().size();
  ASSERT_EQ(link.DPSaveInfo(dir.File("br4.txt")), 1);
  // The sensor setting is written as '0' before anything else the save sends, even though the
  // device started with "3".
  EXPECT_EQ(LinesAfter(heard).front(), "set -sensor 0");
  EXPECT_EQ(Store().at("sensor"), "0");
  EXPECT_TRUE(Logged("Vesk_protocol: DPSaveInfo set BRS4 sensor type to '0' ("));
}

TEST_F(LinkOnSim, AnUninitialisedLoggerIsNotSaved) {
  ServeLogger("rvan", [](sim::CommandLineDeviceConfig& config) {
    config.faults.push_back({"get -i", "\r\r>", -1});
  });
  ASSERT_EQ(Connect(), 1);
  // Set to 1 beforehand so the test shows that the refused save clears it.
  link.settingsValid = 1;
  const std::string path = dir.File("rvan.txt");
  EXPECT_EQ(link.DPSaveInfo(path), -36);
  EXPECT_EQ(link.settingsValid, 0);
  // A refused save writes no file at all.
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(Logged("Vesk_protocol: DPSaveInfo does not save data for an uninitialized device"));
}

TEST_F(LinkOnSim, ARestoreFromAFileNeedsNoCommandForTheFilesOwnMark) {
  // The reader marks the settings as coming from a file; that mark must not fail the restore.
  ServeInstrument("tri");
  ASSERT_EQ(Connect(), 1);
  const std::string path = dir.File("tri.txt");
  ASSERT_EQ(link.DPSaveInfo(path), 1);
  // Clearing the link's flag and instrument settings makes the restore read the file written just
  // before.
  link.settingsValid = 0;
  link.instrument = InstrumentSettings{};
  EXPECT_EQ(link.DPRestoreInfo(path, nullptr), 1);
  // The kFromFile bit must be set in the restored mask.
  EXPECT_NE(link.instrument.mask & inst::kFromFile, 0u);
  EXPECT_FALSE(Logged("SetInstInfo could not restore all settings"));
}

}  // namespace
}  // namespace vesk::test
