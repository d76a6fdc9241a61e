/*
 * Simulates a device's command-line firmware on a serial line. Receive collects bytes into lines.
 * HandleLine deals with boot-loader, radio, silence and fault states first, and Answer sends the
 * rest through the old-firmware, service, instrument, get and set handlers, each of which returns
 * the whole answer text. Settings and record lists live in config_ and are changed by set
 * commands, while the clock is a base value plus the time since it was set. Boot requests and baud
 * changes are only flagged, for the caller to take with TakeBootRequest and TakeBaudChange.
 */
#include "models/command_line_device.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace vesk::sim {
namespace {

// Holds back what a device sends until `until` has passed.
class HeldLine final : public DeviceLine {
 public:
  // until_ is a reference, so a busy time set while a line is handled holds back later sends
  // through the same wrapper.
  HeldLine(DeviceLine& line, const SimClock::time_point& until) : line_(line), until_(until) {}
  void Send(std::string_view bytes) override { SendAfter(std::chrono::milliseconds(0), bytes); }
  void SendAfter(std::chrono::milliseconds delay, std::string_view bytes) override {
    const SimClock::time_point now = line_.Now();
    // A send due before until_ is pushed to it, rounded up to whole milliseconds so it is never
    // early: at 100 ms with until_ at 250 ms, a send with no delay waits 150 ms.
    if (now + delay < until_) {
      delay = std::chrono::ceil<std::chrono::milliseconds>(until_ - now);
    }
    line_.SendAfter(delay, bytes);
  }
  void WakeAt(SimClock::time_point when) override { line_.WakeAt(when); }
  uint32_t HostBaud() const override { return line_.HostBaud(); }
  SimClock::time_point Now() const override { return line_.Now(); }

