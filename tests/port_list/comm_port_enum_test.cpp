// The port list's rules over a fake system: sorting, busy ports, find-all probing, product names.
#include "serial/comm_port_enum.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "log/vesk_log.h"
#include "serial/vesk_serial.h"
#include "support/fake_port_lister.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

using Open = PortOpenResult;

// Collects the descriptions in list order, suffixes such as " (busy)" included, so a whole list
// can be compared in one check.
std::vector<std::string> Descriptions(const std::vector<CommPortEntry>& entries) {
  std::vector<std::string> out;
  for (const CommPortEntry& e : entries) {
    out.push_back(e.description);
  }
  return out;
}

// True if the fake recorded any open attempt on `name`, whether from the busy test of a listed
// port or from find-all probing.
bool WasOpened(const FakePortLister& system, const std::string& name) {
  return std::find(system.opened.begin(), system.opened.end(), name) != system.opened.end();
}

TEST(CommPortEnum, SortsByNumberAndMarksHeldPortsBusy) {
  FakePortLister system;
  // Added out of order: the list must come back ordered by number, so COM10 follows COM4 instead
  // of sorting as text before COM3.
  system.Add("COM10", "COM10 USB Serial Port", 10);
  system.Add("COM3", "COM3 Communications Port", 3);
  system.Add("COM4", "COM4 USB Serial Port", 4, Open::kBusy);
  // A listed port that the open test reports absent is kept and shown as busy, not dropped.
  system.Add("COM1", "COM1 Communications Port", 1, Open::kAbsent);  // vanished since listing

  std::vector<CommPortEntry> entries;
  // Without find-all the return is the count of listed ports, here 4.
  EXPECT_EQ(CommPortEnum(nullptr, entries, 16, false, system), 4);
  EXPECT_EQ(Descriptions(entries),
            (std::vector<std::string>{"COM1 Communications Port (busy)", "COM3 Communications Port",
                                      "COM4 USB Serial Port (busy)", "COM10 USB Serial Port"}));
  EXPECT_EQ(entries[2].name, "COM4");
  EXPECT_EQ(entries[2].number, 4);
  EXPECT_TRUE(entries[2].busy);
  EXPECT_FALSE(entries[1].busy);
  // COM2 is not listed, so an open attempt on it could only come from probing.
  EXPECT_FALSE(WasOpened(system, "COM2")) << "no probing without find-all";
}

// A port this user may not open is no busy port: the list says which, listed or probed.
TEST(CommPortEnum, APortClosedToThisUserSaysNoPermission) {
  FakePortLister system;
  system.Add("COM3", "COM3 USB Serial Port", 3, Open::kDenied);
  system.Add("COM4", "COM4 USB Serial Port", 4, Open::kBusy);
  // Present only in `opens`, so COM5 can appear only through probing, with the generic
  // "Communications Port" text.
  system.opens["COM5"] = Open::kDenied;
  std::vector<CommPortEntry> entries;
  CommPortEnum(nullptr, entries, 16, true, system);
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0].description, "COM3 USB Serial Port (no permission)");
  // A denied port is marked busy as well, so a check of busy alone still treats it as unusable;
  // `denied` tells the two cases apart.
  EXPECT_TRUE(entries[0].busy);
  EXPECT_TRUE(entries[0].denied);
  EXPECT_EQ(entries[1].description, "COM4 USB Serial Port (busy)");
  EXPECT_FALSE(entries[1].denied);
  const auto probed = std::find_if(entries.begin(), entries.end(),
                                   [](const CommPortEntry& e) { return e.name == "COM5"; });
  ASSERT_NE(probed, entries.end());
  EXPECT_EQ(probed->description, "COM5 Communications Port (no permission)");
}

