// Records what a device answers to the sessions of the device-link fuzz targets and writes it in
// the fuzz input's form, as seeds: run it against a simulator (scripts/fuzz-corpus does).
//
//   veskbsl-fuzz-recorder link PORT OUT             connect, save, restore, disconnect
//   veskbsl-fuzz-recorder restore PORT FILE OUT     the file, then connect, restore, disconnect
//
// Each answer is what the device sent after one write of the program and before its next; in the
// output every answer ends with a backslash and a line feed, and a backslash of its own is
// doubled (FuzzedDataProvider::ConsumeRandomLengthString reads it back that way).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "serial/posix_serial_backend.h"
#include "support/link_session.h"

namespace {

class RecordingBackend final : public vesk::SerialBackend {
 public:
  vesk::PortError Open(const std::string& name, uint32_t baud) override {
    return real_.Open(name, baud);
  }
  bool IsOpen() const override { return real_.IsOpen(); }
  long Handle() const override { return real_.Handle(); }
  vesk::PortError Close() override { return real_.Close(); }
  vesk::PortTransfer Read(char* dest, size_t capacity) override {
    const vesk::PortTransfer t = real_.Read(dest, capacity);
    if (!answers_.empty()) {
      answers_.back().append(dest, t.bytes);
    }
    return t;
  }
  vesk::PortTransfer Write(const char* data, size_t length) override {
    answers_.emplace_back();
    return real_.Write(data, length);
  }
  vesk::PortError SetBaud(uint32_t baud) override { return real_.SetBaud(baud); }
  void PurgeInput() override { real_.PurgeInput(); }
  bool WaitReadable(std::chrono::milliseconds timeout) override {
    return real_.WaitReadable(timeout);
  }
  const std::vector<std::string>& answers() const { return answers_; }

 private:
  vesk::PosixSerialBackend real_;
  std::vector<std::string> answers_;
};

std::string Entry(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\\') {
      out += '\\';
    }
  }
  return out + "\\\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const bool link = args.size() == 3 && args[0] == "link";
  const bool restore = args.size() == 4 && args[0] == "restore";
  if (!link && !restore) {
    std::cerr << "usage: veskbsl-fuzz-recorder link PORT OUT | restore PORT FILE OUT\n";
    return 2;
  }
  std::string script;
  RecordingBackend backend;
  {
    vesk::Vesk_protocol protocol(backend);
    if (link) {
      vesk::fuzz::RunBackupAndRestore(protocol, args[1], args[2] + ".settings.tmp");
      std::remove((args[2] + ".settings.tmp").c_str());
    } else {
      std::ifstream in(args[2], std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      script += Entry(text.str());
      vesk::fuzz::RunRestoreFromFile(protocol, args[1], args[2]);
    }
  }
  for (const std::string& answer : backend.answers()) {
    script += Entry(answer);
  }
  std::ofstream out(args.back(), std::ios::binary);
  out << script;
  return out ? 0 : 1;
}
