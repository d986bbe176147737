// Draws node trees with an SDL renderer (a window's or a software one).
//
// Internal to the kit: the displays own one painter per renderer. Shapes use
// an anti-aliased circle texture (corners of rounded panels, ellipses), texts
// are rendered by SDL2_ttf at the pixel size they appear at, so they stay sharp
// in any window. Text and picture textures are cached and dropped when unused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/main_loop.h"
#include "platform/ui/ui_types.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace ui {

class Node;

class Painter {
 public:
  explicit Painter(SDL_Renderer* renderer);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Clears the target, fills the logical screen and draws the roots in order.
  void DrawFrame(const std::vector<const Node*>& roots, const Viewport& viewport,
                 platform::TimePoint now);

 private:
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    std::uint64_t used = 0;
  };
  struct PictureEntry {
    SDL_Texture* texture = nullptr;
    std::uint64_t used = 0;
  };
  struct Frame;

  void DrawNode(const Node& node, const Rect& parent, Vec2 parent_scale, float scroll,
                float opacity, Frame& frame);
  void DrawSelf(const Node& node, const Rect& r, float scale, float opacity, Frame& frame);
  void FillRect(const SDL_Rect& r);
  void FillShape(const Rect& r, Color c, float opacity, bool ellipse, float radius_px,
                 const Frame& frame);
  void DrawPicture(const Node& node, const Rect& r, float opacity, const Frame& frame);
  // `ellipsize` 1 cuts a line too wide at its end, 2 at its start (a text input, whose
  // end holds the caret); 0 lets it run on.
  void DrawText(const std::string& text, const Rect& r, float font_size_px, bool bold, int align,
                int valign, bool wrap, bool fit, int ellipsize, Color c, float opacity);
  // The part of `text` that fits `width` pixels at this font, cut as `ellipsize` says.
  std::string Ellipsized(const std::string& text, float width, int px, bool bold, bool keep_end);
  TTF_Font* Font(int px, bool bold);
  TextEntry* TextTexture(const std::string& text, int px, bool bold, int wrap_px, int align);
  void Evict();

  SDL_Renderer* renderer_;
  SDL_Texture* circle_ = nullptr;
  std::unordered_map<int, TTF_Font*> fonts_;  // key: px * 2 + bold
  std::unordered_map<std::string, TextEntry> texts_;
  std::unordered_map<std::uint64_t, PictureEntry> pictures_;
  std::uint64_t frame_no_ = 0;
  bool software_ = false;  // SDL's software renderer: fills take a faster path
};

// The font files (DejaVu Sans, with the rupee sign).
const char* RegularFontPath();
const char* BoldFontPath();

}  // namespace ui
