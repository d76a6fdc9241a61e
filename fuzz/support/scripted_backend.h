// A serial port whose device is the fuzz input: every write the program makes is answered by the
// next answer of the script (FuzzedDataProvider's ConsumeRandomLengthString: answers end at a
// backslash followed by another character, "\\" stands for one backslash), and a script that ran
// out answers nothing. With the fake clock a silent device costs no real time.
//
// It also checks what the program sends: a setting's value must never carry the line's own
// terminator (a carriage return inside a "set" command, a '!' inside an SDI-12 command), since the
// device would take the rest as a command of its own. A breach aborts, so libFuzzer keeps the
// input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "serial/serial_backend.h"

namespace vesk::fuzz {

// The longest answer one script entry gives; a device's longest answers are a few hundred bytes.
inline constexpr size_t kMaxAnswerBytes = 700;

// Aborts when `sent` is a command whose value holds the command's terminator.
inline void CheckSentCommand(std::string_view sent) {
  auto breach = [sent](const char* what) {
    std::fprintf(stderr, "property: %s in the command \"%.*s\"\n", what,
                 static_cast<int>(sent.size()), sent.data());
    std::abort();
  };
  if (sent.rfind("set ", 0) == 0) {
    const size_t cr = sent.find('\r');
    if (cr != std::string_view::npos && cr + 1 != sent.size()) {
      breach("a carriage return inside a value");
    }
  }
  // SDI-12 commands: '?' or an address, a command letter, and '!' last.
  if (sent.size() > 2 && sent[0] == '?' && sent.back() == '!' &&
      sent.find('!') != sent.size() - 1) {
    breach("a '!' inside an SDI-12 value");
  }
}

class ScriptedBackend final : public SerialBackend {
 public:
  explicit ScriptedBackend(FuzzedDataProvider& script) : script_(script) {}

  PortError Open(const std::string& /*name*/, uint32_t /*baud*/) override {
    open_ = true;
    return {};
  }
  bool IsOpen() const override { return open_; }
  long Handle() const override { return 1; }
  PortError Close() override {
    open_ = false;
    return {};
  }
  PortTransfer Read(char* dest, size_t capacity) override {
    // The answer arrives in pieces, as it does over a real line.
    const size_t piece = pending_.size() - at_ < 64 ? pending_.size() - at_ : 64;
    const size_t n = piece < capacity ? piece : capacity;
    std::memcpy(dest, pending_.data() + at_, n);
    at_ += n;
    PortTransfer transfer;
    transfer.bytes = n;
    return transfer;
  }
  PortTransfer Write(const char* data, size_t length) override {
    CheckSentCommand(std::string_view(data, length));
    pending_.erase(0, at_);
    at_ = 0;
    pending_ += script_.ConsumeRandomLengthString(kMaxAnswerBytes);
    PortTransfer transfer;
    transfer.bytes = length;
    return transfer;
  }
  PortError SetBaud(uint32_t /*baud*/) override { return {}; }
  void PurgeInput() override {
    pending_.clear();
    at_ = 0;
  }
  bool WaitReadable(std::chrono::milliseconds /*timeout*/) override {
    return at_ < pending_.size();
  }

 private:
  FuzzedDataProvider& script_;
  bool open_ = false;
  std::string pending_;
  size_t at_ = 0;
};

}  // namespace vesk::fuzz
