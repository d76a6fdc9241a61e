// Opening, closing and configuring a port.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "serial/posix_serial_backend.h"
#include "serial_fixture.h"

// environ is passed to posix_spawnp so that flock runs with this process's environment.
extern char** environ;

namespace vesk::test {
namespace {

// Each test starts with a scripted peer serving a pseudo-terminal, before anything opens it.
class SerialOpen : public SerialOnPty {
 protected:
  void SetUp() override { StartDevice(std::make_unique<sim::ScriptedPeer>()); }
};

TEST_F(SerialOpen, OpensAtTheDefaultRateWhenGivenZero) {
  // A rate of 0 falls back to 9600, and the port then owns the read buffer it allocated.
  EXPECT_EQ(Open(0), 1);
  EXPECT_EQ(port.baudRate, 9600u);
  EXPECT_EQ(port.portName, server->portPath());
  ASSERT_NE(port.gReadBuffer, nullptr);
  EXPECT_TRUE(port.ownsReadBuffer);
  EXPECT_NE(LogText().find("DSOpen successfully opened and configured comm port at 9600 baud"),
            std::string::npos);
  EXPECT_EQ(DSClose(port), 1);
  EXPECT_EQ(port.gReadBuffer, nullptr) << "the buffer the port allocated goes with the close";
  // A second DSClose on an already closed port returns 0, not 1.
  EXPECT_EQ(DSClose(port), 0);
}

TEST_F(SerialOpen, ReopeningAnOpenPortClosesItFirst) {
  ASSERT_EQ(Open(), 1);
  // The handle is kept so the log line naming the already open port can be matched exactly.
  const long handle = backend.Handle();
  EXPECT_EQ(Open(), 1);
  EXPECT_NE(LogText().find("VeskSerial: DSOpen found port \"" + std::to_string(handle) +
                           "\" already open"),
            std::string::npos);
  EXPECT_NE(LogText().find("DSClose closed comm port"), std::string::npos);
  EXPECT_TRUE(DSIsOpen(port));
}

TEST_F(SerialOpen, SuppliedBufferIsNeverFreedByThePort) {
  // A buffer supplied before opening leaves ownsReadBuffer false, so DSClose must leave the
  // pointer as it was.
  char buffer[kReadBufferSize];
  port.gReadBuffer = buffer;
  ASSERT_EQ(Open(), 1);
  EXPECT_FALSE(port.ownsReadBuffer);
  EXPECT_EQ(DSClose(port), 1);
  EXPECT_EQ(port.gReadBuffer, buffer);
}

// Names under /dev/serial/by-id run past 64 characters; the whole path must reach the system.
TEST_F(SerialOpen, LongPortPathsOpenUncut) {
  const std::string folder = dir.File("usb-Norquil_Devices_USB_Serial_Cable_A1B2C3D4-if00");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string link = folder + "/port0";
  // The path must be at least 70 characters long, so an open that cut it at 64 would miss the
  // device.
  ASSERT_GE(link.size(), 70u);
  ASSERT_EQ(::symlink(server->portPath().c_str(), link.c_str()), 0);
  EXPECT_EQ(DSOpen(port, link, 9600), 1);
  EXPECT_EQ(port.portName, link);
  EXPECT_FALSE(port.lastOpenError);
}

TEST_F(SerialOpen, MissingPortIsTwoAndCloseAfterwardsDoesNothing) {
  // A missing path gives −2 with kNotFound. ENOENT is errno 2, as the logged error number shows.
  EXPECT_EQ(DSOpen(port, dir.File("no-such-port"), 9600), -2);
  EXPECT_EQ(port.lastOpenError.trouble, PortTrouble::kNotFound);
  EXPECT_EQ(port.lastOpenError.reason, "No such file or directory");
  EXPECT_NE(LogText().find("DSOpen failed to open comm port (error 2)"), std::string::npos);
  EXPECT_EQ(DSClose(port), 0);
}

TEST_F(SerialOpen, AFileThatIsNoSerialPortIsRefused) {
  WriteFile(dir.File("plain-file"), "");
  const int32_t result = DSOpen(port, dir.File("plain-file"), 9600);
  // Only the codes for missing (−2) and busy (−5) are excluded. The open itself succeeds and
  // configuring fails with error 87, which is why the later DSClose still returns 1.
  EXPECT_LT(result, 0);
  EXPECT_NE(result, -2);
  EXPECT_NE(result, -5);
  EXPECT_NE(LogText().find("DSOpen failed to retreive DCB on comm port (error 87)"),
            std::string::npos);
  EXPECT_EQ(DSClose(port), 1) << "the half-configured port is released by the owner's close";
}

TEST_F(SerialOpen, PortHeldInThisProcessIsInUse) {
  ASSERT_EQ(Open(), 1);
  CountingBackend otherBackend;
  VeskSerial other(otherBackend, &log);
  // A second VeskSerial in the same process gets −5 for a port the first one holds. Its close
  // returns 0 because it never opened.
  EXPECT_EQ(DSOpen(other, server->portPath(), 9600), -5);
  EXPECT_EQ(DSClose(other), 0);
}

TEST_F(SerialOpen, PortHeldByAnotherProcessIsInUse) {
  // flock(1) holds the same kind of lock a second copy of the program would.
  const std::string path = server->portPath();
  // With --no-fork, flock replaces itself with sleep and keeps holding the lock, so killing
  // `child` drops it.
  const char* argv[] = {"flock", "--exclusive", "--no-fork", path.c_str(), "sleep", "30", nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawnp(&child, "flock", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int32_t result = 1;
  // The loop makes up to 100 tries, 50 ms apart (about 5 s). Each open that still succeeds is
  // closed again before the next try, and the loop stops at the first failure.
  for (int attempt = 0; attempt < 100 && result == 1; ++attempt) {
    // Until the other process holds the lock our own open succeeds; give it time to start.
    result = Open();
    if (result == 1) {
      DSClose(port);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // The child is killed and reaped before the checks, so no sleeping process is left holding the
  // port.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(result, -5);
  EXPECT_EQ(port.lastOpenError.trouble, PortTrouble::kBusy);
  EXPECT_NE(LogText().find("DSOpen failed to open comm port (error 5)"), std::string::npos);
}

// One error number, 5, covers a busy port and a forbidden one; the trouble tells them apart.
TEST(PortTrouble, SaysWhichTroubleAnErrnoMeans) {
  // Access errors map to kDenied, lock and busy errors to kBusy, missing devices to kNotFound, and
  // ENOTTY to kNotSerial. Any other errno, such as EIO, maps to kOther.
  const std::pair<int, PortTrouble> cases[] = {
      {EACCES, PortTrouble::kDenied},    {EPERM, PortTrouble::kDenied},
      {EBUSY, PortTrouble::kBusy},       {EWOULDBLOCK, PortTrouble::kBusy},
      {ENOENT, PortTrouble::kNotFound},  {ENXIO, PortTrouble::kNotFound},
      {ENOTTY, PortTrouble::kNotSerial}, {EIO, PortTrouble::kOther},
  };
  for (const auto& [err, trouble] : cases) {
    EXPECT_EQ(PortTroubleForErrno(err), trouble) << err;
  }
  // EACCES and EBUSY both give port error 5, so only PortTroubleForErrno tells them apart.
  EXPECT_EQ(PortErrorForErrno(EACCES), 5);
  EXPECT_EQ(PortErrorForErrno(EBUSY), 5);
}

TEST_F(SerialOpen, HostBaudChangesOnlyWhatNeedsChanging) {
  // DSHostBaud on a port that was never opened returns −6.
  EXPECT_EQ(DSHostBaud(port, 19200), -6) << "never opened";
  ASSERT_EQ(Open(9600), 1);

  // DSHostBaud returns 0 when the rate is unchanged and 1 when a new rate was applied. It returns
  // a negative value when the driver refuses the rate.
  EXPECT_EQ(DSHostBaud(port, 9600), 0);
  EXPECT_EQ(backend.baudChanges, 0) << "the current rate does not touch the driver";

  EXPECT_EQ(DSHostBaud(port, 115200), 1);
  EXPECT_EQ(port.baudRate, 115200u);

  // 12345 is refused: the log carries error 87 and baudRate keeps 115200.
  EXPECT_LT(DSHostBaud(port, 12345), 0);
  EXPECT_EQ(port.baudRate, 115200u) << "a refused rate keeps the old one";
  EXPECT_NE(LogText().find("DSHostBaud failed to apply new baud rate \"12345\" (error 87)"),
            std::string::npos);
}

TEST_F(SerialOpen, EveryRateOfTheCommandChannelIsAccepted) {
  ASSERT_EQ(Open(), 1);
  // Each of these rates must give a result of 0 or more and become port.baudRate.
  for (uint32_t rate :
       {1200u, 2400u, 4800u, 9600u, 19200u, 38400u, 57600u, 115200u, 230400u, 460800u}) {
    EXPECT_GE(DSHostBaud(port, rate), 0) << rate;
    EXPECT_EQ(port.baudRate, rate);
  }
}

TEST_F(SerialOpen, ClosedPortOperationsFailWithTwentyOne) {
  char buffer[16];
  size_t count = 0;
  // A buffer is supplied so only the closed state can make the calls fail. Each call returns −21
  // and logs its own message.
  port.gReadBuffer = buffer;
  buffer[0] = '\0';
  EXPECT_EQ(DSWrite(port, "x", 1, count), -21);
  EXPECT_EQ(DSWait(port, 100, '>'), -21);
  EXPECT_EQ(DSRead(port, buffer, sizeof buffer, count), -21);
  const std::string text = LogText();
  EXPECT_NE(text.find("VeskSerial: DSWrite tried to write to a closed port"), std::string::npos);
  EXPECT_NE(text.find("VeskSerial: DSWait tried to operate on a closed port"), std::string::npos);
  EXPECT_NE(text.find("VeskSerial: DSRead tried to read from a closed port"), std::string::npos);
}

TEST_F(SerialOpen, PulledCableMakesReadsFail) {
  ASSERT_EQ(Open(), 1);
  // Destroying the server removes the device end of the pty. Up to five reads may still return
  // data or nothing before the failure shows, and that failure must be −21.
  server.reset();  // the device end disappears
  int32_t result = 0;
  for (int attempt = 0; attempt < 5 && result >= 0; ++attempt) {
    Read(16, &result);
  }
  EXPECT_EQ(result, -21);
}

}  // namespace
}  // namespace vesk::test
