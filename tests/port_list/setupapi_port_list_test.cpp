// The Windows device list's rules over a fake of the SetupAPI calls.
#include "serial/setupapi_port_list.h"

#include <gtest/gtest.h>

#include "support/fake_port_lister.h"

namespace vesk::test {
namespace {

// One device as the fake reports it; an empty optional is a property the device lacks.
struct FakeDevice {
  std::optional<std::string> portName;
  std::optional<std::string> friendlyName;
  std::optional<std::string> instanceId;
  std::optional<std::string> written;  // the friendly name written back
};

// Replays `devices` through SetupApiCalls: the getters read whichever device the last SelectDevice
// chose, and `opened` and `closed` record the class's use.
class FakeSetupApi final : public SetupApiCalls {
 public:
  bool OpenPortsClass() override {
    opened = classAvailable;
    return classAvailable;
  }
  // Returns false once the index passes the last device, which ends the lister's walk.
  bool SelectDevice(uint32_t index) override {
    current = index;
    return index < devices.size();
  }
  // Reads the device chosen by the last SelectDevice, so it relies on that call having returned
  // true.
  std::optional<std::string> PortName() override { return devices[current].portName; }
  std::optional<std::string> FriendlyName() override { return devices[current].friendlyName; }
  std::optional<std::string> InstanceId() override { return devices[current].instanceId; }
  // Records the rename on the chosen device so a case can check what was written back.
  void SetFriendlyName(const std::string& name) override { devices[current].written = name; }
  void ClosePortsClass() override { closed = true; }

