// Where frames go: a real SDL window, or nowhere (headless) with an
// off-screen surface for screenshots.
//
// Both draw the same node trees with the same painter; the headless one draws
// only when asked for a screenshot (or when built with `draw_frames`, which the
// benchmarks and tests use). A frame is drawn and shown only when something on
// it changed; `Presents` counts the frames shown. Input from the window arrives as InputEvents in
// logical coordinates: mouse and touch both become pointer events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "platform/ui/ui_types.h"

namespace ui {

class Node;

struct InputEvent {
  enum class Kind {
    kPointerDown,
    kPointerMove,
    kPointerUp,
    kWheel,
    kText,
    kBackspace,
    kEnter,
    kBack,  // the back key (Escape on the desktop): the scene decides, else quit
    kQuit
  };
  Kind kind = Kind::kPointerDown;
  Vec2 position;       // logical, for pointer and wheel events
  float wheel = 0.0f;  // logical units to scroll, positive = content moves up
  std::string text;
};

struct DisplayOptions {
  int width = 540;  // window size in pixels
  int height = 960;
  std::string title = "Ludo Brisk";
  bool draw_frames = false;  // headless: draw every frame off-screen too
  bool vsync = true;         // window: wait for the display when showing a frame
};

class Display {
 public:
  virtual ~Display() = default;

  virtual bool Headless() const = 0;
  // Takes the waiting events, the input among them into `out`; returns how many
  // events there were (window events included).
  virtual int PollEvents(std::vector<InputEvent>* out) = 0;
  // Blocks until an event arrives or `timeout` has passed (at once headless).
  virtual void WaitEvents(platform::Duration timeout) = 0;
  // A descriptor that turns readable when an event for the display arrives, so a
  // runner may wait on it together with its sockets; -1 when there is none.
  virtual int WakeFd() const { return -1; }
  // Takes what the system has for the display into its queue; true when events wait
  // there (then a wait on WakeFd would miss them).
  virtual bool EventsWaiting() { return false; }
  // Draws the roots in order (later on top) and shows the frame, when it differs
  // from the one shown last. Returns whether a frame was shown.
  virtual bool DrawFrame(const std::vector<const Node*>& roots, platform::TimePoint now) = 0;
  // Frames shown so far.
  std::uint64_t Presents() const { return presents_; }
  // Draws the roots and writes the frame to a PNG file.
  virtual bool Screenshot(const std::vector<const Node*>& roots, platform::TimePoint now,
                          const std::string& path) = 0;
  virtual Viewport CurrentViewport() const = 0;
  // Whether the window has the keyboard focus (the player is looking at it); headless: always.
  virtual bool HasFocus() const { return true; }

  // A window; nullptr and `*error` when no video device can be opened.
  static std::unique_ptr<Display> CreateWindow(const DisplayOptions& options, std::string* error);
  // No window, no GPU; always succeeds.
  static std::unique_ptr<Display> CreateHeadless(const DisplayOptions& options);

 protected:
  std::uint64_t presents_ = 0;
};

}  // namespace ui
