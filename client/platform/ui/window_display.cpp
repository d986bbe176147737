// The SDL window: events to logical pointer events, frames, read-back.
#include "platform/ui/window_display.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/log.h"
#include "platform/ui/painter.h"

namespace ui {
namespace {

// Whether an OpenGL renderer really runs on Mesa's CPU rasteriser (a display with
// no GPU, such as Xvfb): there SDL's own software renderer is several times faster.
bool IsEmulatedGl(SDL_Renderer* renderer) {
  // Every query that fails answers false, which keeps the renderer already created.
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  // rfind with position 0 is a prefix test, so "opengles2" matches as well as "opengl".
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  // Looking the function up through SDL avoids a GL header and a link to a GL library.
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = get(kGlRenderer);
  if (text == nullptr) return false;
  const std::string_view gl(reinterpret_cast<const char*>(text));
  return gl.find("llvmpipe") != std::string_view::npos ||
         gl.find("softpipe") != std::string_view::npos ||
         gl.find("Software Rasterizer") != std::string_view::npos;
}

}  // namespace

// The hints are set before SDL starts video and creates the window and renderer that they
// influence. A failed init returns before `d` exists and leaves nothing to undo. Each later
// failure drops `d`, whose destructor frees whatever was made so far and shuts the subsystems down
// again.
std::unique_ptr<WindowDisplay> WindowDisplay::Open(const DisplayOptions& options,
                                                   std::string* error) {
  // Touches arrive as finger events; mouse events made from them would tap twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // The opposite direction needs switching off too: a click turned into a finger event would also
  // arrive twice.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // With the software renderer, show its frames straight through the window
  // system instead of uploading them to a GPU renderer once more.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = std::string("no video: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<WindowDisplay> d(new WindowDisplay());
  d->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                SDL_WINDOWPOS_CENTERED, options.width, options.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (d->window_ == nullptr) {
    if (error) *error = std::string("no window: ") + SDL_GetError();
    return nullptr;
  }
  d->renderer_ = SDL_CreateRenderer(d->window_, -1, options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  // The second try drops the vsync request, so a system that cannot offer it still gets a
  // renderer.
  if (d->renderer_ == nullptr) d->renderer_ = SDL_CreateRenderer(d->window_, -1, 0);
  if (d->renderer_ == nullptr) {
    if (error) *error = std::string("no renderer: ") + SDL_GetError();
    return nullptr;
  }
  // A renderer chosen by the person (SDL_RENDER_DRIVER) is kept as it is.
  if (SDL_getenv("SDL_RENDER_DRIVER") == nullptr && IsEmulatedGl(d->renderer_)) {
    // SDL allows one renderer per window, so the old one must go before the software one is
    // created.
    SDL_DestroyRenderer(d->renderer_);
    d->renderer_ = SDL_CreateRenderer(d->window_, -1, SDL_RENDERER_SOFTWARE);
    if (d->renderer_ == nullptr) {
      if (error) *error = std::string("no software renderer: ") + SDL_GetError();
      return nullptr;
    }
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(d->renderer_, &info) == 0) {
    platform::Log::Info(std::string("renderer: ") + info.name);
  }
  // Built only once the renderer is settled; made earlier, it would hold the one destroyed by the
  // swap above.
  d->painter_ = std::make_unique<Painter>(d->renderer_);
  // Lets SDL send the SDL_TEXTINPUT events that PollEvents turns into kText.
  SDL_StartTextInput();
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo wm;
  // SDL_GetWindowWMInfo fails unless the version is filled in first.
  SDL_VERSION(&wm.version);
  // SDL may be built with X11 support and still run on another video driver, so the subsystem is
  // checked before the x11 part of the union is read.
  if (SDL_GetWindowWMInfo(d->window_, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) {
    // The descriptor belongs to the X connection: wait on it, but do not read from it or close it.
    d->wake_fd_ = ConnectionNumber(wm.info.x11.display);
  }
#endif
  return d;
}

WindowDisplay::~WindowDisplay() {
  // Teardown runs in reverse order of creation: the painter works on the renderer, and the
  // renderer on the window.
  painter_.reset();
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  // SDL counts subsystem starts, so this call balances the one in Open.
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Viewport WindowDisplay::CurrentViewport() const {
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return Viewport::Fit(w, h);
}

Vec2 WindowDisplay::WindowToLogical(float wx, float wy) const {
  // Window points to renderer pixels (they differ on high-density screens).
  int ww = 1;
  int wh = 1;
  int pw = 1;
  int ph = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  // With a window 360 points wide and an output of 720 pixels, sx is 2 and a click at 100 lands on
  // pixel 200. The viewport then takes off the bars and the scale. A zero window size falls back
  // to a factor of 1.
  const float sx = ww > 0 ? static_cast<float>(pw) / ww : 1.0f;
  const float sy = wh > 0 ? static_cast<float>(ph) / wh : 1.0f;
  return Viewport::Fit(pw, ph).ToLogical(wx * sx, wy * sy);
}

int WindowDisplay::PollEvents(std::vector<InputEvent>* out) {
  int seen = 0;
  SDL_Event e;
  int ww = 1;
  int wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  while (SDL_PollEvent(&e) != 0) {
    // Counted before any filtering, so the caller learns of window events too, though they add
    // nothing to `out`.
    ++seen;
    InputEvent ev;
    switch (e.type) {
      case SDL_WINDOWEVENT:
        // Shown again, uncovered or resized: what the window held is gone.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
            e.window.event == SDL_WINDOWEVENT_RESTORED) {
          painter_->Invalidate();
        }
        // `continue` goes on with the while loop and skips the push_back below; a `break` would
        // only leave the switch and push an empty event.
        continue;
      case SDL_QUIT:
        ev.kind = InputEvent::Kind::kQuit;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Mouse events that SDL made from touches are dropped here as well, and buttons other than
        // the left one do nothing.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) continue;
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::kPointerDown
                                                : InputEvent::Kind::kPointerUp;
        ev.position =
            WindowToLogical(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
        ev.kind = InputEvent::Kind::kPointerMove;
        ev.position =
            WindowToLogical(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION:
        ev.kind = e.type == SDL_FINGERDOWN ? InputEvent::Kind::kPointerDown
                  : e.type == SDL_FINGERUP ? InputEvent::Kind::kPointerUp
                                           : InputEvent::Kind::kPointerMove;
        // Finger positions run from 0 to 1 across the window, so they are scaled to window points
        // first: 0.5 in a window 360 wide is 180.
        ev.position = WindowToLogical(e.tfinger.x * ww, e.tfinger.y * wh);
        break;
      case SDL_MOUSEWHEEL: {
        int mx = 0;
        int my = 0;
        // The wheel event is placed at the current mouse position, so that the list under the
        // pointer can scroll.
        SDL_GetMouseState(&mx, &my);
        ev.kind = InputEvent::Kind::kWheel;
        ev.position = WindowToLogical(static_cast<float>(mx), static_cast<float>(my));
        // SDL counts scrolling up as positive, and the sign is flipped here: one notch up gives
        // -60. preciseY keeps the fractions of a notch that touchpads send.
        ev.wheel = -e.wheel.preciseY * 60.0f;
        break;
      }
      case SDL_TEXTINPUT:
        ev.kind = InputEvent::Kind::kText;
        ev.text = e.text.text;
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE) {
          ev.kind = InputEvent::Kind::kBackspace;
        } else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
          ev.kind = InputEvent::Kind::kEnter;
        } else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
          ev.kind = InputEvent::Kind::kBack;
        } else {
          // Keys that produce characters also arrive as SDL_TEXTINPUT, so passing them on here
          // would type them twice.
          continue;
        }
        break;
      default:
        continue;
    }
    out->push_back(std::move(ev));
  }
  return seen;
}

bool WindowDisplay::EventsWaiting() {
  SDL_PumpEvents();
  // With a null buffer, peeking only counts the queued events and leaves them for PollEvents.
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
}

void WindowDisplay::WaitEvents(platform::Duration timeout) {
  // Microseconds are rounded up to milliseconds, so 1500 becomes 2. Rounding down would turn a
  // wait under a millisecond into none and make the caller spin. Zero or negative timeouts give 0,
  // and a single wait lasts a minute at most.
  const auto ms = std::clamp<std::int64_t>((timeout.count() + 999) / 1000, 0, 60'000);
  // The null event pointer leaves the event that ended the wait in the queue for PollEvents.
  if (ms > 0) SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
}

bool WindowDisplay::DrawFrame(const std::vector<const Node*>& roots, platform::TimePoint now) {
  // When nothing changed, the window keeps its last picture and there is no present.
  if (!painter_->DrawChanged(roots, CurrentViewport(), now)) return false;
  SDL_RenderPresent(renderer_);
  ++presents_;
  return true;
}

bool WindowDisplay::Screenshot(const std::vector<const Node*>& roots, platform::TimePoint now,
                               const std::string& path) {
  // Draw the frame again and read it back before it is shown.
  painter_->DrawFrame(roots, CurrentViewport(), now);
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  // The surface and the read-back use the same pixel format, so the rows are copied as they are. A
  // null surface stops the test before its fields are touched.
  bool ok = s != nullptr && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32,
                                                 s->pixels, s->pitch) == 0;
  if (ok) {
    // Read-back alpha is not meaningful on every backend; a screenshot is opaque.
    auto* px = static_cast<Uint32*>(s->pixels);
    const Uint32 amask = s->format->Amask;
    // The pitch is in bytes and a pixel takes 4, so a row of 2880 bytes is 720 pixels.
    for (int i = 0; i < h * (s->pitch / 4); ++i) px[i] |= amask;
    ok = IMG_SavePNG(s, path.c_str()) == 0;
  }
  // The message is built before the surface is freed, since later SDL calls may replace the error
  // text.
  if (!ok) platform::Log::Error("screenshot " + path + ": " + SDL_GetError());
  if (s != nullptr) SDL_FreeSurface(s);
  // The frame was drawn in full, so it is shown even when saving failed. presents_ is not raised,
  // so it counts only the frames from DrawFrame.
  SDL_RenderPresent(renderer_);
  return ok;
}

bool WindowDisplay::HasFocus() const {
  return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

}  // namespace ui
