// veskbsl-cli bsl-flash against the simulated device: what lands in flash, what the user reads,
// the JSON events, the exit status and the log; the checks before anything is erased (the image
// against the memory map, a running firmware, --dry-run) and the check of the restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "bsl/embedded_firmware.h"
#include "bsl/ti_text.h"
#include "host_fixture.h"
#include "models/instrument_kinds.h"
#include "models/instrument_model.h"
#include "support/cli_runner.h"

namespace vesk::test {
namespace {

// A device whose update was interrupted: its boot loader waits for a connection.
sim::BootloaderOptions Rescue(int row) {
  auto options = sim::BootloaderOptionsForRow(row);
  options.start = sim::BootloaderMode::kWaiting;
  return options;
}

class BslFlashCli : public testing::Test {
 protected:
  void StartDevice(sim::BootloaderOptions options, sim::ServerOptions serverOptions = {}) {
    // Every device started here restarts after 100 ms, so the restart check after a flash finishes
    // quickly; a later call replaces the previous server.
    options.restartTime = std::chrono::milliseconds(100);
    server = std::make_unique<sim::DeviceServer>(
        std::make_unique<sim::BootloaderDevice>(std::move(options)), std::move(serverOptions));
    server->Start();
  }

  // Lists where the flash differs from the image's text and vectors, plus a note when any byte was
  // written without being erased first. An empty list means no difference was found.
  std::vector<std::string> FlashDifferences(const FirmwareImage& image) {
    return server->WithModel<sim::BootloaderDevice>([&](sim::BootloaderDevice& d) {
      auto differences = sim::CompareWithImage(d.flash(), image.imageText, image.vectors);
      if (d.flash().dirtyBytes() != 0) {
        differences.push_back("written over unerased flash");
      }
      return differences;
    });
  }

  // Parses the output as one JSON object per line. When the last line has no newline, find gives
  // npos and substr takes the rest. An empty line would fail to parse, so the output must hold
  // nothing after its last object or newline.
  static std::vector<nlohmann::json> Events(const std::string& out) {
    std::vector<nlohmann::json> events;
    size_t begin = 0;
    while (begin < out.size()) {
      const size_t end = out.find('\n', begin);
      events.push_back(nlohmann::json::parse(out.substr(begin, end - begin)));
      begin = end == std::string::npos ? out.size() : end + 1;
    }
    return events;
  }

  // What the device was sent apart from the questions that ask what answers (carriage returns
  // and "get -ver", which change nothing).
  std::string ReceivedBesidesQuestions() const {
    std::string received = server->Received();
    // Every "get -ver" (8 characters) is cut out before the carriage returns are removed; for
    // example, "\rget -ver\r" becomes empty.
    for (size_t at; (at = received.find("get -ver")) != std::string::npos;) {
      received.erase(at, 8);
    }
    std::erase(received, '\r');
    return received;
  }

  // An instrument running its own firmware, its boot loader behind "boot OIEM".
  void StartInstrument(const std::string& kind) {
    // The preset must exist for kind, since it is dereferenced. Its version word picks the
    // boot-loader row, so the boot loader matches the instrument's own kind.
    sim::CommandLineDeviceConfig config = *sim::InstrumentPreset(kind);
    auto boot = sim::BootloaderOptionsForRow(FindDeviceTypeByCode(config.versionWord));
    boot.restartTime = std::chrono::milliseconds(100);
    server = std::make_unique<sim::DeviceServer>(
        std::make_unique<sim::InstrumentModel>(std::move(config), std::move(boot)));
    server->Start();
  }

