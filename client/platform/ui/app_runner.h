// Runs the one main loop for the app.
//
// With a window: real time between frames feeds the loop clock, events are
// polled every frame, frames are paced to about 60 per second while anything
// moves, and drawn only when something on screen changed; with nothing moving
// the loop sleeps until its next due item, requested wake-up or input. Headless: the
// loop runs on its virtual clock in frames of 1/60 s when a length is given,
// otherwise it jumps from due item to due item until nothing is left; with a
// real-time speed it runs like the window instead (paced frames, the loop
// clock following real time times the speed), so network peers and services
// keep up with it. A speed also scales the window's clock. Either
// way it stops when the runtime is asked to quit or the limit is reached, and
// can then write a screenshot of the last frame.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/main_loop.h"

namespace ui {

class UiRuntime;

struct RunLimits {
  std::optional<int> frames;                  // stop after this many frames
  std::optional<platform::Duration> seconds;  // stop after this much loop time
  std::optional<std::string> screenshot;      // write the last frame here
  // Loop seconds per real second; headless, it makes the loop follow real time.
  std::optional<double> realTimeSpeed;
};

class AppRunner {
 public:
  explicit AppRunner(UiRuntime& ui) : ui_(ui) {}

  // Called once, right after the first frame was drawn.
  void SetFirstFrameHook(std::function<void()> hook) { first_frame_ = std::move(hook); }
  // Returns the process exit code (non-zero when the screenshot failed).
  int Run(const RunLimits& limits);

 private:
  int RunWindow(const RunLimits& limits);
  int RunHeadless(const RunLimits& limits);
  int RunPaced(const RunLimits& limits, bool window);
  int Finish(const RunLimits& limits);
  void FirstFrameDone();

  UiRuntime& ui_;
  std::function<void()> first_frame_;
  bool first_frame_done_ = false;
};

// How long the window's loop waits after a frame: `pace` (what is left of a
// 60th of a second) while something moves, else until the loop's next due
// item or wake-up (in real time at `speed` loop seconds per second).
platform::Duration NextWait(platform::MainLoop& loop, platform::Duration pace, double speed);

}  // namespace ui
