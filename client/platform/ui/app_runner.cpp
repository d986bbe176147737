// The app's frame loop, windowed on real time or headless on virtual time.
#include "platform/ui/app_runner.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/log.h"
#include "platform/ui/ui_runtime.h"

namespace ui {
namespace {

constexpr platform::Duration kFrame(16'667);         // 60 frames per second
constexpr platform::Duration kLongestStep(100'000);  // a stall is not replayed as one huge step
// Longest sleep with nothing due: a wake-up nobody asked for costs next to nothing.
constexpr platform::Duration kLongestSleep(500'000);

}  // namespace

int AppRunner::Run(const RunLimits& limits) {
  return ui_.Screen().Headless() ? RunHeadless(limits) : RunWindow(limits);
}

void AppRunner::FirstFrameDone() {
  if (first_frame_done_) return;
  first_frame_done_ = true;
  if (first_frame_) first_frame_();
}

int AppRunner::Finish(const RunLimits& limits) {
  if (limits.screenshot && !ui_.Screenshot(*limits.screenshot)) return 1;
  return 0;
}

int AppRunner::RunWindow(const RunLimits& limits) { return RunPaced(limits, true); }

int AppRunner::RunPaced(const RunLimits& limits, bool window) {
  platform::MainLoop& loop = ui_.Loop();
  using Clock = std::chrono::steady_clock;
  const double speed = limits.realTimeSpeed.value_or(1.0);
  const auto longest = std::chrono::duration_cast<platform::Duration>(kLongestStep * speed);
  auto last = Clock::now();
  const platform::TimePoint start = loop.Now();
  platform::Duration slept{0};  // loop time the last wait was meant to last
  // Loop time of the frame or wake-up asked for before the last wait.
  platform::TimePoint draw_at = platform::TimePoint::max();
  std::uint64_t drawn_activity = 0;  // the loop's activity when the screen was last compared
  int frames = 0;
  // For measuring: LB_PRESENT_LOG names a file that gets "seconds frames-shown
  // loop-frames" about once a second (written when the loop is awake anyway).
  std::FILE* present_log = nullptr;
  if (const char* path = std::getenv("LB_PRESENT_LOG"); window && path != nullptr) {
    present_log = std::fopen(path, "w");
  }
  auto logged = Clock::now();
  while (!ui_.QuitRequested()) {
    if (limits.frames && frames >= *limits.frames) break;
    if (limits.seconds && loop.Now() - start >= *limits.seconds) break;
    const bool events = window && ui_.PollEvents();
    const auto now = Clock::now();
    auto dt = std::chrono::duration_cast<platform::Duration>((now - last) * speed);
    last = now;
    loop.RunFrame(std::min(dt, longest + slept));
    // A wake-up that only looked at sockets which brought nothing leaves the
    // screen as it was: not even the comparison of the frame is made then.
    const bool maybe_changed = !window || frames == 0 || events || loop.Now() >= draw_at ||
                               loop.WakeTime() <= loop.Now() || loop.Activity() != drawn_activity;
    if (maybe_changed) {
      ui_.Draw();
      drawn_activity = loop.Activity();
    }
    ++frames;
    FirstFrameDone();
    const auto spent = std::chrono::duration_cast<platform::Duration>(Clock::now() - now);
    const platform::Duration pace = spent < kFrame ? kFrame - spent : platform::Duration(0);
    if (!window) {
      // Pace to about 60 frames when the renderer does not wait for the display.
      if (pace.count() > 0) SDL_Delay(static_cast<Uint32>(pace.count() / 1000));
      continue;
    }
    if (present_log != nullptr && now - logged >= std::chrono::seconds(1)) {
      logged = now;
      std::fprintf(present_log, "%.3f %llu %d\n",
                   std::chrono::duration<double>(now.time_since_epoch()).count(),
                   static_cast<unsigned long long>(ui_.Screen().Presents()), frames);
      std::fflush(present_log);
    }
    draw_at = loop.WakeTime();
    ui_.WaitEvents(NextWait(loop, pace, speed));
    slept = std::chrono::duration_cast<platform::Duration>(
        std::chrono::duration_cast<platform::Duration>(Clock::now() - now) * speed);
  }
  if (present_log != nullptr) std::fclose(present_log);
  return Finish(limits);
}

platform::Duration NextWait(platform::MainLoop& loop, platform::Duration pace, double speed) {
  // While something moves, the next frame comes at the normal pace; otherwise
  // the loop sleeps until its next due item or requested wake-up. Input ends
  // any wait early.
  const platform::Duration idle = loop.TakeIdleTime(kLongestSleep);
  const auto real =
      std::chrono::duration_cast<platform::Duration>(idle / (speed > 0.0 ? speed : 1.0));
  return std::max(pace, real);
}

int AppRunner::RunHeadless(const RunLimits& limits) {
  if (limits.realTimeSpeed) return RunPaced(limits, false);
  platform::MainLoop& loop = ui_.Loop();
  const platform::TimePoint start = loop.Now();
  if (limits.frames || limits.seconds) {
    int frames = 0;
    while (!ui_.QuitRequested()) {
      if (limits.frames && frames >= *limits.frames) break;
      if (limits.seconds && loop.Now() - start >= *limits.seconds) break;
      loop.RunFrame(kFrame);
      ui_.Draw();
      ++frames;
      FirstFrameDone();
    }
    return Finish(limits);
  }
  // No length given: play everything scheduled, jumping from due item to due item.
  loop.RunFrame(platform::Duration(0));
  FirstFrameDone();
  platform::TimePoint when;
  while (!ui_.QuitRequested() && loop.NextDue(&when)) loop.RunFrame(when - loop.Now());
  return Finish(limits);
}

}  // namespace ui
