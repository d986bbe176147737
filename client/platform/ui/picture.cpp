// Decoding with SDL2_image; every surface is converted to RGBA32 once so the
// software and window renderers see the same pixels.
#include "platform/ui/picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>

namespace ui {
namespace {

// The atomic increment gives pictures made on different threads distinct ids.
std::atomic<std::uint64_t> g_next_picture_id{1};

// Takes over `raw` and frees it even when the conversion fails. Null passes through, so callers
// need one check for both a failed decode and a failed conversion.
SDL_Surface* ToRgba(SDL_Surface* raw) {
  if (raw == nullptr) return nullptr;
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return converted;
}

}  // namespace

// `surface` must not be null, since its size is read here; the picture owns it from now on.
Picture::Picture(SDL_Surface* surface, bool placeholder)
    : surface_(surface),
      width_(surface->w),
      height_(surface->h),
      placeholder_(placeholder),
      id_(g_next_picture_id++) {}

Picture::~Picture() { SDL_FreeSurface(surface_); }

std::shared_ptr<Picture> Picture::FromFile(const std::string& path) {
  SDL_Surface* s = ToRgba(IMG_Load(path.c_str()));
  if (s == nullptr) return nullptr;
  return std::shared_ptr<Picture>(new Picture(s, false));
}

std::shared_ptr<Picture> Picture::FromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) return nullptr;
  // The 1 makes SDL close `rw` even when decoding fails. `rw` reads the caller's bytes in place,
  // so they need to last only until this call returns.
  SDL_Surface* s = ToRgba(IMG_Load_RW(rw, 1));
  if (s == nullptr) return nullptr;
  return std::shared_ptr<Picture>(new Picture(s, false));
}

std::shared_ptr<Picture> Picture::MakePlaceholder(int width, int height) {
  width = width > 0 ? width : 64;
  height = height > 0 ? height : 64;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return nullptr;
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 200, 205, 255));
  const Uint32 line = SDL_MapRGBA(s->format, 140, 140, 150, 255);
  auto* px = static_cast<Uint32*>(s->pixels);
  // SDL gives the pitch in bytes and rows may be padded, so rows are stepped by pitch / 4 pixels,
  // not by width.
  const int pitch = s->pitch / 4;
  for (int y = 0; y < height; ++y) {
    // Maps the row onto the width; x2 mirrors it for the other diagonal. At 128 x 64, row 32 gives
    // x1 = 64 and x2 = 63.
    const int x1 = y * width / height;
    const int x2 = width - 1 - x1;
    for (int d = -1; d <= 1; ++d) {
      // Strokes are three pixels wide, so row 0 would start at x = -1 without the bounds checks.
      if (x1 + d >= 0 && x1 + d < width) px[y * pitch + x1 + d] = line;
      if (x2 + d >= 0 && x2 + d < width) px[y * pitch + x2 + d] = line;
    }
  }
  return std::shared_ptr<Picture>(new Picture(s, true));
}

}  // namespace ui
