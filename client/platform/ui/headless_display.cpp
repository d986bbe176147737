// Off-screen drawing with SDL's software renderer; works with no video driver.
#include "platform/ui/headless_display.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/log.h"
#include "platform/ui/painter.h"

namespace ui {

HeadlessDisplay::HeadlessDisplay(const DisplayOptions& options)
    : draw_frames_(options.draw_frames) {}

// Teardown runs in reverse order of creation: the painter was built on the renderer, and the
// renderer draws into the surface, so the surface has to outlive both.
HeadlessDisplay::~HeadlessDisplay() {
  painter_.reset();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

// The painter is made last, so a non-null painter_ means surface and renderer exist too, and later
// calls return at once.
bool HeadlessDisplay::EnsureSurface() {
  if (painter_) return true;
  surface_ =
      SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kScreenWidth),
                                     static_cast<int>(kScreenHeight), 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_ == nullptr) return false;
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (renderer_ == nullptr) {
    platform::Log::Error(std::string("off-screen renderer: ") + SDL_GetError());
    return false;
  }
  painter_ = std::make_unique<Painter>(renderer_);
  return true;
}

bool HeadlessDisplay::DrawFrame(const std::vector<const Node*>& roots, platform::TimePoint now) {
  if (!draw_frames_ || !EnsureSurface()) return false;
  if (!painter_->DrawChanged(roots, Viewport{}, now)) return false;
  // Counted after DrawChanged reports a drawn frame, so an unchanged frame leaves Presents as it
  // was.
  ++presents_;
  return true;
}

bool HeadlessDisplay::WriteShown(const std::string& path) const {
  if (surface_ == nullptr) return false;
  // SDL may hold draw commands back in a batch; flushing puts them into the surface's pixels
  // before they are saved.
  SDL_RenderFlush(renderer_);
  return IMG_SavePNG(surface_, path.c_str()) == 0;
}

long long HeadlessDisplay::LastDrawnArea() const {
  return painter_ ? painter_->LastDrawnArea() : 0;
}

bool HeadlessDisplay::Screenshot(const std::vector<const Node*>& roots, platform::TimePoint now,
                                 const std::string& path) {
  if (!EnsureSurface()) return false;
  // Draws the whole frame whatever changed, and works without draw_frames_, because EnsureSurface
  // makes the surface here if needed.
  painter_->DrawFrame(roots, Viewport{}, now);
  SDL_RenderFlush(renderer_);
  if (IMG_SavePNG(surface_, path.c_str()) != 0) {
    platform::Log::Error("screenshot " + path + ": " + IMG_GetError());
    return false;
  }
  return true;
}

}  // namespace ui
