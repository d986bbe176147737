// Draws node trees with an SDL renderer (a window's or a software one).
//
// Internal to the kit: the displays own one painter per renderer. Shapes use
// an anti-aliased circle texture (corners of rounded panels, ellipses), texts
// are rendered by SDL2_ttf at the pixel size they appear at, so they stay sharp
// in any window. Text and picture textures are cached and dropped when unused.
//
// A frame is first recorded as a list of what each node would draw (its pixel
// bounds and a hash of every value the drawing reads), then drawn from that
// list. `DrawChanged` compares the list with the last frame's: nothing
// differs, nothing is drawn; on a target that keeps its pixels (the software
// renderer) only the rectangles that differ are drawn again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/main_loop.h"
#include "platform/ui/damage.h"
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
  // Draws only when the frame differs from the last one drawn; returns whether
  // it drew (and so the frame should be shown). Where the target keeps its
  // pixels, only the parts that changed are drawn again.
  bool DrawChanged(const std::vector<const Node*>& roots, const Viewport& viewport,
                   platform::TimePoint now);
  // The target lost its pixels (window exposed or resized): draw all next time.
  void Invalidate() { drawn_ = false; }
  // Pixels drawn again by the last DrawChanged/DrawFrame (the whole target for a full frame).
  long long LastDrawnArea() const { return last_area_; }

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
  struct Item;

  // Records what the roots would draw, in drawing order.
  std::vector<Item> Record(const std::vector<const Node*>& roots, const Frame& frame);
  void CollectNode(const Node& node, const Rect& parent, Vec2 parent_scale, float scroll,
                   float opacity, Frame& frame, std::vector<Item>* out);
  // Draws the items that touch `area` (the whole target when null), clipped to it.
  void Render(const std::vector<Item>& items, const Frame& frame, const PixelBox* area);
  void Clear(const Frame& frame, const SDL_Rect* area);
  void Note(std::uint64_t v);  // recording: mixes a drawn value into the item's hash
  void NoteBox(const SDL_Rect& r);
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
  bool software_ = false;        // SDL's software renderer: fills take a faster path
  bool recording_ = false;       // DrawSelf notes what it would draw instead of drawing
  std::uint64_t note_hash_ = 0;  // recording: the current item's hash
  PixelBox note_box_;            // recording: the current item's drawn pixels
  bool note_scaled_ = false;     // recording: the current item stretches a texture
  std::uint64_t text_key_ = 0;   // hash of the last text texture's key
  std::vector<Item> last_;       // the last frame drawn; empty: draw all next time
  Viewport last_viewport_;
  bool drawn_ = false;  // last_ is what the target shows
  long long last_area_ = 0;
};

// The font files (DejaVu Sans, with the rupee sign).
const char* RegularFontPath();
const char* BoldFontPath();

}  // namespace ui
