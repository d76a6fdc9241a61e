// The Pelmirat reader (or a QUORL communication device) cabled to the port, with an SDI-12
// digital sensor plugged into it.
//
// The reader has three ways of handling what the host sends; single bytes switch between them at
// any point (they are never part of a command line, an SDI-12 command or a boot-loader frame):
//
//   command line (at start)  the reader's own command line (command_line_device.h): "get -ver",
//                            "get -hver" (its hardware revision letter), "get -batt", ...
//   '['  SDI-12 pass-through every command ending in '!' goes out on the sensor bus; the sensor's
//                            answer comes back ending in a carriage return and a line feed, the
//                            line feed one bus character time after the carriage return (or, as
//                            configured, a carriage return alone; no answer: nothing comes back).
//                            '|' is the attention character: it wakes the bus and drops a
//                            half-received command. Other bytes outside a command are dropped.
//   ']'  transparent line    every byte goes to the sensor's own serial port and back, where its
//                            boot loader talks ("P", frames, ...).
//   '`'  (grave accent)      back to the reader's command line.
//
// The reader's command line does not know the sensor. Opening the port again (raising DTR) puts
// the reader back on its command line but leaves the sensor as it is (the server reports opens
// of the pseudo-terminal as OnHostOpened).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/device_model.h"
#include "models/command_line_device.h"
#include "models/sdi12_sensor.h"

namespace vesk::sim {

enum class ReaderMode {
  kCommandLine,
  kPassThrough,  // SDI-12
  kTransparent,  // the sensor's serial port
};

const char* ReaderModeName(ReaderMode mode);

struct SensorReaderConfig {
  CommandLineDeviceConfig reader;  // the "pelmirat" or "qcd" preset, changed as needed
  Sdi12SensorConfig sensor;        // a preset of sdi12_sensor.h, changed as needed
  // Sensors end their answers with CR LF; false relays the carriage return alone.
  bool lineFeedAfterAnswer = true;
};

// The devices "<reader>-<sensor kind>": reader "pelmirat" or "qcd", a kind of sdi12_sensor.h.
// The sensor's boot loader holds the memory map of the digital sensors and judges rewritten
// firmware against the program's embedded image (whose version new firmware reports).
std::vector<std::pair<std::string, std::string>> SensorReaderDevices();
std::optional<SensorReaderConfig> SensorReaderPreset(std::string_view device);

class SensorReaderModel final : public DeviceModel {
 public:
  explicit SensorReaderModel(SensorReaderConfig config);

  void OnReceive(std::string_view bytes, DeviceLine& line) override;
  void OnTimer(DeviceLine& line) override;
  void OnHostOpened(DeviceLine& /*line*/) override { PortOpened(); }
  uint32_t DeviceBaud() const override { return baud_; }
  std::string Describe() const override;
  // The sensor's settings (Sdi12Sensor::StoredValues) and flash, and the reader's settings
  // store; a restored sensor powers up as its boot loader says (see BootloaderDevice).
  std::string SavedState() const override;
  bool RestoreState(std::string_view state) override;

  // The host opened the port again: the reader returns to its command line.
  void PortOpened();

  ReaderMode mode() const { return mode_; }
  CommandLineDevice& reader() { return reader_; }
  Sdi12Sensor& sensor() { return sensor_; }
  const Sdi12Sensor& sensor() const { return sensor_; }

 private:
  class SensorLine;
  std::string StateHeader() const;
  void PassThroughByte(char c, DeviceLine& line);
  void ScheduleTimer(DeviceLine& line);

  CommandLineDevice reader_;
  Sdi12Sensor sensor_;
  bool lineFeedAfterAnswer_ = true;
  ReaderMode mode_ = ReaderMode::kCommandLine;
  std::string sdiCommand_;
  bool inCommand_ = false;
  uint32_t baud_ = 9600;
  std::optional<uint32_t> nextBaud_;
  std::optional<SimClock::time_point> baudSwitchAt_;
  std::optional<SimClock::time_point> sensorTimerAt_;
};

}  // namespace vesk::sim
