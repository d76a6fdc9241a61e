/*
 * Models a reader that sits between the host's serial line and one SDI-12 sensor, handing each run
 * of host bytes, by the current mode, to the reader's command line, to the sensor's SDI-12 command
 * handler, or to the sensor's boot loader. Single switching bytes change the mode anywhere in the
 * stream and drop any half-collected SDI-12 command. Answers and boot-loader output leave through
 * the host line, some after a delay. Two pending deadlines, a reader baud change and the boot
 * loader's own timer, share the host line's one wake-up through ScheduleTimer. Saved state joins
 * the sensor's values, the reader's values under a prefix, and the boot loader's state.
 */
#include "models/sensor_reader.h"

#include <algorithm>

#include "bsl/embedded_firmware.h"
#include "models/command_line_device_kinds.h"

namespace vesk::sim {

namespace {

// OnReceive consumes these mode-switching bytes itself, so none of them ever reaches the reader,
// the sensor bus or the boot loader.
constexpr char kPassThroughByte = '[';
constexpr char kTransparentByte = ']';
constexpr char kCommandLineByte = '`';
// Only pass-through mode treats this byte specially, by clearing the collected command; the other
// modes pass it on like any other byte.
constexpr char kAttentionByte = '|';
// Longer than any SDI-12 command the sensors take; a runaway command is dropped.
constexpr size_t kMaxSdiCommand = 300;
// The reader finishes its "OK" before its UART changes speed.
constexpr std::chrono::milliseconds kBaudSwitchDelay(30);
// One character on the SDI-12 bus (1200 baud, ten bits): the line feed follows the carriage
// return by that much.
constexpr std::chrono::milliseconds kBusCharacterTime(9);

// Followed by the device's name: a state is taken back only by the same reader and sensor kind.
constexpr std::string_view kStateHeader = "veskbsl-sim digital sensor ";
// The reader's own settings are kept under their names with this in front.
constexpr std::string_view kReaderPrefix = "reader ";

}  // namespace

const char* ReaderModeName(ReaderMode mode) {
  switch (mode) {
    case ReaderMode::kCommandLine:
      return "command line";
    case ReaderMode::kPassThrough:
      return "SDI-12 pass-through";
    case ReaderMode::kTransparent:
      return "transparent line to the sensor";
  }
  // Reached only for a value outside the three enumerators, since the switch returns for each of
  // them.
  return "?";
}

// The sensor's serial port as its boot loader sees it: bytes reach the host only while the
// reader connects the two, and its timer requests go through the reader's.
class SensorReaderModel::SensorLine final : public DeviceLine {
 public:
  SensorLine(SensorReaderModel& model, DeviceLine& outer) : model_(model), outer_(outer) {}
  void Send(std::string_view bytes) override {
    // Outside transparent mode the boot loader's output is dropped, not queued, so nothing it sent
    // earlier shows up after a later switch to ']'.
    if (model_.mode_ == ReaderMode::kTransparent) {
      outer_.Send(bytes);
    }
  }
  void SendAfter(std::chrono::milliseconds delay, std::string_view bytes) override {
    if (model_.mode_ == ReaderMode::kTransparent) {
      outer_.SendAfter(delay, bytes);
    }
  }
  // The deadline is only stored here; ScheduleTimer later asks the host line for whichever comes
  // first of it and a pending baud switch.
  void WakeAt(SimClock::time_point when) override { model_.sensorTimerAt_ = when; }
  uint32_t HostBaud() const override { return outer_.HostBaud(); }
  SimClock::time_point Now() const override { return outer_.Now(); }