TEST(CommPortEnum, FindAllAppendsProbedPortsAfterTheSortedOnes) {
  FakePortLister system;
  system.Add("COM12", "COM12 USB Serial Port", 12);
  system.Add("COM1", "COM1 Communications Port", 1);
  system.opens["COM2"] = Open::kOpened;  // a port the device list missed
  system.opens["COM7"] = Open::kBusy;    // held: sharing violation and the like
  system.opens["COM9"] = Open::kAbsent;  // no such port

  std::vector<CommPortEntry> entries;
  // When probing runs, the return is 1, not the four entries the list ends up holding; the other
  // find-all tests expect the same.
  EXPECT_EQ(CommPortEnum(nullptr, entries, 16, true, system), 1);
  // Listed ports come first in number order, probed ones follow in probe order, and the absent
  // COM9 leaves no entry.
  EXPECT_EQ(
      Descriptions(entries),
      (std::vector<std::string>{"COM1 Communications Port", "COM12 USB Serial Port",
                                "COM2 Communications Port", "COM7 Communications Port (busy)"}));
  EXPECT_EQ(entries[3].number, 7);
  EXPECT_EQ(std::count(system.opened.begin(), system.opened.end(), "COM1"), 1)
      << "a listed port is not probed again";
  EXPECT_EQ(std::count(system.opened.begin(), system.opened.end(), "COM12"), 1);
  // Here probing reaches COM16, which is also the capacity, and goes no further.
  EXPECT_TRUE(WasOpened(system, "COM16"));
  EXPECT_FALSE(WasOpened(system, "COM17"));
}

TEST(CommPortEnum, AFullListIsNotProbed) {
  FakePortLister system;
  // Counting down hands the ports over unsorted, so the is_sorted check tests the list's own sort.
  for (int n = 20; n > 0; --n) {
    system.Add("COM" + std::to_string(n), "COM" + std::to_string(n) + " Port", n);
  }
  std::vector<CommPortEntry> entries;
  // Twenty listed ports against a capacity of 16 fill the list, and a full list leaves find-all
  // nothing to probe.
  EXPECT_EQ(CommPortEnum(nullptr, entries, 16, true, system), 16);
  ASSERT_EQ(entries.size(), 16u);
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                             [](const auto& a, const auto& b) { return a.number < b.number; }));
  EXPECT_EQ(system.opened.size(), 16u) << "only the busy test of the listed ports";
}

TEST(CommPortEnum, ProbingStopsWhenTheListFills) {
  FakePortLister system;
  system.Add("COM1", "COM1 Communications Port", 1);
  for (int n = 2; n <= 16; ++n) {
    system.opens["COM" + std::to_string(n)] = Open::kOpened;
  }
  std::vector<CommPortEntry> entries;
  // COM1 plus the probed COM2 and COM3 fill the capacity of 3, so COM4 is never tried.
  EXPECT_EQ(CommPortEnum(nullptr, entries, 3, true, system), 1);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.back().name, "COM3");
  EXPECT_FALSE(WasOpened(system, "COM4"));
}

TEST(CommPortEnum, WithoutADeviceListTheListIsBuiltByProbingAlone) {
  FakePortLister system;
  system.hasDeviceList = false;
  // The fake still opens COM3, so it is found by probing with the generic text even though
  // find-all is off.
  system.Add("COM3", "COM3 never asked for", 3);  // the device list must not be consulted
  system.opens["COM5"] = Open::kBusy;

  std::vector<CommPortEntry> entries;
  EXPECT_EQ(CommPortEnum(nullptr, entries, 16, false, system), 1);
  EXPECT_EQ(Descriptions(entries), (std::vector<std::string>{"COM3 Communications Port",
                                                             "COM5 Communications Port (busy)"}));

  system.opens.clear();
  EXPECT_EQ(CommPortEnum(nullptr, entries, 16, false, system), 1)
      << "the caller sees an empty list by its count";
  // The two entries from the first call are gone: the list is emptied before it is filled.
  EXPECT_TRUE(entries.empty());
}

