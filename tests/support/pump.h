// Driving the loop while real loopback transfers run.
//
// Each round waits a little for socket activity (never a sleep: it returns as
// soon as a socket is ready), then runs one frame of `step` loop time (the frame
// polls the transfers and resumes the tasks they finish). Bounded by rounds, so a
// test that waits for an answer that never comes fails instead of hanging.
#pragma once

#include <functional>

#include "platform/http_client.h"
#include "platform/main_loop.h"

namespace test_support {

inline bool PumpUntil(platform::MainLoop& loop, platform::HttpClient& http,
                      const std::function<bool()>& done,
                      platform::Duration step = platform::Duration(0), int max_rounds = 400) {
  for (int i = 0; i < max_rounds && !done(); ++i) {
    http.WaitForActivity(10);
    loop.RunFrame(step);
  }
  return done();
}

// Runs rounds until no transfer is left (or the bound is reached), then one more
// frame so that the tasks their answers resume have run.
inline bool PumpIdle(platform::MainLoop& loop, platform::HttpClient& http, int max_rounds = 400) {
  const bool idle = PumpUntil(
      loop, http, [&] { return http.InFlight() == 0; }, platform::Duration(0), max_rounds);
  loop.RunFrame(platform::Duration(0));
  return idle;
}

}  // namespace test_support