  TempDir dir;
  CliRunner cli{dir};
  std::unique_ptr<sim::DeviceServer> server;
};

// A waiting boot loader is flashed with the embedded image. The JSON stream must begin with a
// start event and end with done, and it must include a probe that found the waiting loader, a
// connected event for version 21 and progress for erase and upload.
TEST_F(BslFlashCli, EmbeddedImageWithJsonEvents) {
  StartDevice(Rescue(kDigitalSensorDeviceType));
  const std::string logPath = dir.File("flash.log");
  const CliRun run =
      cli.Run({"bsl-flash", "--port", server->portPath(), "--json", "--log", logPath});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");

  FirmwareImage image;
  ASSERT_EQ(LoadEmbeddedFirmware(image), 0);
  EXPECT_EQ(FlashDifferences(image), std::vector<std::string>{});

  const auto events = Events(run.out);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front()["event"], "start");
  EXPECT_EQ(events.front()["image"], "OMB-3 3.26");
  EXPECT_EQ(events.front()["deviceType"], 10);
  EXPECT_EQ(events.front()["baud"], 9600);
  EXPECT_EQ(events.back()["event"], "done");
  EXPECT_EQ(events.back()["vectorsAcknowledged"], true);
  EXPECT_EQ(events.back()["restart"], "command-line") << "the new firmware answers";
  bool probed = false;
  for (const auto& e : events) {
    probed = probed || (e["event"] == "probe" && e["answered"] == "boot-loader-waiting");
  }
  EXPECT_TRUE(probed);
  std::map<std::string, int> progress;
  bool connected = false;
  for (const auto& e : events) {
    if (e["event"] == "progress") {
      ++progress[e["step"].get<std::string>()];
      EXPECT_LE(e["done"].get<uint64_t>(), e["total"].get<uint64_t>());
    }
    connected = connected || (e["event"] == "connected" && e["bootLoaderVersion"] == 21);
  }
  EXPECT_TRUE(connected);
  // Erase must report more than one step and upload more than 100, so progress arrives in many
  // events rather than one at the end.
  EXPECT_GT(progress["erase-flash"], 1);
  EXPECT_GT(progress["upload"], 100);