TEST(CommPortEnum, ProductNamesOfTheRadioModemAndTheMakersCable) {
  struct Case {
    std::string description;
    Open open;
    std::string shown;
  };
  // Text holding "Digi PKG-U" or "MaxStream PKG-U" is replaced after the port name by the radio
  // modem's name, and " (busy)" still follows it; a description that already names the maker's
  // cable is kept although the mark is inside it.
  const Case cases[] = {
      {"COM5 Digi PKG-U", Open::kOpened, "COM5 Norquil USB Wq3"},
      {"COM5 MaxStream PKG-U Adapter", Open::kOpened, "COM5 Norquil USB Wq3"},
      {"COM5 Digi PKG-U", Open::kBusy, "COM5 Norquil USB Wq3 (busy)"},
      {"COM5 digi pkg-u", Open::kOpened, "COM5 digi pkg-u"},  // the marks are case-sensitive
      {"COM5 Norquil YBK [Digi PKG-U]", Open::kOpened, "COM5 Norquil YBK [Digi PKG-U]"},
  };
  for (const Case& c : cases) {
    FakePortLister system;
    system.Add("COM5", c.description, 5, c.open);
    std::vector<CommPortEntry> entries;
    ASSERT_EQ(CommPortEnum(nullptr, entries, 16, false, system), 1);
    EXPECT_EQ(entries.at(0).description, c.shown) << c.description;
  }
}

TEST(CommPortEnum, TextsAreCutToTheirFields) {
  FakePortLister system;
  // Seventy characters after "COM4 " overrun the description field, so the cut is visible.
  const std::string longText(70, 'x');
  system.Add("COM4", "COM4 " + longText, 4, Open::kBusy);
  system.Add("COM" + std::string(30, '9'), "short", 5);
  std::vector<CommPortEntry> entries;
  ASSERT_EQ(CommPortEnum(nullptr, entries, 16, false, system), 2);
  // Descriptions are cut to 63 characters; when the text already fills them, busy is set but "
  // (busy)" is not appended.
  EXPECT_EQ(entries[0].description, ("COM4 " + longText).substr(0, 63))
      << "no room is left for \" (busy)\"";
  EXPECT_TRUE(entries[0].busy);
  // "COM" plus 30 nines is cut to 23 characters; the number 5 comes from the lister, not from the
  // name.
  EXPECT_EQ(entries[1].name.size(), 23u);
}

// The port the window lends to the list: it is never opened, only its log and name are used.
class UnusedBackend final : public SerialBackend {
 public:
  // Open fails with an I/O-device error and IsOpen is false, so the carrier never counts as open;
  // every other call does nothing.
  PortError Open(const std::string&, uint32_t) override { return {kPortErrorIoDevice, "", {}}; }
  bool IsOpen() const override { return false; }
  long Handle() const override { return 0; }
  PortError Close() override { return {}; }
  PortTransfer Read(char*, size_t) override { return {}; }
  PortTransfer Write(const char*, size_t) override { return {}; }
  PortError SetBaud(uint32_t) override { return {}; }
  void PurgeInput() override {}
  bool WaitReadable(std::chrono::milliseconds) override { return false; }
};

TEST(CommPortEnum, AFailedDeviceListIsLoggedAndProbingStillRuns) {
  TempDir dir;
  VeskLog log(dir.File("log.txt").c_str(), 1, false);
  UnusedBackend backend;
  VeskSerial carrier(backend, &log);
  carrier.portName = "COM3";
  FakePortLister system;
  // The fake's device list fails with -5.
  system.listResult = -5;

  std::vector<CommPortEntry> entries;
  // A failed device list without find-all returns -1 and an empty list, and the failure is logged
  // under the carrier's port name with the code written as 5.
  EXPECT_EQ(CommPortEnum(&carrier, entries, 16, false, system), -1);
  EXPECT_TRUE(entries.empty());
  EXPECT_NE(ReadFile(log.path()).find("COM3: CommPortEnum failed with MSWin error: \"5\""),
            std::string::npos)
      << ReadFile(log.path());

  system.opens["COM2"] = Open::kOpened;
  // With find-all on, the same failing device list still yields the probed port; no carrier is
  // passed here.
  EXPECT_EQ(CommPortEnum(nullptr, entries, 16, true, system), 1)
      << "probing finds what the device list could not say";
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].description, "COM2 Communications Port");
}

TEST(CommPortEnum, ACapacityOfZeroIsRefused) {
  FakePortLister system;
  system.Add("COM1", "COM1 Communications Port", 1);
  // A stale entry shows that even a refused call empties the list.
  std::vector<CommPortEntry> entries{{"stale", "stale", 9, false}};
  // Capacity 0 is refused with -11 before any port is opened.
  EXPECT_EQ(CommPortEnum(nullptr, entries, 0, true, system), -11);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(system.opened.empty());
}

}  // namespace
}  // namespace vesk::test
