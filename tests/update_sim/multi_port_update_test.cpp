// `veskbsl-cli update` on three simulated readers at once, stopped by Ctrl-C, and the options it
// refuses before any device is touched.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "multi_port_fixture.h"

namespace vesk::test {
namespace {

// Runs the command line as a child process, reads its output as it arrives, sends one SIGINT once
// any port reports its upload, then checks the exit status and the closing wording.
TEST_F(MultiPortUpdateTest, CtrlCStopsEveryPortAndTheTableSaysWhereEachWasLeft) {
  PlugAll();
  int outFd = -1;
  const pid_t pid = cli_.Start(Args({"--yes"}), &outFd);
  ASSERT_GT(pid, 0);
  // Ctrl-C once a port is uploading.
  std::string out;
  bool sent = false;
  // Reading goes on after the signal so the stop message and table are captured too; the loop ends
  // when poll fails or sees nothing for 60 s, or when read reports end of output or an error.
  for (;;) {
    pollfd readable{outFd, POLLIN, 0};
    if (::poll(&readable, 1, 60000) <= 0) {
      break;
    }
    char buffer[4096];
    const ssize_t got = ::read(outFd, buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    out.append(buffer, static_cast<size_t>(got));
    // `sent` keeps this to a single SIGINT even though later output repeats the phrase.
    if (!sent && out.find("Uploading new firmware code") != std::string::npos) {
      ::kill(pid, SIGINT);
      sent = true;
    }
  }
  ::close(outFd);
  const CliRun run = cli_.Finish(pid);
  // Checked first, so a run that never reached the upload fails here rather than on its status.
  ASSERT_TRUE(sent) << out << run.err;
  EXPECT_EQ(run.status, 15) << out << run.err;
  EXPECT_NE(out.find("Stopping every port at its next safe point"), std::string::npos) << out;
  EXPECT_NE(out.find("exit 15: stopped (Ctrl-C)"), std::string::npos) << out;
  EXPECT_NE(out.find("Next: veskbsl-cli update --port "), std::string::npos) << out;
}

TEST(MultiPortUpdateOptions, RefusedBeforeAnyDeviceIsTouched) {
  TempDir dir;
  CliRunner cli(dir);
  cli.env.push_back("XDG_DATA_HOME=" + dir.File("data"));
  // A comment line and a blank line only, so the file names no port.
  WriteFile(dir.File("empty.ports"), "# the bench\n\n");
  struct Case {
    std::vector<std::string> args;
    const char* complaint;
  };
  // The second case differs only in spelling: /dev/../dev/null names the same path, so it must be
  // caught as the same port.
  const Case cases[] = {
      {{"--port", "/dev/null", "--port", "/dev/null"}, "the port /dev/null is given twice"},
      {{"--port", "/dev/null", "--port", "/dev/../dev/null"}, "are the same port"},
      {{"--port", "/dev/null", "--port", "/dev/zero", "--log", dir.File("x.log")},
       "with several ports use --log-dir"},
      {{"--port", "/dev/null", "--port", "/dev/zero", "--factory", "--new-serial", "SN1"},
       "update that port alone"},
      {{"--ports-file", dir.File("empty.ports")}, "names no port"},
      {{}, "--port or --ports-file is required"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"update"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = cli.Run(args);
    // Each refusal is expected to exit with 100 or more and put its complaint on stderr.
    EXPECT_GE(run.status, 100) << c.complaint;
    EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace vesk::test
