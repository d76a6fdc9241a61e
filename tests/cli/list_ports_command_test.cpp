// veskbsl-cli list-ports: what it prints and its exit status.
#include "cli/commands/list_ports_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "support/fake_port_lister.h"

namespace vesk::test {
namespace {

struct Listed {
  int status;
  std::string out;
  std::string err;
};

// Runs ListPorts on the fake lister and captures the status and both streams, so the tests can
// compare exact text.
Listed List(FakePortLister& system, bool all, bool json) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = cli::ListPorts(system, all, json, out, err);
  return {status, out.str(), err.str()};
}

// COM10 and COM3 are listed, COM3 as busy; COM2 is not listed but opens when probed, and the tests
// below show it only appears with --all.
FakePortLister BenchPorts() {
  FakePortLister system;
  system.Add("COM10", "COM10 USB Serial Port", 10);
  system.Add("COM3", "COM3 Digi PKG-U", 3, PortOpenResult::kBusy);
  system.opens["COM2"] = PortOpenResult::kOpened;
  return system;
}

TEST(ListPortsCommand, PrintsTheListAsTheWindowShowsIt) {
  FakePortLister system = BenchPorts();
  Listed listed = List(system, false, false);
  EXPECT_EQ(listed.status, 0);
  // A busy port is followed by " (busy)", and COM3 comes before COM10, by port number rather than
  // by string order.
  EXPECT_EQ(listed.out, "COM3 Norquil USB Wq3 (busy)\nCOM10 USB Serial Port\n");

  system = BenchPorts();
  // With --all, the probed COM2 follows the listed ports with a generic description.
  listed = List(system, true, false);
  EXPECT_EQ(listed.out,
            "COM3 Norquil USB Wq3 (busy)\nCOM10 USB Serial Port\nCOM2 Communications Port\n");

  // A system with no ports still exits 0, printing a single line that says none were found.
  FakePortLister empty;
  listed = List(empty, true, false);
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "No Comm Ports Found\n");
}

TEST(ListPortsCommand, JsonHasOneObjectPerPort) {
  FakePortLister system = BenchPorts();
  const Listed listed = List(system, true, true);
  ASSERT_EQ(listed.status, 0);
  const nlohmann::json list = nlohmann::json::parse(listed.out);
  // All three ports come back as objects, in the same order as the text output, COM3 first and
  // COM2 last.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (nlohmann::json{{"name", "COM3"},
                                     {"description", "COM3 Norquil USB Wq3 (busy)"},
                                     {"number", 3},
                                     {"busy", true},
                                     {"denied", false}}));
  EXPECT_EQ(list[2]["name"], "COM2");
  EXPECT_EQ(list[2]["busy"], false);
  EXPECT_EQ(list[2]["denied"], false);

  // A port this user may not open is told apart from one another program holds.
  FakePortLister closed;
  // A denied port is reported with both busy and denied set, and its description ends " (no
  // permission)" instead of " (busy)".
  closed.Add("COM5", "COM5 USB Serial Port", 5, PortOpenResult::kDenied);
  const nlohmann::json denied = nlohmann::json::parse(List(closed, false, true).out);
  ASSERT_EQ(denied.size(), 1u);
  EXPECT_EQ(denied[0]["description"], "COM5 USB Serial Port (no permission)");
  EXPECT_EQ(denied[0]["busy"], true);
  EXPECT_EQ(denied[0]["denied"], true);

  FakePortLister empty;
  // No ports in JSON mode gives an empty array, not the text line.
  EXPECT_EQ(nlohmann::json::parse(List(empty, false, true).out), nlohmann::json::array());
}

TEST(ListPortsCommand, AnUnreadableDeviceListIsExitOne) {
  FakePortLister system;
  // A failing device list (result -5) gives kListPortsExitSystem, a complaint on standard error,
  // and a JSON object whose "exit" field repeats that status.
  system.listResult = -5;
  Listed listed = List(system, false, true);
  EXPECT_EQ(listed.status, cli::kListPortsExitSystem);
  EXPECT_NE(listed.err.find("could not be read"), std::string::npos) << listed.err;
  EXPECT_EQ(nlohmann::json::parse(listed.out)["exit"], cli::kListPortsExitSystem);

  // With --all, a probe that opens COM1 makes the run succeed even though the list itself could
  // not be read.
  system.opens["COM1"] = PortOpenResult::kOpened;
  listed = List(system, true, false);
  EXPECT_EQ(listed.status, 0) << "a probe found a port";
  EXPECT_EQ(listed.out, "COM1 Communications Port\n");
}

}  // namespace
}  // namespace vesk::test
