// veskbsl-sim --state-file: a simulator stopped in the middle of an upload and started again
// powers up with the half-written flash, as a device does after a power cut, and the re-run of
// bsl-flash finishes the job.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim_process.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

// Reads JSON event lines from `fd` until `wanted` says yes to one; false when the program ended
// or went quiet first.
bool ReadEventsUntil(int fd, const std::function<bool(const nlohmann::json&)>& wanted) {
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
      if (event.is_object() && wanted(event)) {
        return true;
      }
    }
  }
}

// bsl-flash's events until one is an upload past half its total.
bool ReadUntilHalfUploaded(int fd) {
  return ReadEventsUntil(fd, [](const nlohmann::json& event) {
    return event.value("event", "") == "progress" && event.value("step", "") == "upload" &&
           event.value("done", uint64_t{0}) * 2 > event.value("total", uint64_t{1});
  });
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

// A digital sensor keeps its flash and its settings: the simulator stopped in the middle of an
// update's upload powers up again with the sensor in its boot loader, and the re-run of the update
// finishes the job (through a stray answer and a refused frame of the sensor's boot loader) and
// gives the sensor back the address and serial number it had, which only the state file knew.
TEST(SimStateFile, ASensorCutMidUpdateIsFinishedAfterItsRestart) {
  TempDir dir;
  CliRunner cli(dir);
  cli.env.push_back("XDG_DATA_HOME=" + dir.File("data"));
  const std::string link = dir.File("port");
  const std::string state = dir.File("sensor.state");
  const std::vector<std::string> device = {"--device", "pelmirat-omb3", "--link",
                                           link,       "--state-file",  state};
  {
    std::vector<std::string> first = device;
    first.insert(first.end(), {"--sensor-address", "3", "--sensor-serial", "R3-77"});
    SimProcess sim(dir, first);
    ASSERT_TRUE(sim.Serving()) << sim.Stop();
    int events = -1;
    const pid_t update =
        cli.Start({"update", "--port", link, "--json", "--log", dir.File("first.log")}, &events);
    ASSERT_GT(update, 0);
    int progressDuringUpload = -1;
    const bool uploading = ReadEventsUntil(events, [&](const nlohmann::json& event) {
      if (event.value("text", "") == "Uploading new firmware code...") {
        progressDuringUpload = 0;
      } else if (progressDuringUpload >= 0 && event.value("event", "") == "progress") {
        ++progressDuringUpload;
      }
      return progressDuringUpload >= 3;
    });
    sim.Stop();  // the power goes in the middle of the upload
    ::close(events);
    const CliRun first_run = cli.Finish(update);
    ASSERT_TRUE(uploading) << first_run.err;
    EXPECT_NE(first_run.status, 0) << first_run.out;
  }

  std::vector<std::string> again = device;
  again.insert(again.end(), {"--stray-answer", "W:4", "--refuse-frame", "W:5", "--dump-state"});
  SimProcess sim(dir, again);
  ASSERT_TRUE(sim.Serving()) << sim.Stop();
  const CliRun run = cli.Run({"update", "--port", link, "--yes", "--log", dir.File("again.log")});
  const std::string described = sim.Stop();
  EXPECT_EQ(run.status, 0) << run.out << run.err << described;
  for (const char* expected :
       {"address '3'", "serial number \"R3-77\"", "firmware running (rewritten)", "post: Code Good",
        "stray answers sent 1", "; refused 1,"}) {
    EXPECT_NE(described.find(expected), std::string::npos) << expected << "\n" << described;
  }
}

// An instrument keeps its settings without power: what `restore` sent before the simulator was
// stopped is what `backup` reads after it started again.
TEST(SimStateFile, AnInstrumentKeepsItsRestoredSettingsAcrossARestart) {
  TempDir dir;
  CliRunner cli(dir);
  const std::string link = dir.File("port");
  const std::vector<std::string> device = {"--device", "rp",           "--link",
                                           link,       "--state-file", dir.File("rp.state")};
  const std::string saved = dir.File("saved.settings.txt");
  const auto backup = [&](const std::string& file) {
    SimProcess sim(dir, device);
    EXPECT_TRUE(sim.Serving()) << sim.Stop();
    const CliRun run =
        cli.Run({"backup", "--port", link, "--file", file, "--log", dir.File("log")});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    sim.Stop();
  };
  backup(saved);
  std::string settings = ReadFile(saved);
  for (const auto& [from, to] :
       {std::pair{"contr=\"12\"", "contr=\"7\""}, std::pair{"units=\"2\"", "units=\"1\""}}) {
    const size_t at = settings.find(from);
    ASSERT_NE(at, std::string::npos) << from << "\n" << settings;
    settings.replace(at, std::string(from).size(), to);
  }
  WriteFile(saved, settings);
  {
    SimProcess sim(dir, device);
    ASSERT_TRUE(sim.Serving()) << sim.Stop();
    const CliRun run =
        cli.Run({"restore", "--port", link, "--file", saved, "--log", dir.File("log")});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    sim.Stop();  // the power goes
  }

  const std::string after = dir.File("after.settings.txt");
  backup(after);
  const std::string read = ReadFile(after);
  EXPECT_NE(read.find("contr=\"7\""), std::string::npos) << read;
  EXPECT_NE(read.find("units=\"1\""), std::string::npos) << read;
}

}  // namespace
}  // namespace vesk::test
