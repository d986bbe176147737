// The room service as a real process for the client's tests: the built
// ludobrisk-rooms on a free loopback port (read from its first output line), stopped
// at the end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "ludo/sim_net/net_sim_table.h"

namespace net_test {

// Spawns the service with its standard output on a pipe, and blocks in the constructor until a
// whole line arrives, the output ends or 10 seconds pass. The address found there becomes Url,
// which callers check before connecting. The destructor asks the process to stop and waits for it.
class RoomsProcess {
 public:
  // `extra`: more command-line arguments for the service.
  explicit RoomsProcess(const std::vector<std::string>& extra = {}) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Port 0 lets the system pick a free port, which is why the real one must be read back.
    std::vector<std::string> args = {LB_ROOMS_PROGRAM, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, LB_ROOMS_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, read reports end of output if the service exits early,
    // instead of waiting out the deadline.
    close(fds[1]);
    out_ = fds[0];
    if (rc != 0) {
      pid_ = -1;
      return;
    }
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd pfd{out_, POLLIN, 0};
      if (poll(&pfd, 1, 100) <= 0) continue;
      char buf[128];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    const std::string prefix = "listening on 127.0.0.1:";
    const auto at = line.find(prefix);
    if (at == std::string::npos) return;
    const auto end = line.find('\n', at);
    url_ = "ws://127.0.0.1:" + line.substr(at + prefix.size(), end - at - prefix.size()) + "/";
  }
  ~RoomsProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // A copy would signal the same process and close the same descriptor a second time.
  RoomsProcess(const RoomsProcess&) = delete;
  RoomsProcess& operator=(const RoomsProcess&) = delete;

  // Empty when the service did not start.
  const std::string& Url() const { return url_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string url_;
};

}  // namespace net_test
