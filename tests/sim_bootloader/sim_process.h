// Runs the veskbsl-sim program of this build in a process of its own, as a person does.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace vesk::test {

// One run of the veskbsl-sim program of this build, its output in a file.
class SimProcess {
 public:
  SimProcess(const TempDir& dir, std::vector<std::string> args) : out_(dir.File("sim.out")) {
    std::vector<std::string> argv = {std::string(VESKBSL_BIN_DIR) + "/veskbsl-sim"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) {
      cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, out_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~SimProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Waits until the simulator serves its port; false when it ended or took too long.
  bool Serving() {
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      if (ReadFile(out_).find("serving") != std::string::npos) {
        return true;
      }
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Stops it as a user does (SIGTERM) and returns everything it printed.
  std::string Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    return ReadFile(out_);
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
};

}  // namespace vesk::test
