// How close a whole OMB-3 update comes to what the line allows.
//
// Runs the digital-sensor update (RunUpdate, as `veskbsl-cli update` and the desktop program
// do) against a simulated Pelmirat reader with an OMB-3 rain gauge, throttled to 9600 baud:
// 10 bits a byte, 960 bytes a second, and the line is half-duplex in practice (host and device
// take turns), so the bound is every byte on the wire in both directions at 960 bytes a second
// plus the pauses the update mandates: the fixed list of kSensorUpdatePauses, not whatever the
// host happened to wait for. The pauses that go through the pump are checked against that list;
// a pause the list does not have (or one missing) fails the benchmark.
// Target: wall time / bound <= 1.03.
//
// Usage: update_sensor
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bsl/embedded_firmware.h"
#include "framework/device_server.h"
#include "log/vesk_log.h"
#include "models/bootloader_flash.h"
#include "models/sensor_reader.h"
#include "serial/message_pump.h"
#include "serial/timing.h"
#include "update/front_end.h"
#include "update/run_update.h"
#include "update/sensor_update_pauses.h"
#include "update/updater_state.h"

namespace {

// The mandated pauses that wait through the pump, smallest first, and all of them in seconds.
std::vector<uint32_t> MandatedPumpPauses() {
  std::vector<uint32_t> pauses;
  for (const vesk::MandatedPause& pause : vesk::kSensorUpdatePauses) {
    if (pause.ms >= vesk::kPumpThresholdMs) {
      pauses.insert(pauses.end(), pause.times, pause.ms);
    }
  }
  std::sort(pauses.begin(), pauses.end());
  return pauses;
}

double MandatedSeconds() {
  double seconds = 0;
  for (const vesk::MandatedPause& pause : vesk::kSensorUpdatePauses) {
    seconds += pause.ms * pause.times / 1000.0;
  }
  return seconds;
}

// Sleeps as the command line does, and notes each pause the update asks for.
class CountingPump final : public vesk::MessagePump {
 public:
  bool Wait(std::chrono::milliseconds timeout, vesk::InputSignal* input) override {
    if (input == nullptr) {
      pauses_.push_back(static_cast<uint32_t>(timeout.count()));
    }
    return sleeping_.Wait(timeout, input);
  }
  const std::vector<uint32_t>& pauses() const { return pauses_; }

 private:
  vesk::SleepingPump sleeping_;
  std::vector<uint32_t> pauses_;
};

// Answers every question with OK and shows nothing.
class QuietFrontEnd final : public vesk::UpdateFrontEnd {
 public:
  void ShowStatus(const std::string& text) override { std::printf("  %s\n", text.c_str()); }
  void HideStatus() override {}
  void SetConnectLabel(const std::string&) override {}
  void Beep(vesk::MessageStyle) override {}
  bool KeepGoing() const override { return true; }

 protected:
  void ShowMessage(const std::string& text, const std::string& caption,
                   vesk::MessageStyle) override {
    std::printf("  [%s] %s\n", caption.c_str(), text.c_str());
  }
  bool AskOkCancel(const std::string&, const std::string&) override { return true; }
  void DrawProgress(int) override {}
};

}  // namespace

int main() {
  using namespace vesk;
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / "veskbsl-update-sensor";
  std::filesystem::remove_all(work);
  std::filesystem::create_directories(work);
  const std::string logPath = (work / "update.log").string();

  sim::SensorReaderConfig device = *sim::SensorReaderPreset("pelmirat-omb3");
  device.sensor.address = '3';
  sim::ServerOptions line;
  line.throttle = true;
  sim::DeviceServer server(std::make_unique<sim::SensorReaderModel>(device), line);
  server.Start();

  VeskLog log(logPath.c_str(), kLogDetail, false);
  CountingPump pump;
  UpdaterState state;
  ApplyBuildConfiguration(state);
  state.log = &log;
  state.dataFolder = work.string();
  state.commPortName = server.portPath();
  if (state.CreateEngines(nullptr, nullptr, pump) < 0) {
    std::fprintf(stderr, "the embedded image is damaged\n");
    return 1;
  }
  QuietFrontEnd ui;
  std::printf("update of an OMB-3 behind a Pelmirat to %s at 9600 baud, throttled\n",
              std::string(BuiltInFirmware().productName).c_str());
  const auto start = std::chrono::steady_clock::now();
  const UpdateOutcome outcome = RunUpdate(state, ui);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  server.Stop();
  if (!outcome.succeeded()) {
    std::fprintf(stderr, "the update failed (%d); see %s\n", outcome.result, logPath.c_str());
    return 1;
  }

  FirmwareImage image;
  LoadEmbeddedFirmware(image);
  const bool matches = server.WithModel<sim::SensorReaderModel>([&](sim::SensorReaderModel& d) {
    return sim::CompareWithImage(d.sensor().bootLoader().flash(), image.imageText, image.vectors)
               .empty() &&
           d.sensor().config().address == '3';
  });
  const size_t toDevice = server.Received().size();
  const size_t toHost = server.Sent().size();
  const double bytesPerSecond = 960.0;
  const double onWire = static_cast<double>(toDevice + toHost) / bytesPerSecond;
  const double pauses = MandatedSeconds();
  std::vector<uint32_t> taken = pump.pauses();
  std::sort(taken.begin(), taken.end());
  const bool onlyMandated = taken == MandatedPumpPauses();
  const double bound = onWire + pauses;
  const double ratio = wall / bound;

  std::printf("pauses through the pump:");
  for (uint32_t ms : pump.pauses()) {
    std::printf(" %u", ms);
  }
  std::printf(" (%s)\n", onlyMandated ? "as mandated" : "NOT the mandated ones");
  std::printf("flash holds the image, address back: %s\n", matches ? "yes" : "NO");
  std::printf("bytes on the wire:   %zu to the device + %zu to the host\n", toDevice, toHost);
  std::printf(
      "bound:               %.2f s (%.2f s of bytes at 960 bytes/s + %.2f s of mandated pauses)\n",
      bound, onWire, pauses);
  std::printf("wall time:           %.2f s\n", wall);
  std::printf("ratio wall / bound:  %.4f\n", ratio);
  std::printf("target (ratio <= 1.03): %s\n",
              matches && onlyMandated && ratio <= 1.03 ? "met" : "NOT met");
  return matches && onlyMandated ? 0 : 1;
}