 private:
  SensorReaderModel& model_;
  DeviceLine& outer_;
};

SensorReaderModel::SensorReaderModel(SensorReaderConfig config)
    : reader_(std::move(config.reader)),
      sensor_(std::move(config.sensor)),
      lineFeedAfterAnswer_(config.lineFeedAfterAnswer) {}

void SensorReaderModel::PortOpened() {
  mode_ = ReaderMode::kCommandLine;
  sdiCommand_.clear();
}

void SensorReaderModel::OnReceive(std::string_view bytes, DeviceLine& line) {
  // Built per call because it holds references to this model and to the line passed in.
  SensorLine sensorLine(*this, line);
  size_t i = 0;
  // Example: "[0I!`get -ver\r" sets pass-through, feeds "0I!" byte by byte to PassThroughByte,
  // returns to the command line at '`', then hands "get -ver\r" to the reader as one run.
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == kPassThroughByte || c == kTransparentByte || c == kCommandLineByte) {
      mode_ = c == kPassThroughByte   ? ReaderMode::kPassThrough
              : c == kTransparentByte ? ReaderMode::kTransparent
                                      : ReaderMode::kCommandLine;
      sdiCommand_.clear();
      ++i;
      continue;
    }
    // The run of bytes up to the next switching byte goes to whoever listens now.
    size_t end = i;
    while (end < bytes.size() && bytes[end] != kPassThroughByte && bytes[end] != kTransparentByte &&
           bytes[end] != kCommandLineByte) {
      ++end;
    }
    const std::string_view run = bytes.substr(i, end - i);
    switch (mode_) {
      case ReaderMode::kCommandLine:
        reader_.Receive(run, line);
        // The new rate is not applied here; the old one stays until OnTimer, 30 ms later, so the
        // reader's reply still goes out at the old speed.
        if (const std::optional<uint32_t> rate = reader_.TakeBaudChange()) {
          nextBaud_ = rate;
          baudSwitchAt_ = line.Now() + kBaudSwitchDelay;
        }
        break;
      case ReaderMode::kPassThrough:
        for (char b : run) {
          PassThroughByte(b, line);
        }
        break;
      case ReaderMode::kTransparent:
        sensor_.bootLoader().OnReceive(run, sensorLine);
        // The boot loader may have restarted into new firmware while handling these bytes, and the
        // sensor must notice that before its next SDI-12 command.
        sensor_.AfterBootLoaderEvent();
        break;
    }
    i = end;
  }
  ScheduleTimer(line);
}

void SensorReaderModel::PassThroughByte(char c, DeviceLine& line) {
  // These bytes clear the command instead of joining it, so stray bytes between commands, such as
  // a host line end, never start the next command.
  if (c == kAttentionByte || c == '\r' || c == '\n') {
    sdiCommand_.clear();
    return;
  }
  // A command that reaches 300 bytes without a '!' is discarded, and collection starts again with
  // this byte.
  if (sdiCommand_.size() >= kMaxSdiCommand) {
    sdiCommand_.clear();
  }
  sdiCommand_.push_back(c);
  if (c != '!') {
    return;
  }
  // Every '!' ends a command, whatever came before it; the sensor decides whether it answers.
  const std::string command = std::move(sdiCommand_);
  sdiCommand_.clear();
  if (const std::optional<std::string> answer = sensor_.Command(command)) {
    // With the default 15 ms delay the carriage return goes out at 15 ms and the line feed at 24
    // ms; when the sensor gives no answer, nothing is sent.
    const std::chrono::milliseconds delay = sensor_.config().answerDelay;
    line.SendAfter(delay, *answer + "\r");
    if (lineFeedAfterAnswer_) {
      line.SendAfter(delay + kBusCharacterTime, "\n");
    }
  }
}

void SensorReaderModel::OnTimer(DeviceLine& line) {
  const SimClock::time_point now = line.Now();
  // A due baud switch is cleared even when no rate is waiting, so it never fires twice.
  if (baudSwitchAt_ && *baudSwitchAt_ <= now) {
    baudSwitchAt_.reset();
    if (nextBaud_) {
      baud_ = *nextBaud_;
      nextBaud_.reset();
    }
  }
  if (sensorTimerAt_ && *sensorTimerAt_ <= now) {
    // Cleared before the boot loader's timer handler runs, since that handler may set a fresh
    // deadline through SensorLine::WakeAt.
    sensorTimerAt_.reset();
    SensorLine sensorLine(*this, line);
    sensor_.bootLoader().OnTimer(sensorLine);
    sensor_.AfterBootLoaderEvent();
  }
  ScheduleTimer(line);
}

void SensorReaderModel::ScheduleTimer(DeviceLine& line) {
  std::optional<SimClock::time_point> next = baudSwitchAt_;
  // Picks the earlier of the two deadlines; when neither is pending, no wake-up is requested.
  if (sensorTimerAt_ && (!next || *sensorTimerAt_ < *next)) {
    next = sensorTimerAt_;
  }
  if (next) {
    line.WakeAt(*next);
  }
}

