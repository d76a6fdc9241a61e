#include "serial/win32_serial_backend.h"

#include <windows.h>

#include <cstdint>

namespace vesk {
namespace {

constexpr DWORD kQueueSize = 2048;
constexpr DWORD kReadTimeoutMs = 100;
constexpr DWORD kWriteTimeoutConstantMs = 100;
constexpr DWORD kWriteTimeoutPerByteMs = 10;
// How often a wait for input looks at the driver's queue. A synchronous handle cannot wait for
// a comm event with a time-out, so the wait polls; a short step keeps a reply from waiting.
constexpr DWORD kInputPollMs = 2;

HANDLE AsHandle(void* handle) {
  return static_cast<HANDLE>(handle);
}

// The system's own words for a Win32 error code, without the line end FormatMessage adds.
std::string SystemText(DWORD code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof(text), nullptr);
  std::string words(text, length);
  while (!words.empty() && (words.back() == '\r' || words.back() == '\n' || words.back() == ' ')) {
    words.pop_back();
  }
  return words;
}

PortError LastError(const char* what, OpenStage stage = OpenStage::kOpen) {
  const DWORD code = GetLastError();
  const std::string words = SystemText(code);
  return PortError{PortErrorForWin32(code),
                   std::string(what) + " failed (Win32 error " + std::to_string(code) + ")" +
                       (words.empty() ? "" : ": " + words),
                   stage, PortTroubleForWin32(code), words};
}

}  // namespace

std::string Win32DevicePath(const std::string& name) {
  return "\\\\.\\" + name;
}

int PortErrorForWin32(unsigned long code) {
  // A port held by another program is refused with a sharing violation by some drivers and with
  // access denied by others; callers know it as one case, "in use".
  if (code == ERROR_SHARING_VIOLATION) {
    return kPortErrorAccessDenied;
  }
  return code == 0 ? kPortErrorIoDevice : static_cast<int>(code);
}

PortTrouble PortTroubleForWin32(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return PortTrouble::kNotFound;
    // A COM port another program holds answers "access denied"; a user being kept out of a
    // port is the rare case on Windows.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_GEN_FAILURE:
    case ERROR_SEM_TIMEOUT:
      return PortTrouble::kBusy;
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
      return PortTrouble::kNotSerial;
    default:
      return PortTrouble::kOther;
  }
}

Win32SerialBackend::~Win32SerialBackend() {
  Close();
}

long Win32SerialBackend::Handle() const {
  return static_cast<long>(reinterpret_cast<intptr_t>(handle_));
}

PortError Win32SerialBackend::Open(const std::string& name, uint32_t baud) {
  Close();
  const std::string path = Win32DevicePath(name);
  // Exclusive, synchronous: no sharing, no overlapped I/O.
  const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return LastError(("CreateFileA " + path).c_str());
  }
  handle_ = h;

  // Larger queues are a wish, not a need: the port works with the driver's own.
  SetupComm(h, kQueueSize, kQueueSize);

  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  if (!GetCommState(h, &dcb)) {
    return LastError("GetCommState", OpenStage::kReadSettings);
  }
  dcb.BaudRate = baud;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fAbortOnError = 0;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.wReserved = 0;
  if (!SetCommState(h, &dcb)) {
    return LastError("SetCommState", OpenStage::kApplySettings);
  }

  // A read returns at once with what has arrived, waits up to 100 ms for a first byte when
  // nothing has, and returns nothing after 100 ms of silence.
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = kReadTimeoutMs;
  timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
  if (!SetCommTimeouts(h, &timeouts)) {
    return LastError("SetCommTimeouts", OpenStage::kSetTimeouts);
  }

  EscapeCommFunction(h, SETDTR);
  DWORD errors = 0;
  COMSTAT status{};
  ClearCommError(h, &errors, &status);
  PurgeComm(h, PURGE_RXCLEAR);
  return {};
}

PortError Win32SerialBackend::Close() {
  if (handle_ == nullptr) {
    return {};
  }
  const HANDLE h = AsHandle(handle_);
  handle_ = nullptr;
  EscapeCommFunction(h, CLRDTR);
  if (!CloseHandle(h)) {
    return PortError{1, "CloseHandle failed (Win32 error " + std::to_string(GetLastError()) + ")",
                     OpenStage::kOpen};
  }
  return {};
}

PortTransfer Win32SerialBackend::Read(char* dest, size_t capacity) {
  if (handle_ == nullptr) {
    return {0, PortError{ERROR_INVALID_HANDLE, "port is closed", OpenStage::kOpen}};
  }
  if (capacity == 0) {
    return {};
  }
  DWORD got = 0;
  if (!ReadFile(AsHandle(handle_), dest, static_cast<DWORD>(capacity), &got, nullptr)) {
    return {0, LastError("ReadFile")};
  }
  return {got, {}};
}

PortTransfer Win32SerialBackend::Write(const char* data, size_t length) {
  if (handle_ == nullptr) {
    return {0, PortError{ERROR_INVALID_HANDLE, "port is closed", OpenStage::kOpen}};
  }
  DWORD written = 0;
  if (!WriteFile(AsHandle(handle_), data, static_cast<DWORD>(length), &written, nullptr)) {
    return {written, LastError("WriteFile")};
  }
  return {written, {}};
}

PortError Win32SerialBackend::SetBaud(uint32_t baud) {
  if (handle_ == nullptr) {
    return PortError{ERROR_INVALID_HANDLE, "port is closed", OpenStage::kOpen};
  }
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  GetCommState(AsHandle(handle_), &dcb);
  dcb.BaudRate = baud;
  if (!SetCommState(AsHandle(handle_), &dcb)) {
    return LastError("SetCommState");
  }
  return {};
}

void Win32SerialBackend::PurgeInput() {
  if (handle_ != nullptr) {
    PurgeComm(AsHandle(handle_), PURGE_RXCLEAR);
  }
}

bool Win32SerialBackend::WaitReadable(std::chrono::milliseconds timeout) {
  if (handle_ == nullptr) {
    return false;
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD errors = 0;
    COMSTAT status{};
    // A port that went away also ends the wait: the next read reports it.
    if (!ClearCommError(AsHandle(handle_), &errors, &status) || status.cbInQue > 0) {
      return true;
    }
    const ULONGLONG elapsed = GetTickCount64() - start;
    if (elapsed >= static_cast<ULONGLONG>(timeout.count())) {
      return false;
    }
    Sleep(kInputPollMs);
  }
}

}  // namespace vesk
