// A simulated instrument's firmware being replaced through its boot loader: afterwards the new
// firmware answers again, holding its defaults and none of the settings of before.
#include <gtest/gtest.h>

#include "device/link/link_fixture.h"
#include "models/bootloader_device.h"
#include "support/cli_runner.h"

namespace vesk::test {
namespace {

TEST_F(LinkOnSim, NewFirmwareStartsWithItsDefaultsAfterTheBootLoader) {
  std::optional<sim::CommandLineDeviceConfig> config = sim::InstrumentPreset("br4");
  ASSERT_TRUE(config);
  sim::BootloaderOptions boot = sim::BootloaderOptionsForRow(15);
  boot.restartTime = std::chrono::milliseconds(100);
  server = std::make_unique<sim::DeviceServer>(
      std::make_unique<sim::InstrumentModel>(std::move(*config), boot));
  server->Start();

  // Its firmware runs, so only --force rewrites it.
  CliRunner cli(dir);
  // Its firmware runs and answers an empty line with its prompt: only --force rewrites it.
  const CliRun run = cli.Run({"bsl-flash", "--port", server->portPath(), "--device-type", "15",
                              "--force", "--log", dir.File("bsl.txt")});
  ASSERT_EQ(run.status, 0) << run.err;
  auto starts = [this] {
    return server->WithModel<sim::InstrumentModel>(
        [](sim::InstrumentModel& m) { return m.firmwareStarts(); });
  };
  ASSERT_TRUE(Eventually([&] { return starts() == 1; }));

  const std::map<std::string, std::string> defaults = {
      {"config", ""}, {"pvuser", ""}, {"sensor", "0"}, {"sn", ""}, {"tadj", ""}};
  EXPECT_EQ(server->WithModel<sim::InstrumentModel>(
                [](sim::InstrumentModel& m) { return m.device().settings(); }),
            defaults);
  EXPECT_EQ(server->WithModel<sim::InstrumentModel>(
                [](sim::InstrumentModel& m) { return m.device().config().userRecords->size(); }),
            0u);
  // The new firmware talks again at 9600 baud.
  link.ClearForNewRun();
  EXPECT_EQ(link.DPConnect(server->portPath(), kDefaultBaudIndex, 3, &found), 1);
  EXPECT_EQ(link.deviceType, 15);
}

}  // namespace
}  // namespace vesk::test
