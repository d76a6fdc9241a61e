// The port list as the window shows it, built by the program's port-list rules over a fake
// system: sorted by number, busy ports marked, find-all probing, the radio modem's name.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>
#include <map>
#include <set>

#include "serial/comm_port_enum.h"
#include "ui/main_window/tfrm_main.h"
#include "window_fixture.h"

namespace vesk::test {
namespace {

class FakeSystem : public SystemPortLister {
 public:
  std::vector<CommPortEntry> devices;    // unsorted, as the system lists them
  std::set<std::string> held;            // open fails: another program has it
  std::map<int, PortOpenResult> probes;  // find-all: what opening COMn gives
  int32_t EnumSystemPorts(std::vector<CommPortEntry>& entries, size_t capacity) override {
    entries = devices;
    if (entries.size() > capacity) {
      entries.resize(capacity);
    }
    return static_cast<int32_t>(entries.size());
  }
  PortOpenResult TryOpen(const std::string& name) override {
    for (const CommPortEntry& device : devices) {
      if (device.name == name) {
        return held.count(name) != 0 ? PortOpenResult::kBusy : PortOpenResult::kOpened;
      }
    }
    for (const auto& [number, result] : probes) {
      if (ProbeName(number) == name) {
        return result;
      }
    }
    return PortOpenResult::kAbsent;
  }
  std::string ProbeName(int number) const override { return "COM" + std::to_string(number); }
};

CommPortEntry Com(int number, const std::string& friendly) {
  const std::string name = "COM" + std::to_string(number);
  return {name, name + " " + friendly, number};
}

std::vector<std::string> Shown(const TfrmMain& window) {
  std::vector<std::string> items;
  for (int i = 0; i < window.cbCommPort->count(); ++i) {
    items.push_back(window.cbCommPort->itemText(i).toStdString());
  }
  return items;
}

class PortListTest : public testing::Test {
 protected:
  std::unique_ptr<TfrmMain> ShowWindow() {
    MainWindowOptions options = FakeOptions(fakes_);
    options.listPorts = [this](VeskLog*, std::vector<CommPortEntry>& entries, size_t capacity,
                               bool findAll) {
      return CommPortEnum(nullptr, entries, capacity, findAll, system_);
    };
    auto window = std::make_unique<TfrmMain>(std::move(options));
    window->show();
    return window;
  }
  FakeSystem system_;
  WindowFakes fakes_;
};

TEST_F(PortListTest, SortedBusyAndNamed) {
  ResetStoredValues({.commPort = "COM10"});
  system_.devices = {Com(10, "USB Serial Port"), Com(3, "Communications Port"),
                     Com(5, "Digi PKG-U"), Com(4, "USB Serial Port")};
  system_.held = {"COM4"};
  auto window = ShowWindow();
  EXPECT_EQ(Shown(*window),
            (std::vector<std::string>{"COM3 Communications Port", "COM4 USB Serial Port (busy)",
                                      "COM5 Norquil USB Wq3", "COM10 USB Serial Port"}));
  // The stored port is found where the sort put it.
  EXPECT_EQ(window->state().selectedPortIndex, 3);
  EXPECT_EQ(window->cbCommPort->currentText(), "COM10 USB Serial Port");
  window->close();
}

TEST_F(PortListTest, FindAllAddsProbedPortsAfterTheListedOnes) {
  ResetStoredValues({.findAllComms = 1});
  system_.devices = {Com(4, "USB Serial Port")};
  system_.probes = {
      {2, PortOpenResult::kOpened}, {7, PortOpenResult::kBusy}, {9, PortOpenResult::kAbsent}};
  auto window = ShowWindow();
  EXPECT_EQ(Shown(*window),
            (std::vector<std::string>{"COM4 USB Serial Port", "COM2 Communications Port",
                                      "COM7 Communications Port (busy)"}));
  // Without find-all, the next drop-down lists what the system lists.
  window->ForceFindAllCommPorts1->trigger();
  window->cbCommPortDropDown();
  EXPECT_EQ(Shown(*window), (std::vector<std::string>{"COM4 USB Serial Port"}));
  window->close();
}

}  // namespace
}  // namespace vesk::test
