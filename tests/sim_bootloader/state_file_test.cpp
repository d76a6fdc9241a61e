// veskbsl-sim --state-file: a simulator stopped in the middle of an upload and started again
// powers up with the half-written flash, as a device does after a power cut, and the re-run of
// bsl-flash finishes the job.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim_process.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

// Reads JSON event lines from `fd` until one is an upload past half its total.
bool ReadUntilHalfUploaded(int fd) {
  std::string pending;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) {
      return false;
    }
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) {
      return false;
    }
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const auto event = nlohmann::json::parse(pending.substr(0, end), nullptr, false);
      if (event.is_object() && event.value("event", "") == "progress" &&
          event.value("step", "") == "upload" &&
          event.value("done", uint64_t{0}) * 2 > event.value("total", uint64_t{1})) {
        return true;
      }
    }
  }
}

TEST(SimStateFile, AnUploadCutByStoppingTheSimulatorIsFinishedAfterItsRestart) {
  TempDir dir;
  CliRunner cli(dir);
  const std::string link = dir.File("port");
  const std::string state = dir.File("device.state");
  const std::vector<std::string> device = {"--device",     "bootloader", "--start", "waiting",
                                           "--restart-ms", "100",        "--link",  link,
                                           "--state-file", state};
  auto withCheck = [&](std::vector<std::string> args) {
    args.insert(args.begin(), device.begin(), device.end());
    args.insert(args.end(), {"--expect-firmware", "embedded", "--dump-state"});
    return args;
  };

  {
    SimProcess sim(dir, device);
    ASSERT_TRUE(sim.Serving()) << sim.Stop();
    int events = -1;
    const pid_t flash =
        cli.Start({"bsl-flash", "--port", link, "--json", "--log", dir.File("first.log")}, &events);
    ASSERT_GT(flash, 0);
    const bool halfway = ReadUntilHalfUploaded(events);
    sim.Stop();  // the power goes in the middle of the upload
    ::close(events);
    const CliRun first = cli.Finish(flash);
    ASSERT_TRUE(halfway) << first.err;
    EXPECT_NE(first.status, 0) << first.out;
  }
  ASSERT_TRUE(std::filesystem::exists(state));
  EXPECT_FALSE(std::filesystem::exists(state + ".partial"));

  {
    // Powered up again: the half-written firmware is in flash, the boot loader waits.
    SimProcess sim(dir, withCheck({}));
    ASSERT_TRUE(sim.Serving()) << sim.Stop();
    const std::string described = sim.Stop();
    EXPECT_NE(described.find("boot loader waiting"), std::string::npos) << described;
    EXPECT_NE(described.find("flash DIFFERS from the image"), std::string::npos) << described;
  }

  {
    SimProcess sim(dir, withCheck({}));
    ASSERT_TRUE(sim.Serving()) << sim.Stop();
    const CliRun again = cli.Run({"bsl-flash", "--port", link, "--log", dir.File("again.log")});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    const std::string described = sim.Stop();
    EXPECT_NE(described.find("flash matches the image"), std::string::npos) << described;
  }

  // And the finished flash is what the next power-up finds.
  SimProcess sim(dir, withCheck({}));
  ASSERT_TRUE(sim.Serving()) << sim.Stop();
  const std::string described = sim.Stop();
  EXPECT_NE(described.find("flash matches the image"), std::string::npos) << described;
  EXPECT_NE(described.find("Boot-loader device: application"), std::string::npos) << described;
}

TEST(SimStateFile, AFileThatIsNoStateOfTheDeviceIsRefusedAtStart) {
  TempDir dir;
  const std::string state = dir.File("device.state");
  for (const std::string& text :
       {std::string("something else\n"), std::string("veskbsl-sim boot-loader flash\nFFFF\n")}) {
    WriteFile(state, text);
    SimProcess sim(dir,
                   {"--device", "bootloader", "--link", dir.File("port"), "--state-file", state});
    EXPECT_FALSE(sim.Serving());
    EXPECT_NE(sim.Stop().find("is no state of this device"), std::string::npos);
    EXPECT_EQ(ReadFile(state), text) << "the file is left as it was";
  }
}

}  // namespace
}  // namespace vesk::test
