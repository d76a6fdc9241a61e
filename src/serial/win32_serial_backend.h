// SerialBackend over the Win32 communications functions: COM ports opened as "\\.\COMn".
#pragma once

#include <string>

#include "serial/serial_backend.h"

namespace vesk {

class Win32SerialBackend final : public SerialBackend {
 public:
  Win32SerialBackend() = default;
  ~Win32SerialBackend() override;
  Win32SerialBackend(const Win32SerialBackend&) = delete;
  Win32SerialBackend& operator=(const Win32SerialBackend&) = delete;

  PortError Open(const std::string& name, uint32_t baud) override;
  bool IsOpen() const override { return handle_ != nullptr; }
  long Handle() const override;
  PortError Close() override;
  PortTransfer Read(char* dest, size_t capacity) override;
  PortTransfer Write(const char* data, size_t length) override;
  PortError SetBaud(uint32_t baud) override;
  void PurgeInput() override;
  bool WaitReadable(std::chrono::milliseconds timeout) override;

 private:
  void* handle_ = nullptr;  // the port's HANDLE while open
};

// The device path of a port name: "\\.\COM12", which also reaches ports numbered above 9.
std::string Win32DevicePath(const std::string& name);

// The error number the layers above see for a Win32 error code.
int PortErrorForWin32(unsigned long code);
// The kind of trouble a Win32 error code means.
PortTrouble PortTroubleForWin32(unsigned long code);

}  // namespace vesk
