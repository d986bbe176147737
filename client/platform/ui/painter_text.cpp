// The painter's text: fonts, text textures kept between frames, ellipsis and fitting.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/log.h"
#include "platform/ui/painter.h"
#include "platform/ui/painter_pixels.h"
#include "platform/ui/text_fit.h"

namespace ui {

using painter_pixels::Alpha;
using painter_pixels::MakeTexture;

const char* RegularFontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
const char* BoldFontPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

// The key is unique per size and weight: 16 px regular gives 32, 16 px bold gives 33. A failed
// open is stored as nullptr too, so the error is logged once per key and callers must test the
// result.
TTF_Font* Painter::Font(int px, bool bold) {
  const int key = px * 2 + (bold ? 1 : 0);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(bold ? BoldFontPath() : RegularFontPath(), px);
  if (f == nullptr) platform::Log::Error(std::string("font missing: ") + TTF_GetError());
  fonts_.emplace(key, f);
  return f;
}

// Glyphs are rendered in white and the colour is left out of the key, so one texture serves every
// colour; DrawText tints it when drawing. Null means there is no font or rendering failed.
Painter::TextEntry* Painter::TextTexture(const std::string& text, int px, bool bold, int wrap_px,
                                         int align) {
  std::string key = std::to_string(px) + (bold ? "b" : "r") + std::to_string(wrap_px) + ":" +
                    std::to_string(align) + ":" + text;
  // Set before the lookup, so hits and misses alike leave the hash of the latest request here.
  // When DrawText asks again for shortened or smaller text, its recording therefore describes the
  // final choice.
  text_key_ = std::hash<std::string>{}(key);
  auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.used = frame_no_;
    return &it->second;
  }
  TTF_Font* font = Font(px, bold);
  if (font == nullptr) return nullptr;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* s = nullptr;
  if (wrap_px > 0) {
    // The alignment is a setting of the cached font object, so it has to be set before each
    // wrapped rendering; otherwise the last caller's alignment would still apply.
    TTF_SetFontWrappedAlign(font, align == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                               : TTF_WRAPPED_ALIGN_RIGHT);
    s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white, static_cast<Uint32>(wrap_px));
  } else {
    s = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  }
  if (s == nullptr) return nullptr;
  TextEntry e;
  e.texture = MakeTexture(renderer_, s);
  e.w = s->w;
  e.h = s->h;
  e.used = frame_no_;
  SDL_FreeSurface(s);
  // Failures are not cached, so the next request for the same text tries again.
  if (e.texture == nullptr) return nullptr;
  SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
  return &texts_.emplace(std::move(key), e).first->second;
}

std::string Painter::Ellipsized(const std::string& text, float width, int px, bool bold,
                                bool keep_end) {
  TTF_Font* font = Font(px, bold);
  if (font == nullptr) return text;
  const TextMeasure measure = [font](std::string_view s) {
    int w = 0;
    int h = 0;
    const std::string copy(s);  // SDL_ttf wants a terminated string
    // A string that cannot be measured counts as zero wide, so EllipsizeText treats it as fitting.
    if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) != 0) return 0.0f;
    return static_cast<float>(w);
  };
  return EllipsizeText(text, width, measure, keep_end);
}

void Painter::DrawText(const std::string& text, const Rect& r, float font_size_px, bool bold,
                       int align, int valign, bool wrap, bool fit, int ellipsize, Color c,
                       float opacity) {
  if (text.empty()) return;
  const int px = std::max(1, static_cast<int>(std::lround(font_size_px)));
  const int wrap_px = wrap ? std::max(1, static_cast<int>(r.w)) : 0;
  TextEntry* e = TextTexture(text, px, bold, wrap_px, align);
  if (e == nullptr) return;
  // Shortening takes precedence over shrinking, and wrapped text gets neither. In a box narrower
  // than one pixel the text keeps its full size and overflows.
  if (ellipsize != 0 && !wrap && e->w > r.w && r.w >= 1.0f) {
    // Cut at the font size asked for: a name stays readable, however long.
    e = TextTexture(Ellipsized(text, r.w, px, bold, ellipsize == 2), px, bold, 0, align);
    if (e == nullptr) return;
  } else if (fit && !wrap && e->w > r.w && r.w >= 1.0f) {
    // One line that is too long: a smaller font, in proportion (rounded down, so it fits).
    const int smaller = std::max(1, static_cast<int>(px * r.w / static_cast<float>(e->w)));
    e = TextTexture(text, smaller, bold, 0, align);
    if (e == nullptr) return;
  }
  float x = r.x;
  // With r.x 10, r.w 100 and text 60 wide, x becomes 30. Text wider than the box gives a negative
  // offset and sticks out equally on both sides.
  if (align == 1) x = r.x + (r.w - e->w) * 0.5f;
  if (align == 2) x = r.x + r.w - e->w;
  float y = r.y;
  if (valign == 1) y = r.y + (r.h - e->h) * 0.5f;
  if (valign == 2) y = r.y + r.h - e->h;
  // Both modifiers stay on the shared texture, so they must be set before every copy or the
  // previous colour and opacity would show.
  SDL_SetTextureColorMod(e->texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(e->texture, Alpha(c, opacity));
  const SDL_Rect dst{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), e->w,
                     e->h};
  if (recording_) {
    Note(4);
    Note(text_key_);
    // Red sits in the lowest byte, then green, blue and alpha. Widening alpha to 64 bits before
    // the shift keeps values from 128 up out of an int's sign bit.
    Note(c.r | (c.g << 8) | (c.b << 16) | (static_cast<std::uint64_t>(Alpha(c, opacity)) << 24));
    NoteBox(dst);
    return;
  }
  SDL_RenderCopy(renderer_, e->texture, nullptr, &dst);
}

}  // namespace ui
