// The simulator's --link: it replaces only a link an earlier simulator left behind, never a file
// or a link of the user's, and removes only its own link when it stops.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "framework/pty_pair.h"
#include "support/temp_dir.h"

namespace vesk::test {
namespace {

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

TEST(PtyLink, RefusesToReplaceWhatIsNotASimulatorsLink) {
  TempDir dir;
  const std::string file = dir.File("ttyVESK0");
  WriteFile(file, "the user's notes");
  const std::string folder = dir.File("folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string userLink = dir.File("userlink");
  ASSERT_EQ(::symlink(file.c_str(), userLink.c_str()), 0);

  for (const std::string& path : {file, folder, userLink}) {
    SCOPED_TRACE(path);
    try {
      sim::PtyPair pty(path);
      ADD_FAILURE() << "replaced " << path;
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EEXIST);
      EXPECT_NE(std::string(e.what()).find("not a simulator's link"), std::string::npos);
    }
  }
  EXPECT_EQ(ReadFile(file), "the user's notes");
  EXPECT_EQ(LinkTarget(userLink), file);
  struct stat info {};
  EXPECT_EQ(::stat(folder.c_str(), &info), 0);
}

TEST(PtyLink, ReplacesAStaleSimulatorLinkAndRemovesOnlyItsOwn) {
  TempDir dir;
  const std::string link = dir.File("ttyVESK0");
  std::string firstSlave;
  {
    sim::PtyPair first(link);
    firstSlave = first.slavePath();
    // A simulator that was killed leaves its link behind; the next one takes the place over.
    sim::PtyPair second(link);
    EXPECT_EQ(LinkTarget(link), second.slavePath());
  }
  // `second` went first and removed its link; `first` then found no link of its own there and
  // left the place alone.
  struct stat info {};
  EXPECT_NE(::lstat(link.c_str(), &info), 0);
  EXPECT_FALSE(firstSlave.empty());
}

}  // namespace
}  // namespace vesk::test