 private:
  DeviceLine& line_;
  const SimClock::time_point& until_;
};

// Builds an answer by appending: GCC 12 at -O3 reports a false -Wrestrict for
// `"literal" + std::string&&`, so answers are not assembled with that operator.
std::string Enclosed(std::string_view before, std::string_view body, std::string_view after) {
  std::string text;
  text.reserve(before.size() + body.size() + after.size());
  text.append(before).append(body).append(after);
  return text;
}

// Added to a device's seconds to get a std::time_t, and taken off on the way back.
constexpr int64_t kVeskEpoch = 946684800;
constexpr int64_t kSecondsPerDay = 86400;

bool StartsWith(const std::string& text, std::string_view prefix) {
  // A text shorter than the prefix compares unequal, so it never matches.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// "set -baud" codes.
std::optional<uint32_t> RateOfCode(int code) {
  static constexpr uint32_t kRates[] = {9600, 19200, 38400, 57600, 115200, 230400, 460800};
  // Codes 0 to 6 index the table, so code 4 gives 115200.
  if (code < 0 || code > 6) {
    return std::nullopt;
  }
  return kRates[code];
}

std::tm CalendarOf(int64_t veskSeconds) {
  const std::time_t t = static_cast<std::time_t>(veskSeconds + kVeskEpoch);
  std::tm fields{};
  // Broken down in UTC, so the host's time zone plays no part.
  gmtime_r(&t, &fields);
  return fields;
}

int64_t VeskSecondsOf(std::tm fields) {
  // timegm also normalises out-of-range fields, so a day past the end of a month rolls into the
  // next month.
  return static_cast<int64_t>(timegm(&fields)) - kVeskEpoch;
}

}  // namespace

// Control bytes and bytes above '~' become "\x" and two hex digits, and CR and LF become "\r" and
// "\n", so that any answer prints on one line.
std::string Printable(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

CommandLineDevice::CommandLineDevice(CommandLineDeviceConfig config)
    : config_(std::move(config)), terminalModem_(config_.terminalModem) {
  // The clock reads clockSeconds unchanged until first contact or until it is set.
  clockBase_ = config_.clockSeconds;
  if (config_.radioRemote) {
    // Only a radio remote gets a radio state; other devices leave it as it is.
    radioState_ = config_.startAwake ? RadioState::kAwake : RadioState::kAsleep;
  }
}

bool CommandLineDevice::TakeBootRequest() {
  // Read and cleared, so each request is reported once.
  const bool requested = bootRequested_;
  bootRequested_ = false;
  return requested;
}

void CommandLineDevice::StartNewFirmware() {
  LoseStoredSettings();
  RunNewFirmware(config_.newFirmwareVersion, config_.firmwareCorrupt);
}

void CommandLineDevice::LoseStoredSettings() {
  // Each setting falls back to its default, or to empty when it has none; record lists are
  // emptied, not removed.
  for (auto& [key, value] : config_.settings) {
    const auto fallback = config_.defaults.find(key);
    value = fallback == config_.defaults.end() ? std::string() : fallback->second;
  }
  if (config_.userRecords) {
    config_.userRecords->clear();
  }
  if (config_.eqnRecords) {
    config_.eqnRecords->clear();
  }
}

void CommandLineDevice::RunNewFirmware(const std::string& version, bool corrupt) {
  serviceLoggedIn_ = false;
  // An empty version keeps the number the device had; the service login is lost either way.
  if (!version.empty()) {
    config_.versionNumber = version;
  }
  config_.firmwareCorrupt = corrupt;
}

namespace {

// The longest text an instrument's firmware keeps for a setting (its field less the NUL).
size_t InstrumentTextLimit(const std::string& option) {
  static const std::map<std::string, size_t> kLimits = {
      {"sn", 15},       {"i", 14},         {"name", 14},     {"adc", 16},
      {"chai", 16},     {"extCal", 16},    {"adccal", 63},   {"config", 64},
      {"wtoffset", 63}, {"wtfactory", 63}, {"p1offset", 63}, {"auto", 63},
  };
  const auto it = kLimits.find(option);
  // A setting with no listed field may hold up to 128 characters.
  return it == kLimits.end() ? 128 : it->second;
}

bool IsNumberSetting(const std::string& option) {
  // "units" is a number on some kinds and a text ("cm/h") on others.
  return option == "contr" || option == "lang" || option == "tau" || option == "sensor";
}

}  // namespace

// An instrument refuses a number that is none or beyond its 16-bit field, and a text longer
// than its field, rather than keeping part of it.
bool CommandLineDevice::InstrumentValueFits(const std::string& option, const std::string& value) {
  if (IsNumberSetting(option)) {
    char* end = nullptr;
    errno = 0;
    // "40000" is out of range, "12a" stops at 'a', and "" is refused; errno catches values beyond
    // long.
    const long number = std::strtol(value.c_str(), &end, 10);
    return !value.empty() && *end == '\0' && errno == 0 && number >= -32768 && number <= 32767;
  }
  return value.size() <= InstrumentTextLimit(option);
}

std::string CommandLineDevice::Framed(std::string_view text) const {
  // With crLfAnswers the text goes between "\r\n" and "\r\n>", otherwise between "\r" and "\r>".
  return config_.crLfAnswers ? Enclosed("\r\n", text, "\r\n>") : Enclosed("\r", text, "\r>");
}

std::optional<uint32_t> CommandLineDevice::TakeBaudChange() {
  // Read and cleared, like TakeBootRequest.
  std::optional<uint32_t> change = baudChange_;
  baudChange_.reset();
  return change;
}

int64_t CommandLineDevice::ClockNow(SimClock::time_point now) const {
  if (!clockSetAt_) {
    return clockBase_;
  }
  // The elapsed time is truncated to whole seconds.
  return clockBase_ + std::chrono::duration_cast<std::chrono::seconds>(now - *clockSetAt_).count();
}

void CommandLineDevice::SetClock(int64_t seconds, SimClock::time_point now) {
  clockBase_ = seconds;
  clockSetAt_ = now;
}

std::string CommandLineDevice::ClockText(SimClock::time_point now) const {
  const std::tm f = CalendarOf(ClockNow(now));
  char text[48];
  // Month, day and hour have no leading zeros; minutes and seconds always have two digits.
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%02d:%02d", f.tm_year + 1900, f.tm_mon + 1,
                f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec);
  return text;
}

void CommandLineDevice::Receive(std::string_view bytes, DeviceLine& line) {
  if (!clockSetAt_) {
    clockSetAt_ = line.Now();  // the clock runs from the first contact
  }
  // A waiting boot loader answers each carriage return with "$" and drops everything else, without
  // touching the line being collected.
  if (config_.bootLoader == BootLoaderState::kWaiting) {
    for (char c : bytes) {
      if (c == '\r') {
        line.Send("$");
      }
    }
    return;
  }
  if (terminal_) {
    // The old Rva hands everything to its modem until "term" comes back through in data mode.
    pending_ += terminalModem_.Receive(bytes, line);
    // pending_ collects what the modem passes through, and "term" followed by a carriage return
    // anywhere in it ends terminal mode with a prompt.
    if (pending_.find("term\r") != std::string::npos) {
      pending_.clear();
      terminal_ = false;
      line.Send("\r>");
    }
    return;
  }
  for (char c : bytes) {
    if (config_.radioRemote && radioState_ == RadioState::kAsleep) {
      // Asleep, the radio only notices a long run of carriage returns.
      if (c == '\r' && ++wakeCount_ >= config_.wakeCarriageReturns) {
        radioState_ = RadioState::kAwake;
        wakeCount_ = 0;
      }
      continue;
    }
    // Line feeds are dropped, so "\r\n" ends a line just as "\r" does.
    if (c == '\n') {
      continue;
    }
    if (c != '\r') {
      pending_.push_back(c);
      continue;
    }
    std::string command = std::move(pending_);
    pending_.clear();
    // A device answers its lines in order: nothing overtakes a prompt it is still busy with.
    HeldLine inOrder(line, busyUntil_);
    HandleLine(std::move(command), inOrder);
    // Once "term" has handed the line to the modem, the rest of this chunk is not read as
    // commands.
    if (terminal_) {
      return;
    }
  }
}

bool CommandLineDevice::Silent() {
  // The first silentAfterCommands commands are answered, then the device keeps silent for
  // silentForCommands more, or for good when that is 0: with 3 and 2, commands 4 and 5 get nothing
  // and command 6 is answered again.
  if (!config_.silentAfterCommands || commands_ <= *config_.silentAfterCommands) {
    return false;
  }
  return config_.silentForCommands == 0 ||
         commands_ <= *config_.silentAfterCommands + config_.silentForCommands;
}

void CommandLineDevice::HandleLine(std::string command, DeviceLine& out) {
  if (command.empty()) {
    // An empty line: the connected boot loader says it does not know it, the command line shows
    // its prompt again (so the login's "\r\n\r" is answered twice). A radio device that is not
    // logged in takes it for traffic of another device.
    if (config_.bootLoader == BootLoaderState::kActive) {
      out.Send("?\r");
    } else if (!(config_.radioRemote && radioState_ != RadioState::kLoggedIn) && !Silent()) {
      const char* prompt = config_.crLfAnswers ? "\r\n>" : "\r>";
      if (config_.emptyLinePromptDelay.count() > 0) {
        // A delayed prompt also sets busyUntil_, so answers to later lines wait behind it through
        // HeldLine.
        busyUntil_ = out.Now() + config_.emptyLinePromptDelay;
        out.SendAfter(config_.emptyLinePromptDelay, prompt);
      } else {
        out.Send(prompt);
      }
    }
    return;
  }
  // Every non-empty line is logged, including the ones that go unanswered below.
  lines_.push_back(command);
  if (config_.bootLoader == BootLoaderState::kActive) {
    out.Send(command[0] == 'g' ? Enclosed("+", std::to_string(config_.bootLoaderVersion), "+\r")
                               : std::string("?\r"));
    return;
  }
  if (config_.radioRemote && radioState_ != RadioState::kLoggedIn) {
    HandleRadioIdle(command, out);
    return;
  }
  // Counted before the silence check, so silent commands move the count on towards the end of the
  // silence.
  ++commands_;
  if (Silent()) {
    return;
  }
  std::string answer;
  bool faulted = false;
  for (CommandFault& fault : config_.faults) {
    // The first fault with times left whose command starts the line wins. A negative times never
    // runs out and a positive one counts down, so 1 fakes only the first matching answer.
    if (fault.times != 0 && StartsWith(command, fault.command)) {
      answer = fault.answer;
      if (fault.times > 0) {
        --fault.times;
      }
      faulted = true;
      break;
    }
  }
  if (!faulted) {
    answer = Answer(command, out.Now());
  }
  if (config_.echoCommands) {
    // The echo goes before every answer, even an empty one, so "boot OIEM" is still echoed.
    answer = command + "\r" + answer;
  }
  // An empty answer, as for a boot request, "term" or a radio logout, sends nothing.
  if (!answer.empty()) {
    out.Send(answer);
  }
}

void CommandLineDevice::HandleRadioIdle(const std::string& command, DeviceLine& out) {
  // With no "i" setting the name is empty, and then "login " also logs in.
  const std::string name = config_.settings.count("i") ? config_.settings.at("i") : "";
  if (command == "query") {
    out.Send(config_.queryLeadingCr ? Enclosed("\r", name, "\r>") : name + "\r>");
  } else if (command == "login" || command == "login " + name) {
    radioState_ = RadioState::kLoggedIn;
    out.Send("\r\r>");
  }
  // Anything else is traffic for another device.
}

std::string CommandLineDevice::Ok() const {
  return config_.oldFirmware ? "\r>" : "\rOK\r>";
}

std::string CommandLineDevice::Answer(const std::string& command, SimClock::time_point now) {
  // Old firmware is asked first; only what it leaves unhandled reaches the handlers below.
  if (config_.oldFirmware) {
    bool handled = false;
    std::string answer = AnswerOld(command, now, &handled);
    if (handled) {
      return answer;
    }
  }
  if (command == "get -ver") {
    return Enclosed("\r", config_.versionWord + " " + config_.versionNumber, "\r>");
  }
  // Service commands come before the login guard, so that "login *" can open it.
  if (std::optional<std::string> answer = AnswerService(command)) {
    return *answer;
  }
  if (config_.hasBootLoader && command == "boot OIEM") {
    bootRequested_ = true;
    return "";  // the boot loader answers
  }
  // Instrument commands come before the guard and check the service login themselves where they
  // change anything.
  if (config_.instrument) {
    if (std::optional<std::string> answer = AnswerInstrument(command)) {
      return *answer;
    }
  }
  if (config_.setNeedsServiceLogin && !serviceLoggedIn_ && StartsWith(command, "set -")) {
    return "\rERROR\r>";
  }
  if (StartsWith(command, "get -")) {
    return AnswerGet(command.substr(5), now);
  }
  if (StartsWith(command, "set -")) {
    // "set -i Pump 3" gives option "i" and value "Pump 3"; "set -i" gives an empty value.
    const size_t space = command.find(' ', 5);
    const std::string option =
        command.substr(5, space == std::string::npos ? std::string::npos : space - 5);
    const std::string value = space == std::string::npos ? "" : command.substr(space + 1);
    return AnswerSet(option, value, now);
  }
  // A plain login is answered but changes nothing.
  if (command == "login" || StartsWith(command, "login ")) {
    return "\r\r>";
  }
  if (command == "logout") {
    serviceLoggedIn_ = false;
    if (config_.radioRemote) {
      radioState_ = RadioState::kAsleep;
      return "";  // gone back to sleep; nothing more is heard from it
    }
    return "\rOK\r>";
  }
  if (command == "yes") {
    const char* end = config_.oldFirmware ? "!\r>" : "\r>";
    if (config_.dataFlashFails) {
      return std::string("\rDataFlash FAIL") + end;
    }
    // erases_ counts only erases answered as done.
    ++erases_;
    return std::string("\rData erased OK") + end;
  }
  return "\r?\r>";
}

std::string CommandLineDevice::AnswerOld(const std::string& command, SimClock::time_point now,
                                         bool* handled) {
  *handled = true;
  auto setting = [this](const char* key) {
    auto it = config_.settings.find(key);
    return it == config_.settings.end() ? std::string() : it->second;
  };
  // Handled stays true for every answer returned from here on until the fall-through at the end.
  if (command == "get -ver") {
    return "\r?\r>";  // this firmware predates the version question
  }
  if (command == "show") {
    return "\rID: " + setting("i") + "\rVersion: " + config_.versionNumber +
           "\rRadio: " + setting("r") + "\rWake: " + setting("w") +
           "\rResets: " + std::to_string(config_.resets) + "\r>";
  }
  if (command == "hertz" && config_.settings.count("padc")) {
    return Enclosed("\r", setting("padc"), "\r>");
  }
  if (command == "time") {
    return "\rDate\\Time: " + ClockText(now) + "\r>";
  }
  // Only a device with a PADC setting takes "set -p"; on others it is not among the known commands
  // and gets "?".
  if (StartsWith(command, "set -p ") && config_.settings.count("padc")) {
    config_.settings["padc"] = command.substr(7);
    return "\r>";
  }
  if (command == "term") {
    terminal_ = true;
    return "";
  }
  // This firmware reads its settings only through "show", "hertz" and "time", and sets only the
  // name, interval, radio mode, clock and PADC; everything newer it does not know.
  const bool known = StartsWith(command, "set -i ") || StartsWith(command, "set -w ") ||
                     StartsWith(command, "set -r ") || StartsWith(command, "set -t ") ||
                     StartsWith(command, "set -d ");
  // Every get is unknown to this firmware, and so is any set outside the known five.
  if (StartsWith(command, "get -") || (StartsWith(command, "set -") && !known)) {
    return "\r?\r>";
  }
  *handled = false;
  return "";
}

std::optional<std::string> CommandLineDevice::AnswerService(const std::string& command) {
  if (StartsWith(command, "login *")) {
    // The access code, unlike a device name, opens the service level and is confirmed.
    serviceLoggedIn_ = command.substr(7) == config_.accessCode;
    if (!serviceLoggedIn_) {
      return std::string("\rERROR\r>");
    }
    // After a right code, loginAnswer decides the answer: "OK", the code itself framed, or only
    // the prompt.
    switch (config_.loginAnswer) {
      case LoginAnswer::kOk:
        break;
      case LoginAnswer::kCode:
        return Framed(config_.accessCode);
      case LoginAnswer::kPromptOnly:
        return std::string("\r>");
    }
    return std::string("\rOK\r>");
  }
  if (command == "get -batt" && config_.batteryPercent) {
    return Enclosed("\r", std::to_string(*config_.batteryPercent), "\r>");
  }
  if (command == "get -hver" && config_.hardwareRevision != '\0') {
    return std::string("\r") + config_.hardwareRevision + "\r>";
  }
  if (command == "post" || command == "post -init") {
    return config_.firmwareCorrupt ? std::string("\rCode Corrupt!\r>")
                                   : std::string("\rCode Good!\r>");
  }
  return std::nullopt;
}

std::optional<std::string> CommandLineDevice::AnswerInstrument(const std::string& command) {
  // Record lists: "get -user", "get -user 3", "set -user 3 <text>", "reset -users" (and eqn).
  for (auto [word, list] : {std::pair{std::string("user"), &config_.userRecords},
                            std::pair{std::string("eqn"), &config_.eqnRecords}}) {
    // A list the configuration does not have is skipped, so its commands fall through.
    if (!*list) {
      continue;
    }
    std::vector<std::string>& records = **list;
    if (command == (word == "user" ? "reset -users" : "reset -eqn")) {
      // Clearing a list needs the service login whenever set commands need it.
      if (config_.setNeedsServiceLogin && !serviceLoggedIn_) {
        return std::string("\rERROR\r>");
      }
      records.clear();
      return std::string("\rOK\r>");
    }
    if (command == "get -" + word) {
      return Framed(std::to_string(records.size()));
    }
    const std::string get = "get -" + word + " ";
    const std::string set = "set -" + word + " ";
    if (StartsWith(command, get)) {
      char* end = nullptr;
      const long index = std::strtol(command.c_str() + get.size(), &end, 10);
      // The index must be digits alone and inside the list: with three records "get -user 2"
      // works, while "get -user 3" and "get -user 2x" are refused.
      if (end == command.c_str() + get.size() || *end != '\0' || index < 0 ||
          static_cast<size_t>(index) >= records.size()) {
        return std::string("\rERROR\r>");
      }
      return Framed(records[static_cast<size_t>(index)]);
    }
    if (StartsWith(command, set)) {
      if (config_.setNeedsServiceLogin && !serviceLoggedIn_) {
        return std::string("\rERROR\r>");
      }
      char* end = nullptr;
      const long index = std::strtol(command.c_str() + set.size(), &end, 10);
      // Records are appended in order; a gap or a missing text is refused.
      if (end == command.c_str() + set.size() || *end != ' ' || end[1] == '\0' || index < 0 ||
          static_cast<size_t>(index) > records.size()) {
        return std::string("\rERROR\r>");
      }
      const std::string text(end + 1);
      // With three records, index 3 appends and 0 to 2 replace, while 5, or "set -user 2 " with
      // nothing after the space, was refused above.
      if (static_cast<size_t>(index) == records.size()) {
        records.push_back(text);
      } else {
        records[static_cast<size_t>(index)] = text;
      }
      return std::string("\rOK\r>");
    }
  }
  // Calibration slots: "set -cal 0 <value>" names the slot "cal 0" (the option has a space).
  if (StartsWith(command, "set -cal ")) {
    // The slot name runs to the second space: "set -cal 0 1.5" names slot "cal 0" with the value
    // "1.5".
    const size_t space = command.find(' ', 9);
    if (space == std::string::npos) {
      return std::string("\rERROR\r>");
    }
    const std::string slot = command.substr(5, space - 5);
    auto it = config_.settings.find(slot);
    if (it == config_.settings.end()) {
      return std::string("\rUnsupported\r>");
    }
    if ((config_.setNeedsServiceLogin && !serviceLoggedIn_) ||
        !InstrumentValueFits("cal", command.substr(space + 1))) {
      return std::string("\rERROR\r>");
    }
    it->second = command.substr(space + 1);
    return std::string("\rOK\r>");
  }
  return std::nullopt;
}

std::string CommandLineDevice::AnswerGet(const std::string& option, SimClock::time_point now) {
  if (option == "sec" && config_.clock == DeviceClock::kSeconds) {
    return Enclosed("\r", std::to_string(ClockNow(now)), "\r>");
  }
  if (option == "t" && config_.clock == DeviceClock::kTimeAndDate) {
    return "\rDate\\Time: " + ClockText(now) + "\r>";
  }
  const bool radioOption = option == "rch" || option == "rsch" || option == "rver";
  auto it = config_.settings.find(option);
  // Radio reads apply only to settings the device has; others fall through to "Unsupported" below.
  if (radioOption && it != config_.settings.end()) {
    if (!config_.radioFitted) {
      return "\rNo Radio\r>";
    }
    return config_.radioReadsWithoutOk ? Enclosed("\r", it->second, "\r>")
                                       : "\rOK\r" + it->second + "\r>";
  }
  if (it == config_.settings.end()) {
    return "\rUnsupported\r>";
  }
  return Framed(it->second);
}

std::string CommandLineDevice::AnswerSet(const std::string& option, const std::string& value,
                                         SimClock::time_point now) {
  if (option == "baud" && !config_.changesBaud) {
    return "\r?\r>";
  }
  if (option == "baud") {
    // Codes 0 to 6 pick a rate and any other is answered ERROR with nothing changed; the rate is
    // kept for TakeBaudChange.
    const std::optional<uint32_t> rate = RateOfCode(std::atoi(value.c_str()));
    if (!rate) {
      return "\rERROR\r>";
    }
    baudChange_ = *rate;
    return "\rOK\r>";
  }
  if (option == "sec" && config_.clock == DeviceClock::kSeconds) {
    // SetClock also restarts the count from now.
    SetClock(std::strtoll(value.c_str(), nullptr, 10), now);
    return Ok();
  }
  if (option == "t" && config_.clock == DeviceClock::kTimeAndDate) {
    int h = 0, m = 0, s = 0;
    if (std::sscanf(value.c_str(), "%d:%d:%d", &h, &m, &s) != 3) {
      return "\rERROR\r>";
    }
    const int64_t current = ClockNow(now);
    // Rounds down to the start of the day, even for negative clocks: at -10 s, (-10 % 86400 +
    // 86400) % 86400 is 86390, so the day starts at -86400.
    const int64_t day = current - ((current % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    SetClock(day + h * 3600 + m * 60 + s, now);
    return Ok();
  }
  if (option == "d" && config_.clock == DeviceClock::kTimeAndDate) {
    // The time of day is kept from the current clock, and only the date fields are replaced.
    std::tm fields = CalendarOf(ClockNow(now));
    int y = 0, mo = 0, d = 0;
    if (std::sscanf(value.c_str(), "%d-%d-%d", &y, &mo, &d) != 3) {
      return "\rERROR\r>";
    }
    fields.tm_year = y - 1900;
    fields.tm_mon = mo - 1;
    fields.tm_mday = d;
    SetClock(VeskSecondsOf(fields), now);
    return Ok();
  }
  auto it = config_.settings.find(option);
  // "rver" can be read but never set.
  if (it == config_.settings.end() || option == "rver") {
    return "\rUnsupported\r>";
  }
  if (option == "rch" || option == "rsch") {
    if (!config_.radioFitted) {
      return "\rNo Radio\r>";
    }
    it->second = value;
    // The Rva passes the setting on to its radio modem and reports both answers.
    return config_.versionWord == "RVA" ? "\rOK\r\rOK\r>" : "\rOK\r>";
  }
  // Only instruments check the value; other kinds take any text.
  if (config_.instrument && !InstrumentValueFits(option, value)) {
    return "\rERROR\r>";
  }
  it->second = value;
  return Ok();
}

std::string CommandLineDevice::Describe(SimClock::time_point now) const {
  std::ostringstream out;
  out << config_.kind << " (" << config_.versionWord << " " << config_.versionNumber << ")\n";
  for (const auto& [key, value] : config_.settings) {
    out << "  " << key << " = \"" << value << "\"\n";
  }
  for (const auto& [word, list] :
       {std::pair{"user", &config_.userRecords}, std::pair{"eqn", &config_.eqnRecords}}) {
    if (*list) {
      out << "  " << word << " records = " << (*list)->size() << "\n";
      for (size_t i = 0; i < (*list)->size(); ++i) {
        out << "    " << i << ": \"" << (**list)[i] << "\"\n";
      }
    }
  }
  // The clock line appears only for devices that have a clock.
  if (config_.clock != DeviceClock::kNone) {
    out << "  clock = " << ClockNow(now) << " VeskSeconds (" << ClockText(now) << ")\n";
  }
  out << "  erases = " << erases_ << ", commands = " << commands_ << "\n";
  if (config_.batteryPercent) {
    out << "  battery " << *config_.batteryPercent << " %\n";
  }
  return out.str();
}

}  // namespace vesk::sim
