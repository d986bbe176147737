// What the room service's benchmarks share: the service as a child process pinned to one
// core, its CPU time and memory from /proc, and a bounded wait.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct Child {
  pid_t pid = -1;
  unsigned short port = 0;
};

// The service pinned to `core` with `extra` arguments; its port read from its first line.
inline Child StartService(const std::string& program, const std::string& core,
                          const std::vector<std::string>& extra) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    std::vector<const char*> args = {"taskset",
                                     "-c",
                                     core.c_str(),
                                     program.c_str(),
                                     "--listen",
                                     "127.0.0.1:0",
                                     "--connections-per-address",
                                     "100000",
                                     "--rooms-per-address",
                                     "100000"};
    for (const auto& e : extra) args.push_back(e.c_str());
    args.push_back(nullptr);
    execvp("taskset", const_cast<char* const*>(args.data()));
    _exit(127);
  }
  close(fds[1]);
  FILE* out = fdopen(fds[0], "r");
  char line[128] = {};
  Child c;
  c.pid = pid;
  unsigned port = 0;
  if (fgets(line, sizeof line, out) && std::sscanf(line, "listening on 127.0.0.1:%u", &port) == 1)
    c.port = static_cast<unsigned short>(port);
  fclose(out);
  return c;
}

// utime + stime of a process, in clock ticks.
inline long CpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), {});
  const auto close = s.rfind(')');
  std::istringstream in(s.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

inline long RssKb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

template <class Pred>
bool WaitFor(Pred pred, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