std::string SensorReaderModel::Describe() const {
  std::string text = reader_.Describe(SimClock::now());
  text += "  reader mode: ";
  text += ReaderModeName(mode_);
  text += ", baud = " + std::to_string(baud_);
  text += lineFeedAfterAnswer_ ? ", answers end CR LF\n" : ", answers end CR\n";
  text += sensor_.Describe();
  return text;
}

std::string SensorReaderModel::SavedState() const {
  // Sensor values keep their own names and reader values get the "reader " prefix, so RestoreState
  // can split them again; the boot loader's state follows after a line feed.
  SavedValues values = sensor_.StoredValues();
  for (auto& [name, value] : reader_.StoredValues()) {
    values.emplace_back(std::string(kReaderPrefix) + name, std::move(value));
  }
  return WriteSavedValues(StateHeader(), values) + "\n" + sensor_.bootLoader().SavedState();
}

bool SensorReaderModel::RestoreState(std::string_view state) {
  // ReadSavedValues is given this model's header, so it can tell a state saved under another
  // reader or sensor kind apart.
  std::optional<SavedText> saved = ReadSavedValues(StateHeader(), state);
  if (!saved) {
    return false;
  }
  SavedValues sensorValues;
  SavedValues readerValues;
  for (auto& [name, value] : saved->values) {
    if (name.starts_with(kReaderPrefix)) {
      readerValues.emplace_back(name.substr(kReaderPrefix.size()), std::move(value));
    } else {
      sensorValues.emplace_back(std::move(name), std::move(value));
    }
  }
  // All three restores run on copies and are committed only when every one succeeds, so a failure
  // leaves the model as it was.
  Sdi12Sensor sensor = sensor_;
  CommandLineDevice reader = reader_;
  if (!sensor.RestoreStoredValues(sensorValues) || !reader.RestoreStoredValues(readerValues) ||
      !sensor.bootLoader().RestoreState(saved->rest)) {
    return false;
  }
  sensor_ = std::move(sensor);
  reader_ = std::move(reader);
  // A restored model starts on the reader's command line with no half-received command, as after
  // the host opens the port.
  PortOpened();
  return true;
}

std::string SensorReaderModel::StateHeader() const {
  // Example: reader kind "pelmirat" with sensor kind "omb3" gives "veskbsl-sim digital sensor
  // pelmirat-omb3".
  return std::string(kStateHeader) + reader_.config().kind + "-" + sensor_.config().kind;
}

std::vector<std::pair<std::string, std::string>> SensorReaderDevices() {
  std::vector<std::pair<std::string, std::string>> devices;
  // Each of the two readers is paired with every sensor kind, so the list holds twice as many
  // entries as Sdi12SensorKinds.
  for (const char* reader : {"pelmirat", "qcd"}) {
    const std::string readerText =
        std::string(reader) == "pelmirat" ? "Pelmirat reader" : "QUORL communication device";
    for (const auto& [kind, description] : Sdi12SensorKinds()) {
      devices.emplace_back(std::string(reader) + "-" + kind, readerText + " with " + description);
    }
  }
  return devices;
}

std::optional<SensorReaderConfig> SensorReaderPreset(std::string_view device) {
  // Splits at the first dash: "qcd-tlq9" gives reader "qcd" and sensor kind "tlq9".
  const size_t dash = device.find('-');
  if (dash == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view readerName = device.substr(0, dash);
  if (readerName != "pelmirat" && readerName != "qcd") {
    return std::nullopt;
  }
  std::optional<CommandLineDeviceConfig> reader = CommandLineDevicePreset(readerName);
  std::optional<Sdi12SensorConfig> sensor = Sdi12SensorPreset(device.substr(dash + 1));
  if (!reader || !sensor) {
    return std::nullopt;
  }
  FirmwareImage image;
  // Only when loading the embedded image returns 0 does the boot loader judge rewrites against
  // that image and new firmware report its version; otherwise the preset's own values stay.
  if (LoadEmbeddedFirmware(image) == 0) {
    sensor->bootLoader.expected = ExpectedImage{std::string(ImageName(image)), image.imageVersion,
                                                image.imageText, image.vectors};
    sensor->newFirmwareVersion = image.imageVersion;
  }
  return SensorReaderConfig{std::move(*reader), std::move(*sensor)};
}

}  // namespace vesk::sim
