// What the painter's drawing files share: the texture layout and colour helpers.
#pragma once

#include <SDL.h>

#include <algorithm>

#include "platform/ui/ui_types.h"

namespace ui::painter_pixels {

// Textures in the layout the software renderer blends fastest (and that GPU
// renderers take as they are); converting once here spares a swizzle per pixel
// on every draw.
inline constexpr Uint32 kTextureFormat = SDL_PIXELFORMAT_ARGB8888;

inline SDL_Texture* MakeTexture(SDL_Renderer* renderer, SDL_Surface* s) {
  if (s->format->format == kTextureFormat) return SDL_CreateTextureFromSurface(renderer, s);
  SDL_Surface* converted = SDL_ConvertSurfaceFormat(s, kTextureFormat, 0);
  if (converted == nullptr) return SDL_CreateTextureFromSurface(renderer, s);
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, converted);
  SDL_FreeSurface(converted);
  return t;
}

inline Uint8 Alpha(Color c, float opacity) {
  return static_cast<Uint8>(std::clamp(c.a * opacity, 0.0f, 255.0f) + 0.5f);
}

}  // namespace ui::painter_pixels
