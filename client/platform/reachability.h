// Whether the device can reach the network, asked by screens that show a
// no-internet window.
//
// The desktop answer is "a network interface other than loopback is up, or the
// backend itself is on this machine" (a backend on 127.0.0.1 or ::1 is reachable
// without any network). Callers sample it once a second, not every frame: it
// reads /sys.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class Reachability {
 public:
  virtual ~Reachability() = default;
  virtual bool IsReachable() = 0;
};

// True when `url` names a loopback host ("localhost", 127.x.x.x, [::1]).
bool IsLoopbackUrl(std::string_view url);

class SystemReachability : public Reachability {
 public:
  // `backend_url`: the backend base address; `net_dir`: where the interfaces are
  // listed (a test points it at a folder of its own).
  explicit SystemReachability(std::string backend_url, std::string net_dir = "/sys/class/net");
  bool IsReachable() override;

 private:
  std::string backend_url_;
  std::string net_dir_;
};

// A switch for tests and headless runs; counts the samples.
class FixedReachability : public Reachability {
 public:
  bool IsReachable() override {
    ++samples;
    return reachable;
  }
  bool reachable = true;
  int samples = 0;
};

}  // namespace platform
