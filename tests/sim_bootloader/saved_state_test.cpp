// What the simulated devices keep through a power cut (veskbsl-sim --state-file): a device built
// anew from its preset takes back exactly what an earlier one saved, whatever bytes its settings
// hold, and a state of another device, or one edited or cut short, is refused with the device
// left as it was.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "models/command_line_device_kinds.h"
#include "models/command_line_device_model.h"
#include "models/instrument_kinds.h"
#include "models/instrument_model.h"
#include "models/sensor_reader.h"

namespace vesk::test {
namespace {

// Texts a setting can hold that a careless state format would cut, split or merge.
const char* const kAwkwardText = "a=b \\x41\\ \r\n\x01\xE9 end=";

// Each factory dereferences its preset lookup, so the name given must be a known preset.
std::unique_ptr<sim::DeviceModel> Sensor(const char* name = "pelmirat-7ka") {
  return std::make_unique<sim::SensorReaderModel>(*sim::SensorReaderPreset(name));
}
std::unique_ptr<sim::DeviceModel> Instrument(const char* name = "rp") {
  return sim::MakeInstrument(*sim::InstrumentPreset(name));
}
std::unique_ptr<sim::DeviceModel> Logger(const char* name = "rvan") {
  return std::make_unique<sim::CommandLineDeviceModel>(*sim::CommandLineDevicePreset(name));
}

// One kind of device for the round-trip test. make(true) must satisfy `changed`, and make(false)
// must not.
struct KindCase {
  const char* name;
  // The device of its preset, or (`changed`) holding what use in the field could give it.
  std::function<std::unique_ptr<sim::DeviceModel>(bool changed)> make;
  // True when `device` holds the changed values.
  std::function<bool(sim::DeviceModel&)> changed;
};

std::vector<KindCase> Kinds() {
  return {
      {"digital sensor",
       [](bool changed) {
         sim::SensorReaderConfig config = *sim::SensorReaderPreset("pelmirat-7ka");
         if (changed) {
           // An empty serial number, a zero type character and a leading space check that the
           // state keeps an empty or zero value apart from a missing one.
           config.sensor.address = '7';
           config.sensor.serialNumber = "";
           config.sensor.typeChar = 0;
           config.sensor.calibration = kAwkwardText;
           config.sensor.calibration2 = " 1 2";
           config.sensor.version = 412;
           config.reader.settings["i"] = "FIELD 2";
         }
         return std::make_unique<sim::SensorReaderModel>(std::move(config));
       },
       [](sim::DeviceModel& m) {
         // A dynamic_cast to a reference throws std::bad_cast if the model is of another class,
         // which fails the test.
         auto& d = dynamic_cast<sim::SensorReaderModel&>(m);
         const auto& c = d.sensor().config();
         return c.address == '7' && c.serialNumber.empty() && c.typeChar == 0 &&
                c.calibration == kAwkwardText && c.calibration2 == " 1 2" && c.version == 412 &&
                d.reader().settings().at("i") == "FIELD 2";
       }},
      {"instrument with record lists",
       [](bool changed) {
         // br4 has user and equation record lists. The changed device gets an empty entry in one
         // list, an emptied other list and corrupt firmware.
         sim::CommandLineDeviceConfig config = *sim::InstrumentPreset("br4");
         if (changed) {
           config.settings["sn"] = kAwkwardText;
           config.settings["sensor"] = "";
           config.versionNumber = "3.40";
           config.firmwareCorrupt = true;
           config.userRecords->assign({kAwkwardText, "", "x"});
           config.eqnRecords->clear();
         }
         return sim::MakeInstrument(std::move(config));
       },
       [](sim::DeviceModel& m) {
         const auto& c = dynamic_cast<sim::InstrumentModel&>(m).device().config();
         return c.settings.at("sn") == kAwkwardText && c.settings.at("sensor").empty() &&
                c.versionNumber == "3.40" && c.firmwareCorrupt &&
                *c.userRecords == std::vector<std::string>{kAwkwardText, "", "x"} &&
                c.eqnRecords->empty();
       }},
      {"logger",
       [](bool changed) {
         sim::CommandLineDeviceConfig config = *sim::CommandLineDevicePreset("rvan");
         if (changed) {
           config.settings["site"] = kAwkwardText;
           config.settings["w"] = "60";
         }
         return std::make_unique<sim::CommandLineDeviceModel>(std::move(config));
       },
       [](sim::DeviceModel& m) {
         const auto& d = dynamic_cast<sim::CommandLineDeviceModel&>(m).device();
         return d.settings().at("site") == kAwkwardText && d.settings().at("w") == "60";
       }},
  };
}

TEST(SavedState, ADeviceBuiltAnewTakesBackWhatTheEarlierOneKept) {
  for (const KindCase& k : Kinds()) {
    SCOPED_TRACE(k.name);
    auto before = k.make(true);
    ASSERT_TRUE(k.changed(*before));
    // The state is saved from the changed device and restored into a fresh preset device. Saving
    // again must give the same text, so nothing is lost or reordered.
    const std::string saved = before->SavedState();

    auto after = k.make(false);
    ASSERT_FALSE(k.changed(*after));
    // Only the first 600 characters are printed, to keep a failure message short.
    ASSERT_TRUE(after->RestoreState(saved)) << saved.substr(0, 600);
    EXPECT_TRUE(k.changed(*after));
    EXPECT_EQ(after->SavedState(), saved);
  }
}

TEST(SavedState, AStateOfAnotherDeviceOrEditedOrCutShortIsRefused) {
  // Replaces the first `from` in `text` with `to`.
  const auto edited = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A `from` that is not found fails the test, so a case whose edit no longer applies cannot
    // pass by feeding in the unedited state.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string sensor = Sensor()->SavedState();
  const std::string instrument = Instrument()->SavedState();
  const std::string logger = Logger()->SavedState();
  struct Case {
    const char* what;
    std::function<std::unique_ptr<sim::DeviceModel>()> make;
    std::string state;
  };
  // Each state comes from a default device and goes to another preset or another model class, or
  // is first edited or truncated. The truncations cut into the flash that follows the blank line,
  // drop that flash entirely, or add a flash after a logger, which has none.
  const Case cases[] = {
      {"another sensor kind", [] { return Sensor("pelmirat-omb3"); }, sensor},
      {"another reader", [] { return Sensor("qcd-7ka"); }, sensor},
      {"another instrument", [] { return Instrument("br4"); }, instrument},
      {"another logger", [] { return Logger("rvak"); }, logger},
      {"a sensor's state to an instrument", [] { return Instrument(); }, sensor},
      {"an instrument's state to a logger", [] { return Logger(); }, instrument},
      {"an address of two characters", [] { return Sensor(); },
       edited(sensor, "\naddress=0\n", "\naddress=07\n")},
      {"a version that is no number", [] { return Sensor(); },
       edited(sensor, "\nversion=356\n", "\nversion=3.56\n")},
      {"a setting the device does not have", [] { return Instrument(); },
       edited(instrument, "\nsetting sn=", "\nsetting nosuch=")},
      {"records of a list the device does not have", [] { return Logger(); },
       edited(logger, "\nsetting w=", "\nuser record=x\nsetting w=")},
      {"a broken escape", [] { return Logger(); },
       edited(logger, "\nsetting w=600", "\nsetting w=6\\x0")},
      {"a line without a name", [] { return Logger(); },
       edited(logger, "\nsetting w=600", "\nsetting w 600")},
      {"a flash cut short", [] { return Sensor(); }, sensor.substr(0, sensor.size() - 9)},
      {"the settings without the flash", [] { return Instrument(); },
       instrument.substr(0, instrument.find("\n\n") + 2)},
      {"a logger's state with a flash after it", [] { return Logger(); },
       logger + "\n" + Instrument()->SavedState().substr(instrument.find("\n\n") + 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto device = c.make();
    const std::string untouched = device->SavedState();
    // Refusal is all or nothing: the device's saved state afterwards must equal the one taken
    // before.
    EXPECT_FALSE(device->RestoreState(c.state));
    EXPECT_EQ(device->SavedState(), untouched) << "nothing changed";
  }
}

// Simulators before the settings were kept saved an instrument's flash alone: such a file is still
// read, and an instrument found in its boot loader has lost its settings with the erase before.
TEST(SavedState, AnInstrumentsFlashAloneIsStillRead) {
  auto waiting = sim::MakeInstrument(*sim::InstrumentPreset("rp"), sim::BootloaderMode::kWaiting);
  // The boot loader's own SavedState is the flash-only form. It is taken from a device waiting in
  // its boot loader, so the restore can be checked for that mode.
  const std::string flashOnly = waiting->bootLoader().SavedState();
  auto device = sim::MakeInstrument(*sim::InstrumentPreset("rp"));
  ASSERT_TRUE(device->RestoreState(flashOnly));
  EXPECT_EQ(device->bootLoader().mode(), sim::BootloaderMode::kWaiting);
  // Restoring the flash-only form brings back the waiting mode and leaves the settings at the
  // preset's defaults.
  EXPECT_EQ(device->device().settings(), device->device().config().defaults);
}

}  // namespace
}  // namespace vesk::test
