// SerialBackend over POSIX termios: real ports and pseudo-terminals.
#pragma once

#include "serial/serial_backend.h"

namespace vesk {

class PosixSerialBackend final : public SerialBackend {
 public:
  PosixSerialBackend() = default;
  ~PosixSerialBackend() override;
  PosixSerialBackend(const PosixSerialBackend&) = delete;
  PosixSerialBackend& operator=(const PosixSerialBackend&) = delete;

  PortError Open(const std::string& name, uint32_t baud) override;
  bool IsOpen() const override { return fd_ >= 0; }
  long Handle() const override { return fd_; }
  PortError Close() override;
  PortTransfer Read(char* dest, size_t capacity) override;
  PortTransfer Write(const char* data, size_t length) override;
  PortError SetBaud(uint32_t baud) override;
  void PurgeInput() override;
  bool WaitReadable(std::chrono::milliseconds timeout) override;

 private:
  int fd_ = -1;
};

// Whether `name` could be opened for an update, found without changing the port: opened
// without blocking and without becoming its controlling terminal, tested for another program's
// lock and exclusive mode, and closed; its terminal settings are read before and put back if
// anything changed them. No speed, framing or flow control is set.
PortTrouble ProbePosixPort(const std::string& name);

// The device path for a port name: names without a slash are looked up under /dev.
std::string PosixDevicePath(const std::string& name);

// Win32-style error number for an errno value.
int PortErrorForErrno(int err);
// The kind of trouble an errno value means (EACCES: denied, EBUSY: busy, ...).
PortTrouble PortTroubleForErrno(int err);

}  // namespace vesk