  // The file named by --log must hold both the engine's connect line and the command line tool's
  // success line.
  const std::string logText = ReadFile(logPath);
  EXPECT_NE(logText.find("VeskBSL: BSLConnect connected to device running VeskBSL version 21"),
            std::string::npos);
  EXPECT_NE(logText.find("veskbsl-cli: Successfully updated firmware in "), std::string::npos);
}

TEST_F(BslFlashCli, TwentyBitFileWithPlainOutput) {
  // The file name names the Brinel 4 (row 15): five-digit addresses at 57600 baud.
  const std::string file = dir.File("BR4 2.10.txt");
  // The @10000 segment lies above 0xFFFF, so the image needs addresses wider than 16 bits; @FFFE
  // holds the reset vector.
  WriteFile(file, "@2100\n31 40 00 31 B2 40 80 5A\n@10000\n01 02 03 04\n@FFFE\n00 21\nq\n");
  StartDevice(Rescue(15));
  const CliRun run = cli.Run(
      {"bsl-flash", "--port", server->portPath(), "--firmware", file, "--log", dir.File("log")});
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  FirmwareImage image;
  // The same file is loaded as the expected image. This loader reports success as 1, while
  // LoadEmbeddedFirmware reports 0.
  ASSERT_EQ(BSLLoadTIFile(image, file, nullptr), 1);
  EXPECT_EQ(FlashDifferences(image), std::vector<std::string>{});
  EXPECT_NE(run.out.find("Writing BR4 2.10 to the Brinel 4 on "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("57600 baud"), std::string::npos);
  EXPECT_NE(run.out.find("Connected to VeskBSL version 21\n"), std::string::npos);
  EXPECT_NE(run.out.find("Successfully updated firmware in "), std::string::npos);
  EXPECT_NE(run.out.find("The device restarted: its own firmware's command line answers"),
            std::string::npos);
  EXPECT_EQ(run.out.find('\r'), std::string::npos);  // no bar redraws into a file
}

// Each case reshapes the device or the server, runs bsl-flash and checks the exit status. The
// message, with PORT replaced by the port path, must appear both on stderr and in the default
// error log.
TEST_F(BslFlashCli, FailuresSayWhatWentWrong) {
  struct Case {
    const char* name;
    std::function<void(sim::BootloaderOptions&, sim::ServerOptions&)> device;
    std::vector<std::string> extraArgs;
    bool missingPort;
    int status;
    std::string message;
  };
  const std::string badFile = dir.File("broken.txt");
  WriteFile(badFile, "not a firmware file\n");
  // Makes the simulated device start in its own firmware instead of the waiting boot loader.
  const auto running = [](sim::BootloaderOptions& o) {
    o.start = sim::BootloaderMode::kApplication;
  };
  // silentAfterBytes 0 means nothing answers at all, while 200 cuts the line partway, which the
  // expected message places during the erase.
  const Case cases[] = {
      {"no boot loader",
       [&](auto& o, auto&) {
         running(o);
         o.hasBootLoader = false;
       },
       {"--force"},
       false,
       5,
       "does not have a working firmware loader: it reported \"VeskBSL MISSING\""},
      {"no such port", [](auto&, auto&) {}, {}, true, 4, ": there is no such port"},
      {"broken file",
       [](auto&, auto&) {},
       {"--firmware", badFile},
       false,
       2,
       "The file \"broken.txt\" is not a valid firmware file."},
      {"wrong memory map",
       [](auto&, auto&) {},
       {"--device-type", "0"},
       false,
       7,
       "The device refused a command while erasing the flash memory (error -1)."},
      {"pulled cable",
       [](auto&, auto& s) { s.faults.silentAfterBytes = 200; },
       {},
       false,
       8,
       "The device stopped answering while erasing the flash memory (error -21)."},
      {"nothing attached",
       [](auto&, auto& s) { s.faults.silentAfterBytes = 0; },
       {},
       false,
       11,
       "Nothing answered on "},
      {"waiting boot loader at another speed",
       [](auto&, auto&) {},
       {"--baud", "57600"},
       false,
       6,
       "answered on PORT at 9600 baud, but not at the 57600 baud tried"},
      {"started boot loader at another speed",
       [&](auto& o, auto&) { running(o); },
       {"--baud", "19200", "--force"},
       false,
       6,
       "started its boot loader, but the boot loader did not answer at the 19200 baud tried"},
      {"firmware refuses boot",
       [&](auto& o, auto&) {
         running(o);
         o.refuseBoot = true;
       },
       {"--force"},
       false,
       6,
       "refused to start its boot loader (it answered \"ERROR\")"},
      {"noisy line",
       [](auto&, auto& s) { s.faults.corruptRate = 0.01; },
       {},
       false,
       12,
       "Transmission errors on the line while "},
  };
  // XDG_DATA_HOME points into the temporary directory, so without --log the tool writes its
  // default error log under it, at the path built below.
  const std::string dataHome = dir.File("data");
  cli.env = {"XDG_DATA_HOME=" + dataHome};
  const std::string defaultLog =
      dataHome + "/Norquil/VeskBSL/OMB-3 Rain Gauge Firmware Updater.errors.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = Rescue(kDigitalSensorDeviceType);
    sim::ServerOptions serverOptions;
    c.device(options, serverOptions);
    StartDevice(options, serverOptions);
    const std::string port = c.missingPort ? dir.File("no-such-port") : server->portPath();
    std::vector<std::string> args = {"bsl-flash", "--port", port};
    args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
    const CliRun run = cli.Run(args);
    std::string message = c.message;
    // Only the first PORT is replaced, and only one case uses it.
    if (const size_t at = message.find("PORT"); at != std::string::npos) {
      message.replace(at, 4, port);
    }
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    // The desktop program's log in the data folder, with what the user was told.
    const std::string logText = ReadFile(defaultLog);
    EXPECT_NE(logText.find("ErrorOK Told User:: "), std::string::npos);
    EXPECT_NE(logText.find(message), std::string::npos);
    // Each case gets a fresh server, and the old one is destroyed before the next is made.
    server.reset();
  }
}

// Refusals that must come before anything is erased: the device keeps its firmware.
TEST_F(BslFlashCli, RefusesBeforeErasingAnything) {
  // A segment below the sensor's flash (0x8000): the boot loader would refuse it only after
  // the erase.
  const std::string misfit = dir.File("OMB-3 3.27.txt");
  WriteFile(misfit, "@7000\n31 40 00 31\n@FFFE\n00 80\nq\n");
  struct Case {
    const char* name;
    sim::BootloaderMode start;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Status 10 is the image check, which comes first even with --force; 13 is a running firmware
  // without --force, which a dry run reports too.
  const Case cases[] = {
      {"image does not fit",
       sim::BootloaderMode::kWaiting,
       {"--firmware", misfit},
       10,
       "the firmware segment at 0x7000 (4 bytes) lies below the device's flash"},
      {"image does not fit, even forced",
       sim::BootloaderMode::kApplication,
       {"--firmware", misfit, "--force"},
       10,
       "Nothing was sent to the device."},
      {"running firmware",
       sim::BootloaderMode::kApplication,
       {},
       13,
       "The device's own firmware answers on "},
      {"running firmware, dry run",
       sim::BootloaderMode::kApplication,
       {"--dry-run"},
       13,
       "Use veskbsl-cli update, which saves and restores them, or give --force"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto options = Rescue(kDigitalSensorDeviceType);
    // The case's start mode overrides the waiting mode that Rescue sets.
    options.start = c.start;
    StartDevice(options);
    std::vector<std::string> args = {"bsl-flash", "--port", server->portPath(), "--log",
                                     dir.File("log")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = cli.Run(args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Carriage returns and "get -ver" are the only bytes allowed, so no erase or write command may
    // have been sent.
    EXPECT_EQ(ReceivedBesidesQuestions(), "") << "only carriage returns may reach the device";
    server->WithModel<sim::BootloaderDevice>([&](sim::BootloaderDevice& d) {
      EXPECT_EQ(d.mode(), c.start);
      EXPECT_EQ(d.flash().erasedSegments().size(), 0u);
      return 0;
    });
    server.reset();
  }
}

// The port is reached through a symlink of at least 70 characters. The dry run must name that path
// as given and describe the erase and the writes, without sending anything or connecting.
TEST_F(BslFlashCli, DryRunSaysWhatWouldHappenAndChangesNothing) {
  StartDevice(Rescue(kDigitalSensorDeviceType));
  // Reached through a path as long as the ones under /dev/serial/by-id.
  const std::string folder = dir.File("usb-Norquil_Devices_Serial_Cable_A1B2C3D4-if00");
  std::filesystem::create_directory(folder);
  const std::string port = folder + "/port0";
  // A shorter path fails here instead of quietly weakening the test.
  ASSERT_GE(port.size(), 70u);
  std::filesystem::create_symlink(server->portPath(), port);
  const CliRun run = cli.Run({"bsl-flash", "--port", port, "--dry-run", "--log", dir.File("log")});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("A VeskBSL boot loader waits for a connection on " + port),
            std::string::npos)
      << run.out;
  // With no --firmware, these amounts follow from the embedded image and the device type's memory
  // map.
  EXPECT_NE(run.out.find("Would erase 3 INFO segments of 64 bytes from 1000 and the flash from "
                         "8000 to F9FF."),
            std::string::npos);
  EXPECT_NE(run.out.find("Would write @08000 31232 bytes, @0FE00 448 bytes, @0FFC0 32 bytes, "
                         "then the 16 vectors"),
            std::string::npos);
  EXPECT_EQ(ReceivedBesidesQuestions(), "");
  server->WithModel<sim::BootloaderDevice>([](sim::BootloaderDevice& d) {
    EXPECT_EQ(d.mode(), sim::BootloaderMode::kWaiting) << "still unconnected";
    return 0;
  });
  server.reset();

  // Nothing on the line: the dry run says so with the same status a real run would have.
  sim::ServerOptions silent;
  silent.faults.silentAfterBytes = 0;
  StartDevice(Rescue(kDigitalSensorDeviceType), silent);
  const CliRun nothing =
      cli.Run({"bsl-flash", "--port", server->portPath(), "--dry-run", "--log", dir.File("log")});
  // Status 11 is the same as in the "nothing attached" case of a real run.
  EXPECT_EQ(nothing.status, 11) << nothing.out << nothing.err;
  EXPECT_NE(nothing.err.find("Nothing answered on "), std::string::npos);
}

// With --force, a device started in its own firmware ends with the embedded image in flash, and
// the last event must report a command-line restart.
TEST_F(BslFlashCli, RunningFirmwareIsRewrittenOnlyWithForce) {
  auto options = Rescue(kDigitalSensorDeviceType);
  options.start = sim::BootloaderMode::kApplication;
  StartDevice(options);
  const CliRun run = cli.Run(
      {"bsl-flash", "--port", server->portPath(), "--force", "--json", "--log", dir.File("log")});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  FirmwareImage image;
  ASSERT_EQ(LoadEmbeddedFirmware(image), 0);
  EXPECT_EQ(FlashDifferences(image), std::vector<std::string>{});
  const auto events = Events(run.out);
  EXPECT_EQ(events.back()["restart"], "command-line");
}

// Instruments ignore a bare carriage return but answer their command line: a running one is
// never taken for a silent line, and another kind's is not rewritten even with --force.
TEST_F(BslFlashCli, RunningInstrumentsAreNotRewritten) {
  struct Case {
    const char* kind;
    const char* told;  // how the dry run names the device
  };
  const Case cases[] = {
      {"rp", "a RJ8 Pro (RP 1.12)"},
      {"qk37", "a Solvane QK-37 (QK37 2.10)"},
      {"sx", "a Stomavex (SX 1.20)"},
      {"hyig", "a Hygrelle IG (HYIG 1.05)"},
      {"siphorax", "a Siphorax (SIPHORAX 1.00)"},
      {"br4", "a Brinel 4 (BR4 2.10)"},
      {"pl", "a Pelmirat (PL 1.35)"},
      {"ktp", "a Brinel KTP (KTP 1.30)"},
      {"paltrix", "a paltrix (PALTRIX 1.00)"},
      {"tri", "a Twinring Infiltrometer (TRI 1.10)"},
  };
  // Each kind is run three ways: plain, with --force and with --dry-run. Every run must end with
  // status 15, name the device on stdout and the kind mismatch on stderr, send only questions and
  // leave the boot loader untouched.
  for (const Case& c : cases) {
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, {"--force"}, {"--dry-run"}}) {
      SCOPED_TRACE(std::string(c.kind) + " " + (extra.empty() ? "" : extra[0]));
      StartInstrument(c.kind);
      std::vector<std::string> args = {"bsl-flash", "--port", server->portPath(), "--log",
                                       dir.File("log")};
      args.insert(args.end(), extra.begin(), extra.end());
      const CliRun run = cli.Run(args);
      // Status 15 is the kind mismatch, which --force does not lift and which the dry run reports
      // too.
      EXPECT_EQ(run.status, 15) << run.out << run.err;
      EXPECT_NE(run.out.find("The device's own firmware answers on " + server->portPath() + ": " +
                             c.told),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.err.find("is " + std::string(c.told) +
                             ", but the image OMB-3 3.26 is for the Digital Sensor (device type "
                             "10)"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(run.err.find("Nothing answered"), std::string::npos);
      EXPECT_EQ(ReceivedBesidesQuestions(), "") << "only questions may reach the device";
      server->WithModel<sim::InstrumentModel>([&](sim::InstrumentModel& d) {
        EXPECT_EQ(d.bootLoader().mode(), sim::BootloaderMode::kApplication);
        EXPECT_EQ(d.bootLoader().flash().erasedSegments().size(), 0u);
        return 0;
      });
      server.reset();
    }
  }
}

// The device's own kind: rewritten with --force only; another kind with --any-device-type too.
TEST_F(BslFlashCli, InstrumentOfTheImagesKindIsRewrittenWithForce) {
  DeviceDescriptor sx;
  BuildDeviceDescriptor(FindDeviceTypeByCode("SX"), kVersionNotAsked, sx);
  char text[160];
  // The image fits the SX kind's flash: one segment at flashStart, and at FFFE the vector pointing
  // to it, low byte first.
  std::snprintf(text, sizeof text, "@%X\n31 40 00 31 B2 40 80 5A\n@FFFE\n%02X %02X\nq\n",
                static_cast<unsigned>(sx.flashStart), static_cast<unsigned>(sx.flashStart & 0xFF),
                static_cast<unsigned>(sx.flashStart >> 8));
  const std::string file = dir.File("SX 1.21.txt");
  WriteFile(file, text);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // A matching kind still needs --force, and an image of another kind needs both --any-device-type
  // and --force. The firmware must start once in the two successful cases and never in the others.
  const Case cases[] = {
      {"own kind, no --force", {"--firmware", file}, 13, "The device's own firmware answers on "},
      {"own kind, --force", {"--firmware", file, "--force"}, 0, "Successfully updated firmware"},
      {"another kind, --any-device-type without --force",
       {"--any-device-type"},
       13,
       "give --force to rewrite it anyway"},
      {"another kind, --force --any-device-type",
       {"--force", "--any-device-type"},
       0,
       "Successfully updated firmware"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartInstrument("sx");
    std::vector<std::string> args = {"bsl-flash", "--port", server->portPath(), "--log",
                                     dir.File("log")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = cli.Run(args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
    server->WithModel<sim::InstrumentModel>([&](sim::InstrumentModel& d) {
      EXPECT_EQ(d.firmwareStarts(), c.status == 0 ? 1 : 0);
      return 0;
    });
    server.reset();
  }
}

// Firmware without a reset vector does not start: the device comes back in its boot loader.
TEST_F(BslFlashCli, RestartIntoTheBootLoaderIsAFailure) {
  const std::string file = dir.File("OMB-3 3.28.txt");
  std::string vectors;
  // Sixteen "FF FF" pairs fill 0xFFE0 to 0xFFFF, so all 32 vector bytes are FF.
  for (int i = 0; i < 16; ++i) {
    vectors += "FF FF ";
  }
  WriteFile(file, "@8000\n31 40 00 31\n@FFE0\n" + vectors + "\nq\n");
  StartDevice(Rescue(kDigitalSensorDeviceType));
  const CliRun run = cli.Run(
      {"bsl-flash", "--port", server->portPath(), "--firmware", file, "--log", dir.File("log")});
  // Status 14 means the write finished but the restart check found the boot loader again.
  EXPECT_EQ(run.status, 14) << run.out << run.err;
  EXPECT_NE(run.err.find("the device restarted into its boot loader: the new firmware does not "
                         "start"),
            std::string::npos)
      << run.err;
}

// The tool runs as a child process. SIGINT is sent once the first upload progress event with a
// total has been read, and the run must stop with status 9 and a final error event with code -40
// at the upload step.
TEST_F(BslFlashCli, CtrlCStopsBetweenBlocks) {
  auto options = Rescue(kDigitalSensorDeviceType);
  StartDevice(options, sim::ServerOptions{});
  int outFd = -1;
  const pid_t pid = cli.Start(
      {"bsl-flash", "--port", server->portPath(), "--json", "--log", dir.File("log")}, &outFd);
  ASSERT_GT(pid, 0);
  std::string out;
  bool signalled = false;
  char buffer[4096];
  for (;;) {
    // Reading until end of file or an error drains all the output, so the child cannot block on a
    // full pipe before Finish.
    const ssize_t got = ::read(outFd, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    out.append(buffer, static_cast<size_t>(got));
    // The match needs this exact serialization: a change in key order or spacing would keep the
    // signal from being sent and fail the assertion below.
    if (!signalled && out.find("\"step\":\"upload\",\"total\"") != std::string::npos) {
      ::kill(pid, SIGINT);
      signalled = true;
    }
  }
  ::close(outFd);
  const CliRun run = cli.Finish(pid);
  ASSERT_TRUE(signalled) << out;
  EXPECT_EQ(run.status, 9) << out << run.err;
  const auto events = Events(out);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "error");
  EXPECT_EQ(events.back()["code"], -40);
  EXPECT_EQ(events.back()["exit"], 9);
  EXPECT_EQ(events.back()["step"], "upload");
}

}  // namespace
}  // namespace vesk::test
