/*
 * Wraps a SerialBackend in DS calls that log every step and return 1 on success, the negated
 * Win32-style code or a kSerial constant on failure. gReadBuffer is shared between calls: DSWait
 * fills it while looking for a character and sets readPending, and the next DSRead hands out those
 * bytes first and then returns without reading the port. DSOpen allocates the buffer unless the
 * caller supplied one, and DSClose frees it only when it was allocated here.
 */
#include "serial/vesk_serial.h"

#include <cstring>

#include "serial/timing.h"

namespace vesk {
namespace {

// Log tag used where the port name may not apply, such as for calls on a closed port.
constexpr const char* kSerialTag = "VeskSerial";
// The pause between closing a port found open and opening it again.
constexpr int kReopenPauseMs = 100;
// DSWait: with a time-out above this, every empty read after the first five pauses 200 ms.
constexpr uint32_t kLongWaitMs = 400;
constexpr uint32_t kIdlePauseMs = 200;
// With a 1000 ms DSWait, the first five empty reads wait only in Read itself; later ones also pump
// for up to 200 ms. A 300 ms DSWait never pumps.
constexpr int kEmptyReadsBeforePause = 5;

// The returned pointer is valid until portName next changes.
const char* Tag(const VeskSerial& port) {
  return port.portName.c_str();
}

// One message per failed stage, followed by the backend's detail when it gave one.
void LogOpenFailure(VeskSerial& port, const PortError& error) {
  const char* tag = Tag(port);
  switch (error.stage) {
    case OpenStage::kOpen:
      LogWrite(port.log, kLogFailure, tag, "DSOpen failed to open comm port (error %d)",
               error.code);
      break;
    case OpenStage::kReadSettings:
      LogWrite(port.log, kLogFailure, tag, "DSOpen failed to retreive DCB on comm port (error %d)",
               error.code);
      break;
    case OpenStage::kApplySettings:
      LogWrite(port.log, kLogFailure, tag, "DSOpen failed to apply DCB on comm port (error %d)",
               error.code);
      break;
    case OpenStage::kSetTimeouts:
      LogWrite(port.log, kLogFailure, tag, "DSOpen failed to set timeouts on comm port (error %d)",
               error.code);
      break;
  }
  if (!error.detail.empty()) {
    LogWrite(port.log, kLogFailure, tag, "DSOpen: %s", error.detail.c_str());
  }
}

// Milliseconds since `start` (a TickMs value), on the program's one clock.
uint32_t ElapsedMs(uint32_t start) {
  // Unsigned subtraction gives the right span even when the 32-bit counter wraps between start and
  // now.
  return TickMs() - start;
}

}  // namespace

// Only pointers are kept, so the backend and the pump must outlive the port.
VeskSerial::VeskSerial(SerialBackend& backendIn, VeskLog* logIn, MessagePump& pumpIn)
    : log(logIn), backend(&backendIn), pump(&pumpIn) {}

// Closes through the backend directly, without DSClose's log lines.
VeskSerial::~VeskSerial() {
  backend->Close();
}

// A port that is already open is closed first, followed by a 100 ms pause. A baud of 0 selects
// kDefaultBaud, and a missing port returns -2.
int32_t DSOpen(VeskSerial& port, const std::string& name, uint32_t baud) {
  if (port.backend->IsOpen()) {
    LogWrite(port.log, kLogTraffic, kSerialTag, "DSOpen found port \"%ld\" already open",
             port.backend->Handle());
    DSClose(port);
    DelayMs(kReopenPauseMs, *port.pump);
  }
  // Paths such as /dev/serial/by-id/usb-..-if00-port0 are long; a cut one names another port.
  port.portName = name;
  port.baudRate = baud == 0 ? kDefaultBaud : baud;

  const PortError error = port.backend->Open(port.portName, port.baudRate);
  // Stored on success too, when its code is 0.
  port.lastOpenError = error;
  if (error) {
    LogOpenFailure(port, error);
    return -error.code;
  }
  // Either a buffer is allocated here and owned, or a non-null buffer that is not this object's
  // own allocation is marked as the caller's; the port's own buffer keeps its ownership.
  if (port.gReadBuffer == nullptr) {
    port.allocatedBuffer_.reset(new (std::nothrow) char[kReadBufferSize]);
    if (!port.allocatedBuffer_) {
      return kSerialNoBuffer;
    }
    port.gReadBuffer = port.allocatedBuffer_.get();
    port.ownsReadBuffer = true;
  } else if (port.gReadBuffer != port.allocatedBuffer_.get()) {
    port.ownsReadBuffer = false;
  }
  // Cleared so that no bytes from an earlier session reach DSRead.
  std::memset(port.gReadBuffer, 0, kReadBufferSize);
  port.readPending = false;
  LogWrite(port.log, kLogDetail, Tag(port),
           "DSOpen successfully opened and configured comm port at %u baud", port.baudRate);
  return 1;
}

// A port that is not open returns 0. An owned buffer is freed even when the close fails; a
// caller's buffer is kept.
int32_t DSClose(VeskSerial& port) {
  if (!port.backend->IsOpen()) {
    return 0;
  }
  const PortError error = port.backend->Close();
  if (port.ownsReadBuffer && port.gReadBuffer != nullptr) {
    port.allocatedBuffer_.reset();
    port.gReadBuffer = nullptr;
    port.ownsReadBuffer = false;
  }
  if (error) {
    LogWrite(port.log, kLogFailure, Tag(port), "DSClose failed to close comm port (error %d)",
             error.code);
    return -error.code;
  }
  LogWrite(port.log, kLogDetail, Tag(port), "DSClose closed comm port");
  return 1;
}

// Buffered bytes count only up to the first NUL. With 10 buffered and a capacity of 4, it copies
// 4, sets readPending and returns 4; buffer[0] is cleared in both cases.
int32_t DSRead(VeskSerial& port, char* dest, size_t capacity, size_t& got) {
  got = 0;
  if (port.gReadBuffer == nullptr) {
    return kSerialNoBuffer;
  }
  if (port.gReadBuffer[0] != '\0') {
    size_t n = strnlen(port.gReadBuffer, kReadBufferSize);
    if (n > capacity) {
      n = capacity;
      port.readPending = true;
    }
    std::memcpy(dest, port.gReadBuffer, n);
    got = n;
    port.gReadBuffer[0] = '\0';
    LogWrite(port.log, kLogTraffic, Tag(port), "DSRead read %zu bytes from gReadBuffer", n);
  }
  // After DSWait's find, or a capped copy, the call returns only the buffered bytes and does not
  // read the port.
  if (port.readPending) {
    port.readPending = false;
    return static_cast<int32_t>(got);
  }
  if (!port.backend->IsOpen()) {
    LogWrite(port.log, kLogFailure, kSerialTag, "DSRead tried to read from a closed port");
    return kSerialFailed;
  }
  // Reads into whatever space in dest the buffered bytes left over.
  const PortTransfer t = port.backend->Read(dest + got, capacity - got);
  if (t.error) {
    LogWrite(port.log, kLogFailure, Tag(port), "DSRead ReadFile failed (error %d)", t.error.code);
    return kSerialFailed;
  }
  got += t.bytes;
  LogWrite(port.log, kLogTraffic, Tag(port), "DSRead read %zu btyes", got);
  return static_cast<int32_t>(got);
}

int32_t DSWrite(VeskSerial& port, const char* data, size_t length, size_t& written) {
  written = 0;
  if (!port.backend->IsOpen()) {
    LogWrite(port.log, kLogFailure, kSerialTag, "DSWrite tried to write to a closed port");
    return kSerialFailed;
  }
  const PortTransfer t = port.backend->Write(data, length);
  if (t.error) {
    LogWrite(port.log, kLogFailure, Tag(port), "DSWrite WriteFile failed (error %d)", t.error.code);
    return kSerialFailed;
  }
  // This may be below length when the backend's write deadline passed.
  written = t.bytes;
  LogWrite(port.log, kLogTraffic, Tag(port), "DSWrite wrote %zu bytes", written);
  return static_cast<int32_t>(written);
}

// Mode 1 also discards the driver's queue; any mode empties the local buffer.
int32_t DSPurge(VeskSerial& port, int mode) {
  if (mode == 1 && port.backend->IsOpen()) {
    port.backend->PurgeInput();
  }
  if (port.gReadBuffer != nullptr) {
    port.gReadBuffer[0] = '\0';
  }
  return 0;
}

// Returns ch as an unsigned char value, so 0xFF gives 255 and never a negative number. It returns
// 0 on a time-out or a full buffer.
int32_t DSWait(VeskSerial& port, uint32_t msTimeout, char ch) {
  if (!port.backend->IsOpen()) {
    LogWrite(port.log, kLogFailure, kSerialTag, "DSWait tried to operate on a closed port");
    return kSerialFailed;
  }
  if (port.gReadBuffer == nullptr) {
    return kSerialNoBuffer;
  }
  const uint32_t start = TickMs();
  char* buffer = port.gReadBuffer;
  size_t collected = 0;
  int emptyReads = 0;
  buffer[0] = '\0';
  for (;;) {
    // One byte is always kept back for the NUL.
    const size_t room = kReadBufferSize - 1 - collected;
    if (room == 0) {
      // Nothing more fits, so the character can no longer arrive; waiting out the time-out
      // would only delay the caller.
      LogWrite(port.log, kLogTraffic, Tag(port),
               "DSWait filled its buffer with %zu bytes, but never found '%c' in %u ms", collected,
               ch, ElapsedMs(start));
      return 0;
    }
    const PortTransfer t = port.backend->Read(buffer + collected, room);
    if (t.error) {
      LogWrite(port.log, kLogFailure, Tag(port), "DSWait ReadFile failed (error %d)", t.error.code);
      return kSerialFailed;
    }
    if (t.bytes > 0) {
      collected += t.bytes;
      buffer[collected] = '\0';
      // The search covers received bytes only up to the first NUL among them.
      if (std::memchr(buffer, ch, strnlen(buffer, collected)) != nullptr) {
        port.readPending = true;
        LogWrite(port.log, kLogTraffic, Tag(port), "DSWait found '%c' in %u ms", ch,
                 ElapsedMs(start));
        return static_cast<unsigned char>(ch);
      }
      continue;
    }
    // The time-out is checked only after an empty read, so a steady stream keeps the loop going
    // until ch arrives or the buffer fills.
    const uint32_t elapsed = ElapsedMs(start);
    if (elapsed > msTimeout) {
      LogWrite(port.log, kLogTraffic, Tag(port),
               "DSWait read %zu bytes, but never found '%c' in %u ms", collected, ch, elapsed);
      return 0;
    }
    if (++emptyReads > kEmptyReadsBeforePause && msTimeout > kLongWaitMs) {
      // Keeps the window alive between polls, but returns the moment input arrives.
      DelayUntilInput(kIdlePauseMs, *port.pump, *port.backend);
    }
  }
}

// The same rate returns 0 without touching the backend. The never-opened check tests portName
// rather than IsOpen, and baudRate changes only on success.
int32_t DSHostBaud(VeskSerial& port, uint32_t rate) {
  if (rate == port.baudRate) {
    return 0;
  }
  if (port.portName.empty()) {
    return kSerialNeverOpened;
  }
  const PortError error = port.backend->SetBaud(rate);
  if (error) {
    LogWrite(port.log, kLogFailure, Tag(port),
             "DSHostBaud failed to apply new baud rate \"%u\" (error %d)", rate, error.code);
    return -error.code;
  }
  port.baudRate = rate;
  return 1;
}

}  // namespace vesk
