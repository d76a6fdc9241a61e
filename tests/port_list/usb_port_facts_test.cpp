// How the Linux device list's ports are named and numbered.
#include "serial/usb_port_facts.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

TEST(UsbPortFacts, DescribesPortsFromTheirUsbProductText) {
  struct Case {
    PortFacts facts;
    std::string description;
    int32_t number;
  };
  const Case cases[] = {
      {{"/dev/ttyUSB0", true, 0x0403, 0x6001, "A600XYZ", "FT232R USB UART"},
       "/dev/ttyUSB0 FT232R USB UART",
       101},
      {{"/dev/ttyS0", false, 0, 0, "", ""}, "/dev/ttyS0 Communications Port", 1},
      {{"/dev/ttyS15", false, 0, 0, "", ""}, "/dev/ttyS15 Communications Port", 16},
      {{"/dev/ttyACM1", true, 0x2341, 0x0043, "", ""}, "/dev/ttyACM1 Communications Port", 202},
      {{"/dev/ttyAMA0", false, 0, 0, "", ""}, "/dev/ttyAMA0 Communications Port", 301},
      // The maker's cable: its product id and the mark in its serial number.
      {{"/dev/ttyUSB1", true, 0x0403, 0x8414, "NORQUIL_YBK[A12]", "Norquil USB Serial"},
       "/dev/ttyUSB1 Norquil YBK [A12]",
       102},
      {{"/dev/ttyUSB1", true, 0x0403, 0x8414, "NORQUIL_YBK", "Norquil USB Serial"},
       "/dev/ttyUSB1 Norquil YBK",
       102},
      {{"/dev/ttyUSB1", true, 0x0403, 0x8414, "A600XYZ", "Norquil USB Serial"},
       "/dev/ttyUSB1 Norquil USB Serial",
       102},
      {{"/dev/ttyUSB1", true, 0x0403, 0x6001, "NORQUIL_YBK", "FT232R USB UART"},
       "/dev/ttyUSB1 FT232R USB UART",
       102},
      // The radio modem keeps its product text here; the list's rules rename it.
      {{"/dev/ttyUSB2", true, 0x0403, 0x6001, "", "MaxStream PKG-U"},
       "/dev/ttyUSB2 MaxStream PKG-U",
       103},
  };
  for (const Case& c : cases) {
    const std::optional<CommPortEntry> entry = DescribePort(c.facts);
    ASSERT_TRUE(entry) << c.facts.path;
    EXPECT_EQ(entry->name, c.facts.path);
    EXPECT_EQ(entry->description, c.description);
    EXPECT_EQ(entry->number, c.number) << c.facts.path;
  }
}

TEST(UsbPortFacts, APathThatDoesNotFitTheNameFieldIsLeftOut) {
  EXPECT_FALSE(DescribePort({"/dev/serial/by-id/usb-FTDI_FT232R-if00", true, 0, 0, "", ""}));
  EXPECT_FALSE(DescribePort({"", false, 0, 0, "", ""}));
}

TEST(UsbPortFacts, ProbedPathsNumberAsTheListDoes) {
  // Find-all skips a number that is already listed, so a probed path and the same path from the
  // device list must agree on it.
  for (int n = 1; n <= 16; ++n) {
    EXPECT_EQ(PortNumberOfPath(ProbePathForNumber(n)), n) << ProbePathForNumber(n);
  }
  EXPECT_EQ(ProbePathForNumber(1), "/dev/ttyS0");
}

}  // namespace
}  // namespace vesk::test
