/*
 * Opens, configures and moves data over a termios serial port or pseudo-terminal behind the
 * SerialBackend interface, and probes a port without changing it. The open descriptor in fd_ is
 * the only state: it is -1 when closed, and every method checks it before touching the device.
 * Open takes a flock and TIOCEXCL, sets raw 8N1 at a speed from the table, raises DTR and discards
 * pending input; Read polls for up to 100 ms before reading, and Write retries until every byte is
 * sent or a length-based deadline passes. errno values are turned into the Win32-style codes and
 * PortTrouble kinds that the layers above expect.
 */
#include "serial/posix_serial_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace vesk {
namespace {

// How long Read's poll waits for a first byte before returning an empty, error-free transfer.
constexpr int kReadTimeoutMs = 100;
// Writes may take 100 ms plus 10 ms per byte, as long as the line keeps draining.
constexpr int kWriteTimeoutConstantMs = 100;
constexpr int kWriteTimeoutPerByteMs = 10;

// Pairs a plain number with its termios speed constant, because speed_t values are symbols, not
// the rates themselves.
struct BaudEntry {
  uint32_t rate;
  speed_t speed;
};
// These twelve rates are the only ones Open and SetBaud accept; any other rate is refused as an
// invalid parameter.
constexpr BaudEntry kBaudTable[] = {
    {300, B300},     {600, B600},       {1200, B1200},     {2400, B2400},
    {4800, B4800},   {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
};

// Linear search of the table: 115200 gives B115200 and true, while 250000 gives false and leaves
// *speed unwritten.
bool SpeedFor(uint32_t rate, speed_t* speed) {
  for (const BaudEntry& entry : kBaudTable) {
    if (entry.rate == rate) {
      *speed = entry.speed;
      return true;
    }
  }
  return false;
}

// Code and trouble come from the same errno, and the detail is prefixed with the failed step, such
// as "open /dev/ttyUSB0: <system text>"; the stage defaults to kOpen.
PortError ErrnoError(int err, const std::string& what, OpenStage stage = OpenStage::kOpen) {
  return PortError{PortErrorForErrno(err), what + ": " + std::strerror(err), stage,
                   PortTroubleForErrno(err), std::strerror(err)};
}

}  // namespace

// EBUSY and EWOULDBLOCK share code 5 with EACCES, so only PortTroubleForErrno tells a held port
// from a forbidden one; unlisted errors become 1117.
int PortErrorForErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return kPortErrorNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
      return kPortErrorAccessDenied;
    case ENOTTY:
    case EINVAL:
      return kPortErrorInvalidParameter;
    case ENOMEM:
      return kPortErrorOutOfMemory;
    default:
      return kPortErrorIoDevice;
  }
}

// Splits what code 5 merges: EACCES and EPERM mean denied, EBUSY and EWOULDBLOCK mean busy. ENOMEM
// has no kind of its own and falls to kOther.
PortTrouble PortTroubleForErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return PortTrouble::kNotFound;
    case EACCES:
    case EPERM:
      return PortTrouble::kDenied;
    case EBUSY:
    case EWOULDBLOCK:
      return PortTrouble::kBusy;
    case ENOTTY:
    case EINVAL:
      return PortTrouble::kNotSerial;
    default:
      return PortTrouble::kOther;
  }
}

// "ttyUSB0" becomes "/dev/ttyUSB0"; any name containing a slash, including a relative one such as
// "pts/3", is used exactly as given.
std::string PosixDevicePath(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  return "/dev/" + name;
}

