// What updating several devices at once costs the host: `veskbsl-cli update` with 1, 2, 4, 8 and
// 16 ports (RunMultiPortUpdate, in this process) against as many simulated Pelmirat readers with
// an OMB-3 each, throttled to the line's speed, served by one child process so that the host's
// figures are the updates' own.
//
// Prints, per count of ports: the wall time and its ratio to one update, the host's CPU time as
// a share of the wall time per update, and the process's peak resident memory so far.
// Targets: 8 ports <= 1.05 x one, 16 <= 1.1 x one, CPU <= 0.2 % of the wall time per update,
// peak RSS with 8 ports <= 40 MB.
//
// Usage: parallel_update [LARGEST]   (LARGEST: the last count to run, default 16)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/multi_port_update.h"
#include "framework/device_server.h"
#include "models/sensor_reader.h"

namespace {

namespace fs = std::filesystem;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A child process serving `count` simulated readers on links in `folder`; returns its pid once
// they are all there.
pid_t ServeReaders(size_t count, const fs::path& folder) {
  int ready[2];
  if (pipe(ready) != 0) {
    return -1;
  }
  const pid_t pid = fork();
  if (pid != 0) {
    close(ready[1]);
    char byte = 0;
    const bool ok = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return ok ? pid : -1;
  }
  close(ready[0]);
  std::vector<std::unique_ptr<vesk::sim::DeviceServer>> servers;
  for (size_t i = 0; i < count; ++i) {
    vesk::sim::SensorReaderConfig device = *vesk::sim::SensorReaderPreset("pelmirat-omb3");
    device.sensor.address = static_cast<char>('1' + i % 9);
    device.sensor.serialNumber = "R3-" + std::to_string(10000 + i);
    vesk::sim::ServerOptions line;
    line.throttle = true;
    line.linkPath = (folder / ("reader" + std::to_string(i))).string();
    servers.push_back(std::make_unique<vesk::sim::DeviceServer>(
        std::make_unique<vesk::sim::SensorReaderModel>(device), line));
    servers.back()->Start();
  }
  const char byte = 1;
  if (write(ready[1], &byte, 1) != 1) {
    _exit(1);
  }
  for (;;) {
    pause();  // until the parent ends it
  }
}

}  // namespace

int main(int argc, char** argv) {
  const size_t largest = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  const fs::path work = fs::temp_directory_path() / "veskbsl-parallel-update";
  fs::remove_all(work);
  fs::create_directories(work / "data");
  setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);

  std::printf("ports  wall s  x one  CPU %% of wall per update  peak RSS MB  updated\n");
  double one = 0;
  bool allMet = true;
  for (size_t count = 1; count <= largest; count *= 2) {
    const fs::path folder = work / ("bench" + std::to_string(count));
    fs::create_directories(folder);
    const pid_t readers = ServeReaders(count, folder);
    if (readers < 0) {
      std::fprintf(stderr, "the simulated readers did not start\n");
      return 1;
    }
    vesk::cli::MultiPortOptions options;
    for (size_t i = 0; i < count; ++i) {
      options.ports.push_back((folder / ("reader" + std::to_string(i))).string());
    }
    options.yes = true;
    options.json = true;
    options.logDir = (folder / "logs").string();
    std::ostringstream out;
    std::ostringstream err;
    const double cpuBefore = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const int status = vesk::cli::RunMultiPortUpdate(options, out, err);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    kill(readers, SIGTERM);
    waitpid(readers, nullptr, 0);

    std::string last;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      last = line;
    }
    const nlohmann::json summary = nlohmann::json::parse(last, nullptr, false);
    const int updated = summary.is_object() ? summary.value("updated", 0) : 0;
    if (count == 1) {
      one = wall;
    }
    const double ratio = wall / one;
    const double cpuShare = cpu / wall / static_cast<double>(count) * 100.0;
    const double rss = PeakMegabytes();
    std::printf("%5zu  %6.1f  %5.3f  %24.3f  %11.1f  %d of %zu%s\n", count, wall, ratio, cpuShare,
                rss, updated, count, status == 0 ? "" : " (FAILED)");
    if (summary.is_object()) {
      for (const nlohmann::json& row : summary["ports"]) {
        if (row.value("exit", 0) != 0) {
          std::printf("       %s: %s\n", row.value("port", "").c_str(),
                      row.value("result", "").c_str());
        }
      }
    }
    std::fflush(stdout);
    const double ratioTarget = count >= 16 ? 1.1 : 1.05;
    allMet = allMet && status == 0 && (count < 8 || ratio <= ratioTarget) && cpuShare <= 0.2 &&
             (count != 8 || rss <= 40.0);
  }
  std::printf(
      "targets (8 <= 1.05 x one, 16 <= 1.1 x one, CPU <= 0.2 %%, 8-port RSS <= 40 MB): %s\n",
      allMet ? "met" : "NOT met");
  fs::remove_all(work);
  return allMet ? 0 : 1;
}
