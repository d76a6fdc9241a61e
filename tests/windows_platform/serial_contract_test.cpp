// The serial layer over the Win32 calls, against a simulator on a real (pseudo-)terminal.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "log/vesk_log.h"
#include "serial/comm_port_enum.h"
#include "serial/vesk_serial.h"
#include "serial/win32_serial_backend.h"
#include "support/temp_dir.h"
#include "windows_test_ports.h"

namespace vesk::test {
namespace {

// What veskbsl-sim --device serial-check answers.
constexpr const char* kBurst = "burst\r";      // "one>two" in one go
constexpr const char* kPartial = "partial\r";  // "no prompt"
constexpr const char* kStale = "stale\r";      // "stale"

// Wine's ntdll has an export of its own that Windows lacks.
bool RunningUnderWine() {
  // GetModuleHandleA only looks up a module that is already loaded, so nothing is loaded here and
  // nothing needs freeing.
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Each test gets a new temp dir, a traffic log inside it and a port over the Win32 backend; tests
// skip when no --port was given.
class WindowsSerial : public testing::Test {
 protected:
  void SetUp() override {
    if (Ports().check.empty()) {
      GTEST_SKIP() << "no --port given";
    }
  }

  // The purge comes first so bytes left over from an earlier exchange are not taken for this
  // answer; the result is DSWait's: the awaited character when it arrives, or 0 on a timeout.
  int32_t Exchange(const std::string& command, char ch, uint32_t timeoutMs) {
    size_t written = 0;
    DSPurge(port, 1);
    EXPECT_EQ(DSWrite(port, command.data(), command.size(), written),
              static_cast<int32_t>(command.size()));
    return DSWait(port, timeoutMs, ch);
  }

  // The buffer is cut down to the count DSRead reports; the caller can also receive DSRead's
  // return value, which equals that count in the burst test.
  std::string Read(size_t capacity, int32_t* result = nullptr) {
    std::string text(capacity, '\0');
    size_t got = 0;
    const int32_t r = DSRead(port, text.data(), capacity, got);
    if (result != nullptr) {
      *result = r;
    }
    text.resize(got);
    return text;
  }

  std::string LogText() const { return ReadFile(log.path()); }

  // Declaration order matters: dir must exist before log opens a file in it, and port keeps a
  // pointer to log, so port is destroyed first.
  TempDir dir;
  VeskLog log{dir.File("log.txt").c_str(), kLogTraffic, false};
  Win32SerialBackend backend;
  VeskSerial port{backend, &log};
};

TEST_F(WindowsSerial, OpensConfiguresAndCloses) {
  // A baud of 0 opens the port at the default of 9600, as the log line confirms.
  EXPECT_EQ(DSOpen(port, Ports().check, 0), 1);
  EXPECT_EQ(port.baudRate, 9600u);
  EXPECT_NE(LogText().find(Ports().check +
                           ": DSOpen successfully opened and configured comm port at 9600 baud"),
            std::string::npos)
      << LogText();
  // DSHostBaud returns 0 when the rate is already set and 1 when it changes it; closing a second
  // time returns 0.
  EXPECT_EQ(DSHostBaud(port, 9600), 0);
  EXPECT_EQ(DSHostBaud(port, 19200), 1);
  EXPECT_EQ(port.baudRate, 19200u);
  EXPECT_EQ(DSClose(port), 1);
  EXPECT_EQ(DSClose(port), 0);
}

TEST_F(WindowsSerial, APortThatDoesNotExistIsTwo) {
  EXPECT_EQ(DSOpen(port, Ports().missing, 9600), -2);
  EXPECT_NE(LogText().find("DSOpen failed to open comm port (error 2)"), std::string::npos)
      << LogText();
  EXPECT_EQ(DSClose(port), 0);
}

TEST_F(WindowsSerial, AHeldPortIsInUseAndListedBusy) {
  std::unique_ptr<SystemPortLister> system = MakeSystemPortLister();
  std::vector<CommPortEntry> entries;
  // The lambda re-enumerates on every call, so each check sees the port's state at that moment.
  auto listed = [&]() -> std::string {
    CommPortEnum(nullptr, entries, 16, true, *system);
    for (const CommPortEntry& entry : entries) {
      if (entry.name == Ports().check) {
        return entry.description;
      }
    }
    return "(not listed)";
  };
  const std::string free = Ports().check + " Communications Port";
  EXPECT_EQ(listed(), free);

  ASSERT_EQ(DSOpen(port, Ports().check, 9600), 1);
  // The skip comes after the open, so under Wine the open is still tested but the second-handle
  // and busy-listing checks are not.
  if (RunningUnderWine()) {
    GTEST_SKIP() << "Wine lets a second handle open a COM port that is open already";
  }
  Win32SerialBackend otherBackend;
  VeskSerial other(otherBackend, &log);
  EXPECT_EQ(DSOpen(other, Ports().check, 9600), -5);
  EXPECT_EQ(DSClose(other), 0);
  EXPECT_EQ(listed(), free + " (busy)");

  DSClose(port);
  EXPECT_EQ(listed(), free);
}

TEST_F(WindowsSerial, WaitKeepsTheBytesAfterTheAwaitedCharacter) {
  ASSERT_EQ(DSOpen(port, Ports().check, 9600), 1);
  // Finding '>' must not consume what follows it: a later Read still returns all 7 bytes of
  // "one>two".
  EXPECT_EQ(Exchange(kBurst, '>', 2000), '>');
  int32_t result = 0;
  EXPECT_EQ(Read(256, &result), "one>two");
  EXPECT_EQ(result, 7);
}

TEST_F(WindowsSerial, ATimedOutWaitKeepsWhatArrived) {
  ASSERT_EQ(DSOpen(port, Ports().check, 9600), 1);
  EXPECT_EQ(Exchange(kPartial, '>', 300), 0);
  EXPECT_NE(LogText().find("DSWait read 9 bytes, but never found '>'"), std::string::npos)
      << LogText();
  EXPECT_EQ(Read(256), "no prompt");
}

TEST_F(WindowsSerial, PurgeDropsInputNobodyRead) {
  ASSERT_EQ(DSOpen(port, Ports().check, 9600), 1);
  size_t written = 0;
  DSWrite(port, kStale, std::string(kStale).size(), written);
  // Waiting until the answer is readable guarantees that stale bytes sit in the driver before the
  // exchange purges them.
  ASSERT_TRUE(backend.WaitReadable(std::chrono::seconds(2))) << "the answer never came";
  // The answer now waits in the driver; the purge of an exchange must drop it.
  EXPECT_EQ(Exchange(kBurst, '>', 2000), '>');
  EXPECT_EQ(Read(256), "one>two");
}

}  // namespace
}  // namespace vesk::test
