// Choosing the digital-sensor type: the menu item checked, the product name, the version-finder
// path, and which reported type characters count as the chosen type.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "bsl/build_constants.h"
#include "device/sdi12/vesk_sdi12.h"
#include "update/sensor_type_menu.h"
#include "update/updater_state.h"

namespace vesk::test {
namespace {

// One row per sensor code. A nullptr caption means that no menu item is checked, and a nullptr
// path means the path must stay as it was.
struct SelectCase {
  int32_t code;
  const char* checkedCaption;  // nullptr: no item checked
  const char* product;
  const char* path;  // nullptr: unchanged
};

// Each case starts from fresh state whose path is "/unchanged". This shows that a code without a
// menu item leaves the path alone rather than clearing it. The returned index is the checked menu
// entry, or -1 when there is none.
TEST(SelectSensorType, ChecksTheItemAndNamesTheProduct) {
  const SelectCase cases[] = {
      {94, "OMB-3", "OMB-3 Rain Gauge", "/versionfinder/OMB3-Firmware.txt"},
      {122, "7KA", "7KA Sensor", "/versionfinder/7KA-Firmware.txt"},
      {109, "NA-5R", "NA-5R Sensor", "/versionfinder/NA5-Firmware.txt"},
      {113, "NA-5", "NA-5 Sensor", "/versionfinder/NA5-Firmware.txt"},
      {261, "TLQ-4 && TLQ-9", "TLQ-4 or TLQ-9", "/versionfinder/TLQ4-Firmware.txt"},
      // Family members are checked and looked up like their family, but keep their own name.
      {116, "YPW Family", "YPW Sensor", "/versionfinder/YPW-Firmware.txt"},
      {121, "TLQ-4 && TLQ-9", "TLQ-4 Sensor", "/versionfinder/TLQ4-Firmware.txt"},
      {95, "KC-8", "KC-8 Anemometer", "/versionfinder/KC8-Firmware.txt"},
      // A code without an item checks nothing and leaves the path alone.
      {107, nullptr, "14KB Sensor", nullptr},
      {300, nullptr, "Unknown Sensor (type 300)", nullptr},
  };
  for (const SelectCase& c : cases) {
    UpdaterState state;
    state.versionFinderPath = "/unchanged";
    const int index = SelectSensorType(state, c.code);
    SCOPED_TRACE(c.code);
    EXPECT_EQ(state.sensorType, c.code);
    EXPECT_EQ(state.productName, c.product);
    EXPECT_EQ(state.versionFinderPath, c.path ? c.path : "/unchanged");
    if (c.checkedCaption == nullptr) {
      EXPECT_EQ(index, -1);
    } else {
      // ASSERT stops the case before the cast, since an index of -1 would wrap to a huge size_t.
      ASSERT_GE(index, 0);
      EXPECT_STREQ(kSensorTypeMenu[static_cast<size_t>(index)].caption, c.checkedCaption);
    }
  }
}

// ApplyBuildConfiguration sets the build's caption first. Choosing 7KA then changes the product
// name and path but leaves that caption alone.
TEST(SelectSensorType, ChoosingAnotherTypeKeepsTheWindowCaption) {
  UpdaterState state;
  ApplyBuildConfiguration(state);
  const std::string caption = state.windowCaption;
  SelectSensorType(state, 122);
  EXPECT_EQ(state.productName, "7KA Sensor");
  EXPECT_EQ(state.windowCaption, caption);
  EXPECT_EQ(state.versionFinderPath, "/versionfinder/7KA-Firmware.txt");
}

// Captions are collected in table order, so the expected vector also says that HU-7 comes before
// KC-8 in kSensorTypeMenu.
TEST(SelectSensorType, FactoryMenuHidesOnlyKc8AndHu7) {
  std::vector<std::string> hidden;
  for (const SensorTypeMenuItem& item : kSensorTypeMenu) {
    if (!item.factoryMenu) {
      hidden.push_back(item.caption);
    }
  }
  EXPECT_EQ(hidden, (std::vector<std::string>{"HU-7", "KC-8"}));
}

TEST(SelectSensorType, CaptionsAsTheUserTypesThem) {
  // Lookup ignores case, and "omb-3" finds the OMB-3 item. A single "&" and "&&" both find the TLQ
  // item, and an unknown caption gives -1.
  EXPECT_EQ(MenuIndexOfCaption("omb-3"), MenuIndexOfSensorType(94));
  EXPECT_EQ(MenuIndexOfCaption("TLQ-4 & TLQ-9"), MenuIndexOfSensorType(261));
  EXPECT_EQ(MenuIndexOfCaption("TLQ-4 && TLQ-9"), MenuIndexOfSensorType(261));
  EXPECT_EQ(MenuIndexOfCaption("7KC"), -1);
}

// Family codes such as 262, 260 and 261 accept several reported characters each. A plain code
// accepts its own character: 94 takes '^' but not 'z'. A '\0' report matches no code.
TEST(SensorTypeMatches, FamiliesTakeTheirMembers) {
  struct Case {
    int32_t code;
    char reported;
    bool matches;
  };
  const Case cases[] = {
      {262, 't', true},  {262, 'j', true}, {262, 'i', true},  {262, 'e', true},
      {262, 'z', false}, {260, 's', true}, {260, 'n', true},  {260, 't', false},
      {261, 'y', true},  {261, 'l', true}, {261, 'p', false}, {94, '^', true},
      {94, 'z', false},  {122, 'z', true}, {94, '\0', false}, {262, '\0', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SensorTypeMatches(c.code, c.reported), c.matches)
        << c.code << " with '" << c.reported << "'";
  }
}

TEST(BuildConfiguration, SensorBuildStartsAsTheOmb3) {
  // Instrument builds are skipped, since they do not start with a sensor type.
  if (!kBuildDigitalSensorMode) {
    GTEST_SKIP() << "an instrument build";
  }
  UpdaterState state;
  ApplyBuildConfiguration(state);
  EXPECT_EQ(state.productName, "OMB-3 Rain Gauge");
  EXPECT_EQ(state.productName, kBuildProductName);
  // The build's product name must agree with the name the type table gives kBuildSensorType.
  EXPECT_EQ(state.productName, SensorTypeName(static_cast<uint32_t>(kBuildSensorType)));
  EXPECT_EQ(state.windowCaption, "OMB-3 Rain Gauge Firmware Updater");
  EXPECT_EQ(state.windowCaption, kBuildWindowCaption);
  EXPECT_EQ(state.firstConnectWord, "Pelmirat and Digital Sensor");
  EXPECT_EQ(state.secondConnectWord, "Pelmirat");
  EXPECT_EQ(state.sensorType, 94);
  EXPECT_EQ(state.versionFinderPath, "/versionfinder/OMB3-Firmware.txt");
  EXPECT_EQ(state.updaterFirmwareVersion, 326u);
  EXPECT_EQ(state.progressStep, 1);
  // bit_cast compares the exact float bits, so any difference in rounding fails, where a near
  // comparison would let it pass.
  EXPECT_EQ(std::bit_cast<uint32_t>(state.progressPerBlock), 0x3F0E8E0Eu);
}

TEST(BuildConfiguration, ProgressPerBlockFollowsTheImage) {
  // The embedded OMB-3 image's 63442 characters give the same step FormShow always set.
  EXPECT_EQ(std::bit_cast<uint32_t>(kProgressPerBlockNumerator / 63442.0f), 0x3F0E8E0Eu);
}

}  // namespace
}  // namespace vesk::test