  bool classAvailable = true;
  bool opened = false;
  bool closed = false;
  std::vector<FakeDevice> devices;
  uint32_t current = 0;
};

TEST(SetupApiPortList, DescribesEachPortFromItsFriendlyName) {
  struct Case {
    FakeDevice device;
    std::string description;  // "" when the device is not listed
    std::optional<std::string> written;
  };
  // Instance-id prefix of the maker's cable; a friendly name is rewritten only when the id is this
  // prefix plus NORQUIL_YBK and the friendly name is the maker's own "Norquil USB Serial Port".
  const std::string cable = "USB\\VID_0403&PID_8414\\";
  // A description is the port name, a space and the friendly name less its "(COMn)" suffix: "USB
  // Serial Port (COM4)" gives "COM4 USB Serial Port"; no friendly name, or nothing left after the
  // cut, gives "Communications Port".
  const Case cases[] = {
      {{"COM4", "USB Serial Port (COM4)", {}, {}}, "COM4 USB Serial Port", {}},
      {{"COM4", {}, {}, {}}, "COM4 Communications Port", {}},
      {{"COM12", "Prolific USB-to-Serial Comm Port (COM12)", {}, {}},
       "COM12 Prolific USB-to-Serial Comm Port",
       {}},
      // A friendly name that is only the port suffix, or runs straight into it.
      {{"COM4", "(COM4)", {}, {}}, "COM4 Communications Port", {}},
      {{"COM4", "Bluetooth Link(COM4)", {}, {}}, "COM4 Bluetooth Link", {}},
      // Not serial ports, or no usable name.
      {{"LPT1", "Printer Port (LPT1)", {}, {}}, "", {}},
      {{"COM", "Odd Port", {}, {}}, "", {}},
      {{"COMX", "Odd Port", {}, {}}, "", {}},
      {{{}, "No Key", {}, {}}, "", {}},
      // The maker's cable, with and without a "[" part; its friendly name is rewritten.
      {{"COM6", "Norquil USB Serial Port (COM6)", cable + "NORQUIL_YBK[A12]", {}},
       "COM6 Norquil YBK [A12]",
       "Norquil YBK [A12] (COM6)"},
      {{"COM6", "Norquil USB Serial Port (COM6)", cable + "NORQUIL_YBK", {}},
       "COM6 Norquil YBK",
       "Norquil YBK (COM6)"},
      // The maker's other devices, and the mark where it does not count.
      {{"COM6", "Norquil USB Serial Port (COM6)", cable + "A600XYZ", {}},
       "COM6 Norquil USB Serial Port",
       {}},
      {{"COM6", "Norquil USB Serial Port (COM6)", "USB\\VID_0403&PID_6001\\NORQUIL_YBK", {}},
       "COM6 Norquil USB Serial Port",
       {}},
      {{"COM6", "Norquil USB Serial Port (COM6)", {}, {}}, "COM6 Norquil USB Serial Port", {}},
      {{"COM6", "USB Serial Port (COM6)", cable + "NORQUIL_YBK", {}}, "COM6 USB Serial Port", {}},
  };
  for (const Case& c : cases) {
    FakeSetupApi api;
    api.devices = {c.device};
    std::vector<CommPortEntry> entries;
    // The return counts the listed ports, so 0 or 1 with one device per case.
    const int32_t found = EnumSetupApiPorts(api, entries, 16);
    const std::string label =
        c.device.portName.value_or("(none)") + " / " + c.device.friendlyName.value_or("(none)");
    // An empty expected description marks a skipped device: LPT1, "COM" or "COMX" with no number,
    // or no port name.
    if (c.description.empty()) {
      EXPECT_EQ(found, 0) << label;
      EXPECT_TRUE(entries.empty()) << label;
    } else {
      ASSERT_EQ(found, 1) << label;
      EXPECT_EQ(entries[0].name, *c.device.portName) << label;
      EXPECT_EQ(entries[0].description, c.description) << label;
    }
    // Checked in every case, so only the two cable cases may rename.
    EXPECT_EQ(api.devices[0].written, c.written) << label;
    // The class is released in every case, including those that list nothing.
    EXPECT_TRUE(api.closed) << label;
  }
}

TEST(SetupApiPortList, TheNumberIsReadFromTheName) {
  // The number is the digit run right after an upper-case "COM"; what follows is ignored, so COM3a
  // gives 3.
  EXPECT_EQ(ComPortNumber("COM1"), 1);
  EXPECT_EQ(ComPortNumber("COM12"), 12);
  EXPECT_EQ(ComPortNumber("COM3a"), 3);
  EXPECT_EQ(ComPortNumber("COM"), std::nullopt);
  EXPECT_EQ(ComPortNumber("com3"), std::nullopt);
  EXPECT_EQ(ComPortNumber("LPT1"), std::nullopt);
  // A digit run too long for the type still yields a bounded number.
  EXPECT_LT(*ComPortNumber("COM99999999999999"), 1000000) << "no overflow";
}

TEST(SetupApiPortList, AMissingClassGivesAnEmptyListAndTheCapacityIsKept) {
  FakeSetupApi api;
  // A missing ports class gives 0 and no entries rather than an error code.
  api.classAvailable = false;
  api.devices = {{"COM1", {}, {}, {}}};
  std::vector<CommPortEntry> entries;
  EXPECT_EQ(EnumSetupApiPorts(api, entries, 16), 0);
  EXPECT_TRUE(entries.empty());

  api.classAvailable = true;
  api.devices = {{"COM1", {}, {}, {}}, {"COM2", {}, {}, {}}, {"COM3", {}, {}, {}}};
  // Capacity 2 against three devices: the walk stops after COM2, in device order.
  EXPECT_EQ(EnumSetupApiPorts(api, entries, 2), 2);
  EXPECT_EQ(entries.back().name, "COM2");
  EXPECT_TRUE(api.closed);
}

// The whole Windows list: the device list's rules under the list's own.
TEST(SetupApiPortList, FeedsThePortListRules) {
  // Adapts the fake API to SystemPortLister so CommPortEnum runs over the device-list rules; only
  // COM4 tests busy.
  class SetupApiLister final : public SystemPortLister {
   public:
    explicit SetupApiLister(FakeSetupApi& api) : api_(api) {}
    int32_t EnumSystemPorts(std::vector<CommPortEntry>& entries, size_t capacity) override {
      return EnumSetupApiPorts(api_, entries, capacity);
    }
    PortOpenResult TryOpen(const std::string& name) override {
      return name == "COM4" ? PortOpenResult::kBusy : PortOpenResult::kOpened;
    }
    std::string ProbeName(int number) const override { return "COM" + std::to_string(number); }

   private:
    FakeSetupApi& api_;
  };
  FakeSetupApi api;
  api.devices = {
      {"COM10", "USB Serial Port (COM10)", {}, {}},
      {"LPT1", "Printer Port (LPT1)", {}, {}},
      {"COM5", "Digi PKG-U (COM5)", {}, {}},
      {"COM4", "Norquil USB Serial Port (COM4)", "USB\\VID_0403&PID_8414\\NORQUIL_YBK", {}}};
  SetupApiLister system(api);
  std::vector<CommPortEntry> entries;
  // LPT1 is dropped, leaving 3 ports in number order.
  ASSERT_EQ(CommPortEnum(nullptr, entries, 16, false, system), 3);
  // COM4 takes the cable's name from the device list and " (busy)" from the open test; COM5's
  // "Digi PKG-U" is renamed by the list's own rules.
  EXPECT_EQ(entries[0].description, "COM4 Norquil YBK (busy)");
  EXPECT_EQ(entries[1].description, "COM5 Norquil USB Wq3");
  EXPECT_EQ(entries[2].description, "COM10 USB Serial Port");
}

}  // namespace
}  // namespace vesk::test
