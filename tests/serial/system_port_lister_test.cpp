// This system's port lister: the open test it runs for the port list.
#include <gtest/gtest.h>

#include "framework/pty_pair.h"
#include "serial/comm_port_enum.h"
#include "serial/posix_serial_backend.h"
#include "serial/vesk_serial.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

TEST(SystemPortLister, OpensPortsAsTheSerialLayerDoes) {
  sim::PtyPair pty;
  TempDir dir;
  std::unique_ptr<SystemPortLister> system = MakeSystemPortLister();
  // TryOpen is called twice on the same path and must give kOpened both times, so a probe releases
  // the port before it returns.
  EXPECT_EQ(system->TryOpen(pty.slavePath()), PortOpenResult::kOpened);
  EXPECT_EQ(system->TryOpen(pty.slavePath()), PortOpenResult::kOpened)
      << "the test itself must not hold the port";
  EXPECT_EQ(system->TryOpen(dir.File("no-such-port")), PortOpenResult::kAbsent);

  PosixSerialBackend backend;
  VeskSerial holder(backend);
  // A port opened through DSOpen is held, so the lister's probe must now report kBusy. DSClose
  // then releases it for later tests.
  ASSERT_EQ(DSOpen(holder, pty.slavePath(), 9600), 1);
  EXPECT_EQ(system->TryOpen(pty.slavePath()), PortOpenResult::kBusy);
  DSClose(holder);
}

}  // namespace
}  // namespace vesk::test
