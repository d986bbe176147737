// The headless display: no window, no GPU; a software renderer on an
// off-screen 720 x 1280 surface, made on first use.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/display.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace ui {

class Painter;

class HeadlessDisplay : public Display {
 public:
  explicit HeadlessDisplay(const DisplayOptions& options);
  ~HeadlessDisplay() override;

  bool Headless() const override { return true; }
  int PollEvents(std::vector<InputEvent>*) override { return 0; }
  void WaitEvents(platform::Duration) override {}
  bool DrawFrame(const std::vector<const Node*>& roots, platform::TimePoint now) override;
  bool Screenshot(const std::vector<const Node*>& roots, platform::TimePoint now,
                  const std::string& path) override;
  Viewport CurrentViewport() const override { return Viewport{}; }
  // Writes what the off-screen frame holds now, drawing nothing (for tests of
  // partial redraws). False when nothing was ever drawn.
  bool WriteShown(const std::string& path) const;
  // Pixels drawn by the last frame shown (all 720 x 1280 for a whole frame).
  long long LastDrawnArea() const;

 private:
  bool EnsureSurface();

  bool draw_frames_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<Painter> painter_;
};

}  // namespace ui