PortTrouble ProbePosixPort(const std::string& name) {
  const std::string path = PosixDevicePath(name);
  // O_NONBLOCK keeps the open from waiting for the modem lines, and O_NOCTTY keeps the port from
  // becoming this process's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return PortTroubleForErrno(errno);
  }
  PortTrouble trouble = PortTrouble::kNone;
  termios before{};
  // A device that is not a terminal fails here with ENOTTY, which is reported as kNotSerial.
  const bool haveSettings = ::tcgetattr(fd, &before) == 0;
  if (!haveSettings) {
    trouble = PortTroubleForErrno(errno);
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another open of the port holds the lock; this probe's own lock is released
    // at once when it succeeds.
    trouble = errno == EWOULDBLOCK ? PortTrouble::kBusy : PortTroubleForErrno(errno);
  } else {
    ::flock(fd, LOCK_UN);
#ifdef TIOCGEXCL
    // Another program's exclusive mode does not keep root out, but the port is still theirs.
    int exclusive = 0;
    // Only compiled where the system defines TIOCGEXCL; elsewhere exclusive mode is not checked.
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
      trouble = PortTrouble::kBusy;
    }
#endif
  }
  // Both reads must succeed and the whole structures must differ before settings are written back,
  // so a port left unchanged is never written to.
  if (haveSettings) {
    termios after{};
    if (::tcgetattr(fd, &after) == 0 && std::memcmp(&before, &after, sizeof before) != 0) {
      ::tcsetattr(fd, TCSANOW, &before);
    }
  }
  ::close(fd);
  return trouble;
}

// Goes through Close, so the destructor also drops DTR.
PosixSerialBackend::~PosixSerialBackend() {
  Close();
}

// Closes any earlier port first. Once fd_ is set below, any failing step returns with the port
// still open, and its stage tells which step failed.
PortError PosixSerialBackend::Open(const std::string& name, uint32_t baud) {
  Close();
  const std::string path = PosixDevicePath(name);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return ErrnoError(errno, "open " + path);
  }
  // Exclusive use: flock keeps out every program that asks (root included, from this process or
  // another); TIOCEXCL also keeps out programs that do not ask.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved first because close may overwrite it.
    const int err = errno;
    ::close(fd);
    // EWOULDBLOCK is reported as EBUSY so that the detail carries the busy-device text.
    return ErrnoError(err == EWOULDBLOCK ? EBUSY : err, "lock " + path);
  }
  fd_ = fd;
  ::ioctl(fd_, TIOCEXCL);

  termios tio{};
  // The first point where a path that opened but is not a terminal fails.
  if (::tcgetattr(fd_, &tio) != 0) {
    return ErrnoError(errno, "read settings of " + path, OpenStage::kReadSettings);
  }
  speed_t speed;
  // The rate is checked before anything is changed, so an unsupported rate leaves the port's
  // settings as they were.
  if (!SpeedFor(baud, &speed)) {
    return PortError{kPortErrorInvalidParameter, "unsupported baud rate " + std::to_string(baud),
                     OpenStage::kApplySettings, PortTrouble::kNotSerial,
                     "unsupported baud rate " + std::to_string(baud)};
  }
  ::cfmakeraw(&tio);
  // After cfmakeraw, this clears character size, parity, two stop bits and hardware flow control,
  // then sets eight bits: 8N1. CLOCAL ignores the modem lines, and CREAD enables the receiver.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  // With software flow control off, XON and XOFF bytes in the data pass through as data.
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    return ErrnoError(errno, "apply settings to " + path, OpenStage::kApplySettings);
  }
  // A read returns what has arrived, or waits up to 100 ms for a first byte.
  tio.c_cc[VMIN] = 0;
  // VTIME counts tenths of a second, so 1 is 100 ms.
  tio.c_cc[VTIME] = 1;
  // This second tcsetattr lets a time-out failure be logged at its own stage.
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    return ErrnoError(errno, "set read time-out of " + path, OpenStage::kSetTimeouts);
  }
  // Pseudo-terminals have no modem lines; their refusal is expected and harmless.
  int dtr = TIOCM_DTR;
  ::ioctl(fd_, TIOCMBIS, &dtr);
  ::tcflush(fd_, TCIFLUSH);
  // DTR is raised before the flush, so anything that arrived earlier is discarded.
  return {};
}

