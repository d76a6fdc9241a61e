// The open test behind the port list, on real pseudo-terminals: it tells free, held and missing
// ports apart and leaves every port's terminal settings as it found them.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "serial/comm_port_enum.h"

namespace vesk::test {
namespace {

// A pseudo-terminal whose slave side another program has set up its own way: 19200 baud,
// hardware flow control, XON/XOFF and a cooked line.
class OtherProgramsPort : public testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    path_ = ::ptsname(master_);
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(slave_, &tio), 0);
    tio.c_cflag |= CRTSCTS | CS7 | PARENB;
    tio.c_iflag |= IXON | IXOFF;
    tio.c_lflag |= ICANON | ECHO;
    tio.c_cc[VMIN] = 5;
    ::cfsetispeed(&tio, B19200);
    ::cfsetospeed(&tio, B19200);
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &tio), 0);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
  }
  void TearDown() override {
    ::close(slave_);
    ::close(master_);
  }

  void ExpectSettingsUnchanged() const {
    termios after{};
    ASSERT_EQ(::tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_cflag, before_.c_cflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(::cfgetospeed(&after), B19200);
    EXPECT_EQ(std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc), 0);
  }

  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  termios before_{};
  std::unique_ptr<SystemPortLister> lister_ = MakeSystemPortLister();
};

TEST_F(OtherProgramsPort, AFreePortIsOpenedAndLeftAsItWas) {
  EXPECT_EQ(lister_->TryOpen(path_), PortOpenResult::kOpened);
  ExpectSettingsUnchanged();
}

TEST_F(OtherProgramsPort, APortHeldByAnotherProgramIsBusyAndLeftAsItWas) {
  struct Case {
    const char* name;
    bool lock;       // the holder asked for the port with flock
    bool exclusive;  // the holder set exclusive mode (which root may open past)
  };
  for (const Case& c : {Case{"locked", true, false}, Case{"exclusive", false, true}}) {
    SCOPED_TRACE(c.name);
    const int holder = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    if (c.lock) {
      ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    if (c.exclusive) {
      ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    }
    const PortOpenResult opened = lister_->TryOpen(path_);
    if (c.exclusive && ::geteuid() != 0) {
      EXPECT_NE(opened, PortOpenResult::kOpened);
    } else {
      EXPECT_EQ(opened, PortOpenResult::kBusy);
    }
    ExpectSettingsUnchanged();
    ::ioctl(holder, TIOCNXCL);
    ::close(holder);
  }
}

TEST_F(OtherProgramsPort, AMissingPortIsAbsent) {
  EXPECT_EQ(lister_->TryOpen(path_ + "-gone"), PortOpenResult::kAbsent);
}

}  // namespace
}  // namespace vesk::test
