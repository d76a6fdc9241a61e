// veskbsl-sim: serves a simulated device on a pseudo-terminal for manual runs and the demo.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "app/device_family.h"
#include "framework/device_server.h"
#include "version.h"

namespace {

// Set by the signal handler; the main loop polls it.
volatile std::sig_atomic_t gStopRequested = 0;

// Only sets the flag, as a signal handler should do little more; the main loop sees it within one
// 50 ms pause.
void RequestStop(int) {
  gStopRequested = 1;
}

// Powers `model` up with the state saved in `path`, when there is such a file.
void RestoreFrom(const std::string& path, vesk::sim::DeviceModel& model) {
  // A device that keeps nothing cannot take a state file, so asking for one fails before anything
  // is served.
  if (model.SavedState().empty()) {
    throw std::runtime_error("this device keeps no state for --state-file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A missing file means a first run, but a file that exists and cannot be opened is an error,
    // so an existing state is not passed over.
    if (std::filesystem::exists(path)) {
      throw std::runtime_error("cannot read the state file " + path);
    }
    return;  // a first run: the device starts as its options say
  }
  std::ostringstream text;
  text << in.rdbuf();
  // RestoreState leaves the model untouched when it refuses the text, and the refusal ends the
  // program.
  if (!model.RestoreState(text.str())) {
    throw std::runtime_error("the state file " + path + " is no state of this device");
  }
}

// Writes the state beside `path` first and then moves it over, so that a stop during the write
// leaves the earlier state whole.
void SaveTo(const std::string& path, const std::string& state) {
  // The stream closes at the end of the block below, before the rename, so the moved file holds
  // every byte written; the ".partial" file is truncated and reused on each save.
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << state;
    out.flush();
    if (!out) {
      throw std::runtime_error("cannot write the state file " + partial);
    }
  }
  // std::filesystem::rename replaces an existing file and throws on failure, which main reports.
  std::filesystem::rename(partial, path);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vesk::sim;
  CLI::App app{"Simulated Norquil Devices equipment on a pseudo-terminal."};
  app.name("veskbsl-sim");
  app.set_version_flag("--version", std::string("veskbsl-sim ") + vesk::kProgramVersion);

  // When two families offer the same device name, the later family in the list gets the map entry,
  // though both lines appear in the help.
  auto families = AllDeviceFamilies();
  std::map<std::string, DeviceFamily*> byDevice;
  std::string deviceHelp = "The device to simulate:";
  for (auto& family : families) {
    for (const auto& [name, description] : family->Devices()) {
      byDevice[name] = family.get();
      deviceHelp += "\n  " + name + ": " + description;
    }
  }

  std::string device;
  ServerOptions options;
  bool dumpState = false;
  std::string stateFile;
  std::string transcriptFile;
  // Zero means never: it is copied into the fault options only when positive, so silence cannot be
  // asked for from the first byte.
  uint64_t silentAfter = 0;
  app.add_option("--device", device, deviceHelp)->required();
  app.add_option("--link", options.linkPath,
                 "Make PATH a symbolic link to the pseudo-terminal (the comm port to open); an "
                 "existing PATH is replaced only when it is an earlier simulator's link")
      ->required();
  app.add_flag("--throttle", options.throttle, "Pace the line at the baud rate the host has set");
  app.add_option("--drop-rate", options.faults.dropRate, "Chance that a byte from the host is lost")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--corrupt-rate", options.faults.corruptRate,
                 "Chance that a byte from the host arrives with one bit flipped")
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--silent-after", silentAfter,
                 "Fall silent after this many bytes from the host (a pulled cable)");
  app.add_option("--seed", options.faults.seed, "Seed for the fault generator");
  app.add_flag("--dump-state", dumpState, "Print the device's state when stopping");
  app.add_option("--state-file", stateFile,
                 "Keep what the device keeps without power in PATH: read on start when PATH "
                 "exists, written when the simulator stops (also on SIGTERM or SIGINT), so a "
                 "restarted simulator powers up as after a power cut: the flash of a boot-loader "
                 "device, an instrument's flash and settings, a digital sensor's flash and "
                 "settings and its reader's settings, a logger's or reader's settings (not "
                 "radio-rvan)");
  app.add_option("--transcript", transcriptFile,
                 "Write every byte that crossed the line to FILE when the simulator stops, in "
                 "order: a line per run of one direction, \"> \" from the host and \"< \" from "
                 "the device, escaped as C text");
  for (auto& family : families) {
    family->AddOptions(app);
  }
  // On a parse error, --help or --version the macro returns from main with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);

  auto found = byDevice.find(device);
  if (found == byDevice.end()) {
    std::cerr << "veskbsl-sim: unknown device \"" << device << "\" (see --help)\n";
    return 2;
  }
  if (silentAfter > 0) {
    options.faults.silentAfterBytes = silentAfter;
  }

  try {
    // The state is restored before the server exists, so the model never answers the host from the
    // state its options made.
    auto model = found->second->Make(device);
    if (!stateFile.empty()) {
      RestoreFrom(stateFile, *model);
    }
    DeviceServer server(std::move(model), options);
    // The handlers go in only once the server is built; a signal before this ends the process
    // without writing the state or the transcript.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    server.Start();
    std::cout << "veskbsl-sim: serving " << device << " on " << server.portPath() << std::endl;
    while (!gStopRequested) {
      struct timespec pause {
        0, 50'000'000
      };
      nanosleep(&pause, nullptr);
    }
    // Stopping joins the server thread first, so the state and the transcript are final and
    // nothing changes them while they are written.
    server.Stop();
    if (!stateFile.empty()) {
      SaveTo(stateFile,
             server.WithModel<DeviceModel>([](DeviceModel& m) { return m.SavedState(); }));
    }
    if (!transcriptFile.empty()) {
      SaveTo(transcriptFile, server.Transcript());
    }
    std::cout << "veskbsl-sim: stopped" << std::endl;
    // Printed only after the saves, so a failing save skips the dump and the run ends with status
    // 1.
    if (dumpState) {
      std::cout << server.WithModel<DeviceModel>([](DeviceModel& m) { return m.Describe(); });
    }
  } catch (const std::exception& e) {
    // Any failure from the pseudo-terminal, the state file or the model ends the run with status
    // 1; an unknown device ends it with 2.
    std::cerr << "veskbsl-sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