// fd_ becomes -1 before close, so a failing close still leaves the object closed and a second
// Close does nothing.
PortError PosixSerialBackend::Close() {
  if (fd_ < 0) {
    return {};
  }
  int dtr = TIOCM_DTR;
  ::ioctl(fd_, TIOCMBIC, &dtr);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    return ErrnoError(errno, "close");
  }
  return {};
}

// Makes no retry after an interrupted poll; that case returns false, as a time-out does.
bool PosixSerialBackend::WaitReadable(std::chrono::milliseconds timeout) {
  if (fd_ < 0) {
    return false;
  }
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
  // A hang-up or error also ends the wait: the next read reports it.
  return ready > 0;
}

// A zero capacity returns success without touching the port, and an interrupted poll or read is
// retried.
PortTransfer PosixSerialBackend::Read(char* dest, size_t capacity) {
  if (fd_ < 0) {
    return {0, PortError{kPortErrorInvalidParameter, "port is closed"}};
  }
  if (capacity == 0) {
    return {};
  }
  pollfd p{fd_, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, kReadTimeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    return {0, ErrnoError(errno, "poll")};
  }
  if (ready == 0) {
    return {};
  }
  ssize_t got;
  do {
    got = ::read(fd_, dest, capacity);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    // EAGAIN after a ready poll means the bytes were already gone; this is reported as an empty,
    // error-free read.
    if (errno == EAGAIN) {
      return {};
    }
    return {0, ErrnoError(errno, "read")};
  }
  // A read of zero bytes without POLLHUP or POLLERR is just an empty read; with either flag it
  // becomes EIO, which is code 1117.
  if (got == 0 && (p.revents & (POLLHUP | POLLERR)) != 0) {
    // The device went away (a USB adapter pulled out, the other end of a pty closed).
    return {0, ErrnoError(EIO, "read")};
  }
  return {static_cast<size_t>(got), {}};
}

PortTransfer PosixSerialBackend::Write(const char* data, size_t length) {
  if (fd_ < 0) {
    return {0, PortError{kPortErrorInvalidParameter, "port is closed"}};
  }
  using std::chrono::steady_clock;
  // For example, 64 bytes get 100 + 10 × 64 = 740 ms. A length of zero skips the loop and returns
  // at once.
  const auto budget = std::chrono::milliseconds(kWriteTimeoutConstantMs +
                                                kWriteTimeoutPerByteMs * static_cast<int>(length));
  const auto deadline = steady_clock::now() + budget;
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd_, data + done, length - done);
    if (n > 0) {
      // After a partial write, the rest is retried immediately.
      done += static_cast<size_t>(n);
      continue;
    }
    // A zero return, EAGAIN or EINTR waits for room instead of failing.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return {done, ErrnoError(errno, "write")};
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) {
      break;  // the line did not drain in time; the caller compares the count
    }
    // The poll result is ignored; the loop writes again and checks the deadline again.
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  // A time-out is not an error here: the returned count is simply below length.
  return {done, {}};
}

// Changes only the speed and keeps everything else that Open set. The rate is checked against the
// table before the port is touched.
PortError PosixSerialBackend::SetBaud(uint32_t baud) {
  if (fd_ < 0) {
    return PortError{kPortErrorInvalidParameter, "port is closed"};
  }
  speed_t speed;
  if (!SpeedFor(baud, &speed)) {
    return PortError{kPortErrorInvalidParameter, "unsupported baud rate " + std::to_string(baud)};
  }
  termios tio{};
  ::tcgetattr(fd_, &tio);
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    return ErrnoError(errno, "set baud rate");
  }
  return {};
}

// Drops only what the driver has queued; a closed port is left alone.
void PosixSerialBackend::PurgeInput() {
  if (fd_ >= 0) {
    ::tcflush(fd_, TCIFLUSH);
  }
}

}  // namespace vesk
