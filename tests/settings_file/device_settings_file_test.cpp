// One settings file per device: its name, its owner lines, its lock and its history.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "device/settings_file/settings_file.h"
#include "device/settings_file/settings_owner.h"
#include "support/temp_dir.h"
#include "update/device_settings_file.h"

namespace vesk::test {
namespace {

namespace fs = std::filesystem;

// Only serial number, address and port vary. The kind, type 'z' and save time are fixed, so names
// and comparisons depend on those three alone.
SettingsOwner Sensor(const char* serial, const char* address, const char* port) {
  SettingsOwner owner;
  owner.sensor = true;
  owner.kind = "7KA Sensor";
  owner.sensorType = 'z';
  owner.serialNumber = serial;
  owner.address = address;
  owner.savedThrough = port;
  owner.savedAt = "2026-12-13 05:04:55 UTC";
  return owner;
}

// Builds the smallest text that ReadSettingsOwner and UnfinishedSettingsFiles take as a settings
// file: the header, a type line and the owner lines.
std::string FileOf(const SettingsOwner& owner) {
  return std::string(kSettingsFileHeader) + "type=\"Digital Sensor\"\r\n" + OwnerLines(owner);
}

TEST(DeviceSettingsFile, EachDeviceHasItsOwnName) {
  struct Case {
    SettingsOwner owner;
    const char* name;
  };
  // With a serial number the name is product.kind.serial. Without one, the address and the last
  // part of the port path stand in: address 3 on /dev/ttyUSB0 gives no-serial.address-3.ttyUSB0.
  // In the last case '/' and ':' become '_' but the dots stay, so "../x/y:z" becomes ".._x_y_z".
  const Case cases[] = {
      {Sensor("SN-0042", "3", "/dev/ttyUSB0"), "OMB-3 Rain Gauge.7KA Sensor.SN-0042.settings.txt"},
      // The port and address do not matter when there is a serial number.
      {Sensor("SN-0042", "5", "/dev/ttyUSB1"), "OMB-3 Rain Gauge.7KA Sensor.SN-0042.settings.txt"},
      {Sensor("", "3", "/dev/ttyUSB0"),
       "OMB-3 Rain Gauge.7KA Sensor.no-serial.address-3.ttyUSB0.settings.txt"},
      {Sensor("", "5", "/dev/ttyUSB0"),
       "OMB-3 Rain Gauge.7KA Sensor.no-serial.address-5.ttyUSB0.settings.txt"},
      // Characters a file name cannot hold are replaced.
      {Sensor("../x/y:z", "3", "COM3"), "OMB-3 Rain Gauge.7KA Sensor..._x_y_z.settings.txt"},
  };
  for (const Case& c : cases) {
    // The file always sits directly in the data folder it is given.
    EXPECT_EQ(fs::path(DeviceSettingsFilePath("/data", "OMB-3 Rain Gauge", c.owner)).filename(),
              c.name);
    EXPECT_EQ(fs::path(DeviceSettingsFilePath("/data", "OMB-3 Rain Gauge", c.owner)).parent_path(),
              "/data");
  }
}

TEST(DeviceSettingsFile, OwnerLinesReadBack) {
  const SettingsOwner written = Sensor("", "k", "/dev/ttyUSB3");
  // An empty serial number and a non-numeric address come back unchanged.
  const SettingsOwner read = ReadSettingsOwner(FileOf(written));
  EXPECT_TRUE(read.sensor);
  EXPECT_EQ(read.kind, written.kind);
  EXPECT_EQ(read.serialNumber, "");
  EXPECT_EQ(read.address, "k");
  EXPECT_EQ(read.sensorType, 'z');
  EXPECT_EQ(read.savedThrough, "/dev/ttyUSB3");
  EXPECT_EQ(read.savedAt, written.savedAt);
  // A file of an earlier version has no owner lines; its serial number and address still tell.
  const SettingsOwner old = ReadSettingsOwner(
      std::string(kSettingsFileHeader) +
      "type=\"Digital Sensor\"\r\naddress=\"3\"\r\naddressInt=\"51\"\r\nsn=\"R3-10442\"\r\n");
  // Without owner lines, the sn and address lines are read instead.
  EXPECT_EQ(old.serialNumber, "R3-10442");
  EXPECT_EQ(old.address, "3");
}

TEST(DeviceSettingsFile, SameDeviceOnlyWhenNothingSaysOtherwise) {
  struct Case {
    const char* name;
    SettingsOwner saved;
    SettingsOwner device;
    bool same;
  };
  SettingsOwner otherKind = Sensor("SN-1", "3", "p");
  otherKind.kind = "WH8 Sensor";
  // Two owners are the same device only when their kinds match and either their serials match, or
  // neither has a serial and both address and port match. A serial on one side only means two
  // different devices.
  const Case cases[] = {
      {"same serial", Sensor("SN-1", "3", "p"), Sensor("SN-1", "5", "q"), true},
      {"other serial", Sensor("SN-1", "3", "p"), Sensor("SN-2", "3", "p"), false},
      {"serial against none", Sensor("SN-1", "3", "p"), Sensor("", "3", "p"), false},
      {"no serials, other address", Sensor("", "3", "p"), Sensor("", "5", "p"), false},
      {"no serials, other reader", Sensor("", "3", "p"), Sensor("", "3", "q"), false},
      {"no serials, same address and reader", Sensor("", "3", "p"), Sensor("", "3", "p"), true},
      {"other kind", otherKind, Sensor("SN-1", "3", "p"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameDevice(c.saved, c.device), c.same) << c.name;
  }
  // With no serial number, the sensor type alone is enough to tell the owner apart. Clearing the
  // type makes CannotTellWhoItIs true.
  EXPECT_TRUE(CannotTellWhoItIs(Sensor("", "0", "p")) == false);  // it has a type
  SettingsOwner blank = Sensor("", "0", "p");
  blank.sensorType = 0;
  EXPECT_TRUE(CannotTellWhoItIs(blank));
}

TEST(DeviceSettingsFile, ALockIsHeldByOneRunAtATime) {
  TempDir dir;
  const std::string file = dir.File("OMB-3 Rain Gauge.7KA Sensor.SN-1.settings.txt");
  std::unique_ptr<SettingsFileLock> first = SettingsFileLock::Take(file);
  ASSERT_NE(first, nullptr);
  std::string why;
  // Another run, here on another thread as a second port of the same program would be.
  std::unique_ptr<SettingsFileLock> second;
  // Take from another thread returns null with the reason. The lock therefore excludes threads of
  // this process, not only other processes.
  std::thread([&] { second = SettingsFileLock::Take(file, &why); }).join();
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(why, "in use by another update");
  // Another device's file is free.
  EXPECT_NE(SettingsFileLock::Take(dir.File("OMB-3 Rain Gauge.7KA Sensor.SN-2.settings.txt")),
            nullptr);
  // Releasing the first lock frees the file. The temporary lock from the following Take is
  // destroyed before the check, and its .lock file goes with it.
  first.reset();
  EXPECT_NE(SettingsFileLock::Take(file), nullptr);
  EXPECT_FALSE(fs::exists(file + ".lock"));
}

TEST(DeviceSettingsFile, UnfinishedRunsFilesLeaveOutHeldAndForeignOnes) {
  TempDir dir;
  const std::string a = dir.File("OMB-3 Rain Gauge.7KA Sensor.SN-A.settings.txt");
  const std::string b = dir.File("OMB-3 Rain Gauge.7KA Sensor.SN-B.settings.txt");
  WriteFile(a, FileOf(Sensor("SN-A", "3", "p")));
  WriteFile(b, FileOf(Sensor("SN-B", "5", "p")));
  WriteFile(dir.File("RP.RP.RP40177.settings.txt"), FileOf(Sensor("SN-C", "5", "p")));
  WriteFile(dir.File("OMB-3 Rain Gauge.garbage.settings.txt"), "not a settings file");
  // Only the two files of this product with owner lines count. The RP file belongs to another
  // product, and the garbage file has a matching name but is no settings file.
  EXPECT_EQ(UnfinishedSettingsFiles(dir.path().string(), "OMB-3 Rain Gauge").size(), 2u);
  // A file whose lock another run holds is left out, which leaves only `a`.
  const std::unique_ptr<SettingsFileLock> held = SettingsFileLock::Take(b);
  const auto files = UnfinishedSettingsFiles(dir.path().string(), "OMB-3 Rain Gauge");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, a);
  // The description takes the serial number and the save time from the owner lines.
  EXPECT_EQ(SavedSettingsDescription(files[0]),
            "the settings saved from sensor SN-A on 2026-12-13 05:04:55 UTC");
}

TEST(DeviceSettingsFile, HistoryKeepsTheNewestPerDeviceOwnerOnly) {
  TempDir dir;
  const std::string data = dir.path().string();
  const std::string a = dir.File("P.K.SN1.settings.txt");
  const std::string other = dir.File("P.K.SN10.settings.txt");
  WriteFile(other, FileOf(Sensor("SN10", "3", "p")));
  std::string moved;
  // SN10 is moved first, so the count below can show that pruning SN1 leaves it alone. The
  // trailing dot in "P.K.SN1." keeps the two prefixes apart.
  ASSERT_EQ(MoveToHistory(data, other, 1700000000, &moved), 1);
  const std::time_t start = 1800000000;
  // 25 moves, one minute apart, each leaving no file at `a`. Only kSettingsHistoryPerDevice of
  // them stay in history.
  for (int i = 0; i < 25; ++i) {
    WriteFile(a, FileOf(Sensor("SN1", "3", "p")) + std::to_string(i));
    ASSERT_EQ(MoveToHistory(data, a, start + i * 60, &moved), 1);
    EXPECT_FALSE(fs::exists(a));
  }
  EXPECT_EQ(ReadFile(moved), FileOf(Sensor("SN1", "3", "p")) + "24");
  // History names insert the move time as date-time before .settings.txt. The last move is at
  // start + 24 × 60 s.
  EXPECT_EQ(fs::path(moved).filename(), "P.K.SN1.20270115-082400.settings.txt");
#ifndef _WIN32  // Windows files carry no owner/group/other bits; the folder's access rules apply
  // A moved file is readable and writable only by its owner.
  EXPECT_EQ(fs::status(moved).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  size_t ofA = 0;
  size_t ofOther = 0;
  for (const auto& entry : fs::directory_iterator(dir.path() / "history")) {
    const std::string name = entry.path().filename().string();
    ofA += name.starts_with("P.K.SN1.") ? 1 : 0;
    ofOther += name.starts_with("P.K.SN10.") ? 1 : 0;
  }
  EXPECT_EQ(ofA, kSettingsHistoryPerDevice);
  EXPECT_EQ(ofOther, 1u);  // another device's history is not pruned with it
  // The oldest went, the newest stayed.
  EXPECT_FALSE(fs::exists(dir.path() / "history" / "P.K.SN1.20270115-080000.settings.txt"));
  // Two moves in the same second keep both.
  WriteFile(a, "x");
  // A move at the same second as an existing entry gets "-2" added rather than overwriting it.
  ASSERT_EQ(MoveToHistory(data, a, start + 24 * 60, &moved), 1);
  EXPECT_EQ(fs::path(moved).filename(), "P.K.SN1.20270115-082400-2.settings.txt");
}

}  // namespace
}  // namespace vesk::test
