// The real display: an SDL window with its renderer, letterboxed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/display.h"

struct SDL_Window;
struct SDL_Renderer;

namespace ui {

class Painter;

class WindowDisplay : public Display {
 public:
  // nullptr and `*error` when SDL video or the window cannot be opened.
  static std::unique_ptr<WindowDisplay> Open(const DisplayOptions& options, std::string* error);
  ~WindowDisplay() override;

  bool Headless() const override { return false; }
  int PollEvents(std::vector<InputEvent>* out) override;
  void WaitEvents(platform::Duration timeout) override;
  int WakeFd() const override { return wake_fd_; }
  bool EventsWaiting() override;
  bool DrawFrame(const std::vector<const Node*>& roots, platform::TimePoint now) override;
  bool Screenshot(const std::vector<const Node*>& roots, platform::TimePoint now,
                  const std::string& path) override;
  Viewport CurrentViewport() const override;
  bool HasFocus() const override;

 private:
  WindowDisplay() = default;
  Vec2 WindowToLogical(float wx, float wy) const;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
  int wake_fd_ = -1;  // the X server connection, when the window is on X11
};

}  // namespace ui
