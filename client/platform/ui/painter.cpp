// Drawing node trees with SDL_Renderer, SDL2_ttf and an anti-aliased circle.
#include "platform/ui/painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/ui/damage.h"
#include "platform/ui/node.h"
#include "platform/ui/painter_pixels.h"

namespace ui {

using painter_pixels::Alpha;
using painter_pixels::MakeTexture;

namespace {

// Side of the circle texture in pixels. It is even, so a quarter is exactly 128 pixels, and
// FillShape cuts the four corners of a rounded rectangle from those quarters.
constexpr int kCircleSize = 256;
// Evict looks at the caches on each 60th frame, so an unused texture goes 121 to 180 frames after
// its last use: one last used in frame 61 is kept at frame 180 (age 119) and dropped at 240 (age
// 179).
constexpr std::uint64_t kKeepUnusedFrames = 120;
constexpr Color kLetterbox{0, 0, 0, 255};
constexpr Color kBackdrop{16, 20, 28, 255};

// The circle is white with its coverage in the alpha channel, so colour and alpha modulation can
// turn the one texture into any tint. On failure it returns null, and FillShape then draws plain
// rectangles instead.
SDL_Texture* MakeCircleTexture(SDL_Renderer* renderer) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormat(0, kCircleSize, kCircleSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (s == nullptr) return nullptr;
  auto* px = static_cast<Uint32*>(s->pixels);
  // The pitch is in bytes and a row may be padded, so rows are stepped by pitch and not by the
  // width.
  const int pitch = s->pitch / 4;
  const float c = kCircleSize * 0.5f;
  for (int y = 0; y < kCircleSize; ++y) {
    for (int x = 0; x < kCircleSize; ++x) {
      // The half pixel measures from the pixel's centre, which keeps the disc symmetric about the
      // middle of the texture.
      const float dx = x + 0.5f - c;
      const float dy = y + 0.5f - c;
      const float d = std::sqrt(dx * dx + dy * dy);
      // With c = 128, a pixel centre at distance 127 or less is opaque and one at 128 or more is
      // clear; at 127.6 the coverage is 0.4, stored as alpha 102.
      const float a = std::clamp(c - d, 0.0f, 1.0f);  // one-pixel soft edge
      px[y * pitch + x] =
          SDL_MapRGBA(s->format, 255, 255, 255, static_cast<Uint8>(a * 255.0f + 0.5f));
    }
  }
  SDL_Texture* t = MakeTexture(renderer, s);
  SDL_FreeSurface(s);
  if (t != nullptr) {
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  }
  return t;
}

// Rounds the edges and not the size, so two nodes that share an edge in float space share it in
// pixels too. For x = 10.4 and w = 10.2 the edges are 10 and 21, a width of 11; rounding the width
// alone would give 10 and leave a gap before a neighbour starting at 20.6.
SDL_Rect ToPixelRect(const Rect& r) {
  const int x0 = static_cast<int>(std::lround(r.x));
  const int y0 = static_cast<int>(std::lround(r.y));
  const int x1 = static_cast<int>(std::lround(r.x + r.w));
  const int y1 = static_cast<int>(std::lround(r.y + r.h));
  return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Complete before any member below, whose vectors of items need it (the constructor too).
struct Painter::Item {
  // Borrowed from the tree. Items stay in last_ after the frame, when the node may already be
  // destroyed, so DrawChanged reads just the hash and box of old items and never follows this
  // pointer.
  const Node* node;
  Rect px;  // the node's rectangle in pixels
  // Logical units to pixels on the vertical axis, including the scales of the ancestors; font
  // sizes, radii and padding are multiplied by it.
  float scale;
  float alpha;
  bool clipped;   // a scroll list's clip is in effect
  SDL_Rect clip;  // that clip
  PixelBox box;   // pixels the node draws, after the clip
  // Two items with equal hashes count as the same drawing, so whatever DrawSelf reads to draw must
  // also reach Note while recording.
  std::uint64_t hash;
  bool scaled = false;  // has a stretched copy: a clip cutting through it samples differently
};

struct Painter::Frame {
  Viewport viewport;
  platform::TimePoint now{0};
  // Starts as the logical screen and is narrowed by CollectNode while it walks inside a scroll
  // list.
  Rect clip;             // pixels
  bool clipped = false;  // the renderer's clip is set (inside or past a scroll list)
  SDL_Rect sdl_clip{};   // that clip
};

Painter::Painter(SDL_Renderer* renderer) : renderer_(renderer) {
  // A failed start of SDL_ttf is logged and the painter carries on, so shapes and pictures still
  // draw.
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    platform::Log::Error(std::string("text drawing unavailable: ") + TTF_GetError());
  }
  circle_ = MakeCircleTexture(renderer_);
  SDL_RendererInfo info;
  // This flag decides whether DrawChanged may redraw parts of the target and whether FillRect
  // splits narrow boxes.
  software_ =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// The renderer is not destroyed here. It must outlive the painter, because these textures belong
// to it.
Painter::~Painter() {
  for (auto& [key, e] : texts_) SDL_DestroyTexture(e.texture);
  for (auto& [key, e] : pictures_) SDL_DestroyTexture(e.texture);
  for (auto& [key, f] : fonts_) TTF_CloseFont(f);
  if (circle_ != nullptr) SDL_DestroyTexture(circle_);
}

// Frees textures by the age of their last use. It is called after drawing, when the textures of
// the current frame already carry its number.
void Painter::Evict() {
  if (frame_no_ % 60 != 0) return;
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (frame_no_ - it->second.used > kKeepUnusedFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    if (frame_no_ - it->second.used > kKeepUnusedFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

constexpr std::uint64_t kHashSeed = 1469598103934665603ull;

// Order matters: the same values mixed in another sequence give another hash. The added constant
// makes a zero value change the state as well.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h * 1099511628211ull;
}

// An exact comparison: any change of scale or offset moves the pixels of the whole screen, so
// DrawChanged then falls back to a full frame.
bool SameViewport(const Viewport& a, const Viewport& b) {
  return a.scale == b.scale && a.offset_x == b.offset_x && a.offset_y == b.offset_y;
}

// The far edges of a PixelBox are exclusive: x0 = 10 and x1 = 25 give a width of 15.
SDL_Rect ToSdl(const PixelBox& b) { return SDL_Rect{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0}; }

}  // namespace

void Painter::Note(std::uint64_t v) { note_hash_ = Mix(note_hash_, v); }

void Painter::NoteBox(const SDL_Rect& r) {
  // The cast to 32 bits stops a negative x from spreading its sign bits over the half that holds
  // y.
  Note(static_cast<std::uint32_t>(r.x) | (static_cast<std::uint64_t>(r.y) << 32));
  Note(static_cast<std::uint32_t>(r.w) | (static_cast<std::uint64_t>(r.h) << 32));
  // A pixel of margin: soft edges and rounding never reach past it.
  note_box_ = Union(note_box_, PixelBox{r.x - 1, r.y - 1, r.x + r.w + 1, r.y + r.h + 1});
}

// Works in two passes: CollectNode flattens the trees into drawing order, then DrawSelf runs on
// each item with recording_ set. Using the same DrawSelf for noting and drawing keeps the hash in
// step with what Render later puts on the target.
std::vector<Painter::Item> Painter::Record(const std::vector<const Node*>& roots,
                                           const Frame& frame) {
  std::vector<Item> items;
  // The walk changes the clip, so it gets a copy, and the caller's frame keeps the full screen
  // rectangle that Clear needs. The copy is shared by the roots, so a clip set in one carries over
  // to the next.
  Frame walk = frame;
  const Rect full{0.0f, 0.0f, kScreenWidth, kScreenHeight};
  for (const Node* root : roots) {
    if (root != nullptr) CollectNode(*root, full, Vec2{1.0f, 1.0f}, 0.0f, 1.0f, walk, &items);
  }
  int tw = 0;
  int th = 0;
  SDL_GetRendererOutputSize(renderer_, &tw, &th);
  const PixelBox target{0, 0, tw, th};
  recording_ = true;
  for (Item& item : items) {
    note_hash_ = kHashSeed;
    note_box_ = PixelBox{};
    note_scaled_ = false;
    Note(static_cast<std::uint64_t>(item.node->type));
    DrawSelf(*item.node, item.px, item.scale, item.alpha, walk);
    // The noted box is cut to the target and then to the scroll list's clip, so damage never
    // covers pixels the node cannot reach.
    PixelBox b{std::max(note_box_.x0, target.x0), std::max(note_box_.y0, target.y0),
               std::min(note_box_.x1, target.x1), std::min(note_box_.y1, target.y1)};
    if (item.clipped) {
      b = PixelBox{std::max(b.x0, item.clip.x), std::max(b.y0, item.clip.y),
                   std::min(b.x1, item.clip.x + item.clip.w),
                   std::min(b.y1, item.clip.y + item.clip.h)};
    }
    item.box = b.Empty() ? PixelBox{} : b;
    item.scaled = note_scaled_;
    // The cut box joins the hash, so an item counts as changed when its clip hides more or less of
    // it, even if the node's own values are the same.
    item.hash = Mix(note_hash_, static_cast<std::uint64_t>(item.box.x0) |
                                    (static_cast<std::uint64_t>(item.box.y0) << 32));
    item.hash = Mix(item.hash, static_cast<std::uint64_t>(item.box.x1) |
                                   (static_cast<std::uint64_t>(item.box.y1) << 32));
  }
  // Must be cleared before Render, or DrawSelf would go on noting and draw nothing.
  recording_ = false;
  // What draws nothing cannot change the frame.
  std::erase_if(items, [](const Item& i) { return i.box.Empty(); });
  return items;
}

// Walks depth first and records a node before its children, which puts the children on top.
// `frame` carries the current clip down the recursion.
void Painter::CollectNode(const Node& n, const Rect& parent, Vec2 parent_scale, float scroll,
                          float opacity, Frame& frame, std::vector<Item>* out) {
  if (!n.visible) return;
  // Opacity multiplies down the tree: a node at 0.5 inside a parent at 0.5 is drawn at 0.25. At
  // zero the whole subtree is skipped.
  const float alpha = opacity * n.opacity;
  if (alpha <= 0.0f) return;
  Vec2 s;
  const Rect r = n.PlaceIn(parent, parent_scale, scroll, &s);

  const Viewport& vp = frame.viewport;
  const Vec2 p0 = vp.ToPixels(Vec2{r.x, r.y});
  const Rect px{p0.x, p0.y, r.w * vp.scale, r.h * vp.scale};
  const Rect visible = px.Intersect(frame.clip);
  // A node outside the clip is left out, but the walk goes on to its children, since they may lie
  // outside their parent's rectangle and still be on screen.
  if (visible.w > 0.0f && visible.h > 0.0f) {
    out->push_back(
        Item{&n, px, s.y * vp.scale, alpha, frame.clipped, frame.sdl_clip, PixelBox{}, 0});
  }
  if (n.Children().empty()) return;

  const Rect saved_clip = frame.clip;
  if (n.type == NodeType::kScrollList) {
    // Intersecting with the clip already in force makes nested lists show just their common part.
    frame.clip = frame.clip.Intersect(px);
    frame.clipped = true;
    frame.sdl_clip = ToPixelRect(frame.clip);
  }
  const float child_scroll = n.type == NodeType::kScrollList ? n.scroll_offset : 0.0f;
  const auto& children = n.Children();
  // Children are usually walked as stored; the sorted copy below is built only when some child has
  // a lower order than the one before it.
  bool sorted = true;
  for (std::size_t i = 1; i < children.size() && sorted; ++i)
    sorted = children[i - 1]->order <= children[i]->order;
  if (sorted) {
    for (const auto& c : children) CollectNode(*c, r, s, child_scroll, alpha, frame, out);
  } else {
    std::vector<const Node*> by_order;
    by_order.reserve(children.size());
    for (const auto& c : children) by_order.push_back(c.get());
    // The sort must be stable so that ties keep the order they were added: orders 2, 0, 2 draw the
    // second child, then the first, then the third.
    std::stable_sort(by_order.begin(), by_order.end(),
                     [](const Node* a, const Node* b) { return a->order < b->order; });
    for (const Node* c : by_order) CollectNode(*c, r, s, child_scroll, alpha, frame, out);
  }
  if (n.type == NodeType::kScrollList) {
    // Past a list, what follows stays clipped to the screen (as it always was drawn).
    frame.clip = saved_clip;
    frame.sdl_clip = ToPixelRect(frame.clip);
  }
}

// Wipes the whole target when `area` is null, else just that rectangle, and leaves the clip set to
// `area`.
void Painter::Clear(const Frame& frame, const SDL_Rect* area) {
  const Viewport& viewport = frame.viewport;
  // Without blending the fill replaces the old pixels, so nothing of the last frame shows through.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_RenderSetClipRect(renderer_, area);
  // Bars only where the screen does not reach the edges of the target.
  const bool bars = viewport.offset_x > 0.0f || viewport.offset_y > 0.0f;
  const Color clear = bars ? kLetterbox : kBackdrop;
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, 255);
  if (area == nullptr) {
    SDL_RenderClear(renderer_);
  } else {
    SDL_RenderFillRect(renderer_, area);
  }
  if (bars) {
    // The clip set above still holds, so for a partial redraw this fill touches just the part of
    // the screen inside `area`.
    const SDL_Rect screen = ToPixelRect(frame.clip);
    SDL_SetRenderDrawColor(renderer_, kBackdrop.r, kBackdrop.g, kBackdrop.b, 255);
    SDL_RenderFillRect(renderer_, &screen);
  }
}

// Draws recorded items in their order. With an area, the unchanged items that touch it are drawn
// again too, because Clear has wiped what they had there.
void Painter::Render(const std::vector<Item>& items, const Frame& frame, const PixelBox* area) {
  const SDL_Rect area_rect = area != nullptr ? ToSdl(*area) : SDL_Rect{};
  Clear(frame, area != nullptr ? &area_rect : nullptr);
  // The clip in force: none at first, as the walk leaves it.
  bool clip_set = area != nullptr;
  SDL_Rect clip = area_rect;
  for (const Item& item : items) {
    if (area != nullptr && !Touches(item.box, *area)) continue;
    bool want = item.clipped || area != nullptr;
    SDL_Rect c = item.clipped ? item.clip : area_rect;
    // Both limits apply at once: an area spanning x 0 to 100 and a list clip spanning 50 to 200
    // leave 50 to 100. With no overlap the item is skipped.
    if (item.clipped && area != nullptr) {
      SDL_Rect both;
      if (SDL_IntersectRect(&item.clip, &area_rect, &both) == SDL_FALSE) continue;
      c = both;
    }
    // The renderer's clip is changed only when it differs from the one in force, so runs of items
    // under one clip share a single call.
    if (want != clip_set ||
        (want && (c.x != clip.x || c.y != clip.y || c.w != clip.w || c.h != clip.h))) {
      SDL_RenderSetClipRect(renderer_, want ? &c : nullptr);
      clip_set = want;
      clip = c;
    }
    // DrawSelf takes a mutable frame but only reads it, so the cast changes nothing in the
    // caller's frame.
    DrawSelf(*item.node, item.px, item.scale, item.alpha, const_cast<Frame&>(frame));
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void Painter::DrawFrame(const std::vector<const Node*>& roots, const Viewport& viewport,
                        platform::TimePoint now) {
  // Advances before Record, because recording stamps the cached pictures with this number.
  ++frame_no_;
  Frame frame;
  frame.viewport = viewport;
  frame.now = now;
  frame.clip = Rect{viewport.offset_x, viewport.offset_y, kScreenWidth * viewport.scale,
                    kScreenHeight * viewport.scale};
  // A full draw needs the list as well: it becomes the base that the next DrawChanged compares
  // with.
  std::vector<Item> items = Record(roots, frame);
  Render(items, frame, nullptr);
  int tw = 0;
  int th = 0;
  SDL_GetRendererOutputSize(renderer_, &tw, &th);
  last_area_ = static_cast<long long>(tw) * th;
  // Moved only after Render has finished reading the items.
  last_ = std::move(items);
  last_viewport_ = viewport;
  drawn_ = true;
  Evict();
}

bool Painter::DrawChanged(const std::vector<const Node*>& roots, const Viewport& viewport,
                          platform::TimePoint now) {
  // Without a valid last frame, or with another viewport, there is nothing to compare against, so
  // the whole frame is drawn.
  if (!drawn_ || !SameViewport(viewport, last_viewport_)) {
    DrawFrame(roots, viewport, now);
    return true;
  }
  ++frame_no_;
  Frame frame;
  frame.viewport = viewport;
  frame.now = now;
  frame.clip = Rect{viewport.offset_x, viewport.offset_y, kScreenWidth * viewport.scale,
                    kScreenHeight * viewport.scale};
  std::vector<Item> items = Record(roots, frame);
  // Where the lists differ: index by index when they are as long, else past the
  // common start and end. Both the old and the new place of a change are drawn.
  std::vector<PixelBox> areas;
  const std::size_t n_old = last_.size();
  const std::size_t n_new = items.size();
  auto same = [](const Item& a, const Item& b) { return a.hash == b.hash; };
  // With equal counts, A B C D becoming A X C D damages just the boxes of B and X.
  if (n_old == n_new) {
    for (std::size_t i = 0; i < n_new; ++i) {
      if (same(last_[i], items[i])) continue;
      AddDamage(&areas, last_[i].box);
      AddDamage(&areas, items[i].box);
    }
  } else {
    // With unequal counts, A B C D becoming A B X C D has a common start of 2 and a common end of
    // 2, so only X is damaged. Comparing by index would also mark C and D.
    std::size_t head = 0;
    while (head < n_old && head < n_new && same(last_[head], items[head])) ++head;
    std::size_t tail = 0;
    // Counting the tail within what the head left over keeps an item from being matched twice: A A
    // becoming A A A has head 2 and tail 0, which leaves one new item.
    while (tail < n_old - head && tail < n_new - head &&
           same(last_[n_old - 1 - tail], items[n_new - 1 - tail]))
      ++tail;
    for (std::size_t i = head; i < n_old - tail; ++i) AddDamage(&areas, last_[i].box);
    for (std::size_t i = head; i < n_new - tail; ++i) AddDamage(&areas, items[i].box);
  }
  // Replaced even if nothing turns out to differ, so that Render below works with node pointers
  // from this frame.
  last_ = std::move(items);
  // A stretched copy cut by an area's edge would be sampled unlike the whole
  // frame draws it: the areas take in every one they cut.
  std::vector<PixelBox> stretched;
  for (const Item& item : last_) {
    if (item.scaled) stretched.push_back(item.box);
  }
  GrowDamage(&areas, stretched);
  // The target already shows this frame; the caller learns from false that there is nothing new to
  // present.
  if (areas.empty()) {
    last_area_ = 0;
    Evict();
    return false;
  }
  int tw = 0;
  int th = 0;
  SDL_GetRendererOutputSize(renderer_, &tw, &th);
  long long area = 0;
  for (const PixelBox& b : areas) area += b.Area();
  // A target that does not keep its pixels between frames, or a change over
  // most of the screen, is drawn whole.
  const std::vector<Item>& now_items = last_;
  // On an 800 by 600 target of 480000 pixels, damage of 250000 doubles to 500000 and the frame is
  // drawn whole; damage of 240000 is still drawn in parts.
  if (!software_ || area * 2 > static_cast<long long>(tw) * th) {
    Render(now_items, frame, nullptr);
    last_area_ = static_cast<long long>(tw) * th;
  } else {
    // Each area is cleared and drawn as a pass of its own, clipped to its edges.
    for (const PixelBox& b : areas) Render(now_items, frame, &b);
    last_area_ = area;
  }
  Evict();
  return true;
}

void Painter::FillRect(const SDL_Rect& r) {
  // SDL's software fill streams whole 64-byte runs past the cache and writes the
  // rest of each row normally; on narrow boxes that mix stalls. Strips of at
  // most 15 pixels take the plain path only.
  constexpr int kStrip = 15;
  if (!software_ || r.w <= kStrip || r.w > 4 * kStrip) {
    SDL_RenderFillRect(renderer_, &r);
    return;
  }
  // Four strips are enough, since the widths that get here are 16 to 60: 40 pixels split into 15,
  // 15 and 10.
  SDL_Rect strips[4];
  int n = 0;
  for (int x = r.x; x < r.x + r.w; x += kStrip)
    strips[n++] = SDL_Rect{x, r.y, std::min(kStrip, r.x + r.w - x), r.h};
  SDL_RenderFillRects(renderer_, strips, n);
}

void Painter::FillShape(const Rect& r, Color c, float opacity, bool ellipse, float radius_px,
                        const Frame&) {
  const Uint8 a = Alpha(c, opacity);
  // A fully transparent shape leaves no note and no box, so an item made of nothing else is
  // dropped by Record.
  if (a == 0) return;
  const SDL_Rect pr = ToPixelRect(r);
  if (pr.w <= 0 || pr.h <= 0) return;
  if (recording_) {
    // The tag tells the kinds of drawing apart: 1 and 2 here, 3 for a picture.
    Note(ellipse ? 1 : 2);
    Note(static_cast<std::uint64_t>(std::lround(radius_px)));
    // Ellipses and rounded corners are the circle texture stretched.
    if (ellipse ||
        std::min(std::lround(radius_px), static_cast<long>(std::min(pr.w, pr.h) / 2)) > 0)
      note_scaled_ = true;
    // Colour and final alpha are packed into 32 bits, so a fade changes the hash as soon as the
    // alpha byte changes.
    Note(c.r | (c.g << 8) | (c.b << 16) | (static_cast<std::uint64_t>(a) << 24));
    NoteBox(pr);
    return;
  }
  // Without the circle texture an ellipse falls through to the rectangle code below.
  if (ellipse && circle_ != nullptr) {
    SDL_SetTextureColorMod(circle_, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(circle_, a);
    SDL_RenderCopy(renderer_, circle_, nullptr, &pr);
    return;
  }
  int rad = static_cast<int>(std::lround(radius_px));
  // A radius stops at half the shorter side: 30 on a 100 by 40 box becomes 20, which keeps the
  // corners from overlapping.
  rad = std::clamp(rad, 0, std::min(pr.w, pr.h) / 2);
  // An opaque fill needs no blending, and software blending costs per pixel.
  SDL_SetRenderDrawBlendMode(renderer_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, a);
  if (rad <= 0 || circle_ == nullptr) {
    FillRect(pr);
    return;
  }
  // The three body pieces and the four corners do not overlap, so a translucent panel has no
  // darker seams. A 100 by 40 box with radius 10 is an 80 by 40 middle, two 10 by 20 sides and
  // four 10 by 10 corners.
  const SDL_Rect body[3] = {
      {pr.x + rad, pr.y, pr.w - 2 * rad, pr.h},
      {pr.x, pr.y + rad, rad, pr.h - 2 * rad},
      {pr.x + pr.w - rad, pr.y + rad, rad, pr.h - 2 * rad},
  };
  for (const SDL_Rect& b : body) FillRect(b);
  SDL_SetTextureColorMod(circle_, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(circle_, a);
  const int q = kCircleSize / 2;
  const SDL_Rect src[4] = {{0, 0, q, q}, {q, 0, q, q}, {0, q, q, q}, {q, q, q, q}};
  const SDL_Rect dst[4] = {{pr.x, pr.y, rad, rad},
                           {pr.x + pr.w - rad, pr.y, rad, rad},
                           {pr.x, pr.y + pr.h - rad, rad, rad},
                           {pr.x + pr.w - rad, pr.y + pr.h - rad, rad, rad}};
  for (int i = 0; i < 4; ++i) SDL_RenderCopy(renderer_, circle_, &src[i], &dst[i]);
}

void Painter::DrawPicture(const Node& n, const Rect& r, float opacity, const Frame&) {
  const Picture* pic = n.picture.get();
  if (pic == nullptr || pic->Surface() == nullptr) return;
  if (recording_) {
    Note(3);
    // The id stands for the pixels both in the hash and as the cache key, so different pixels need
    // a different id to be drawn.
    Note(pic->Id());
    const SDL_Rect dst = ToPixelRect(r);
    // At its own size a picture is copied pixel for pixel; at any other size it is resampled, and
    // an area cutting through it must grow to take it in.
    if (dst.w != pic->Width() || dst.h != pic->Height()) note_scaled_ = true;
    Note(n.color.r | (n.color.g << 8) | (n.color.b << 16) |
         (static_cast<std::uint64_t>(Alpha(n.color, opacity)) << 24));
    NoteBox(dst);
    // Still on screen, though perhaps not drawn again for a while: keep its texture.
    if (auto kept = pictures_.find(pic->Id()); kept != pictures_.end())
      kept->second.used = frame_no_;
    return;
  }
  auto it = pictures_.find(pic->Id());
  if (it == pictures_.end()) {
    PictureEntry e;
    e.texture = MakeTexture(renderer_, pic->Surface());
    // A failed upload is not cached, so the next draw of this picture tries again.
    if (e.texture == nullptr) return;
    SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    it = pictures_.emplace(pic->Id(), e).first;
  }
  it->second.used = frame_no_;
  // Set before each copy, because nodes showing the same picture share one texture but may differ
  // in tint and opacity.
  SDL_SetTextureColorMod(it->second.texture, n.color.r, n.color.g, n.color.b);
  SDL_SetTextureAlphaMod(it->second.texture, Alpha(n.color, opacity));
  const SDL_Rect dst = ToPixelRect(r);
  SDL_RenderCopy(renderer_, it->second.texture, nullptr, &dst);
}

// Turns one node into shapes, pictures and text, without its children. It runs once to record and
// again for each drawing pass that includes the item, so it must give the same result for the same
// node and frame.
void Painter::DrawSelf(const Node& n, const Rect& r, float scale, float opacity, Frame& frame) {
  const float radius = n.corner_radius * scale;
  const bool ellipse = n.shape == Shape::kEllipse;
  const TextStyle& ts = n.text_style;
  const int align = static_cast<int>(ts.align);
  const int valign = static_cast<int>(ts.valign);
  switch (n.type) {
    case NodeType::kPanel:
    case NodeType::kScrollList:
      FillShape(r, n.color, opacity, ellipse, radius, frame);
      break;
    case NodeType::kPicture:
      DrawPicture(n, r, opacity, frame);
      break;
    case NodeType::kText:
      DrawText(n.text, r, ts.font_size * scale, ts.bold, align, valign, ts.wrap, ts.fit,
               ts.ellipsize ? 1 : 0, n.color, opacity);
      break;
    case NodeType::kButton: {
      // A button that is not interactable is drawn at half opacity, label and picture included.
      const float o = n.interactable ? opacity : opacity * 0.5f;
      if (n.picture) {
        DrawPicture(n, r, o, frame);
      } else {
        FillShape(r, n.color, o, ellipse, radius, frame);
      }
      // A button's label is centred on both axes whatever its text style says, and takes the
      // style's colour, since the node's colour belongs to the fill or picture.
      DrawText(n.text, r, ts.font_size * scale, ts.bold, 1, 1, ts.wrap, ts.fit,
               ts.ellipsize ? 1 : 0, ts.color, o);
      break;
    }
    case NodeType::kSwitch: {
      const Color track = n.on ? n.color : Color{120, 126, 138, 255};
      // A radius of half the height rounds the ends of the track fully.
      FillShape(r, track, opacity, false, r.h * 0.5f, frame);
      const float inset = std::max(2.0f, r.h * 0.1f);
      const float d = r.h - 2.0f * inset;
      // For an 80 by 40 switch the inset is 4 and the knob 32 wide, so the knob starts 44 pixels
      // from the left when on and 4 when off.
      const float kx = n.on ? r.x + r.w - inset - d : r.x + inset;
      FillShape(Rect{kx, r.y + inset, d, d}, Color{255, 255, 255, 255}, opacity, true, 0.0f, frame);
      break;
    }
    case NodeType::kTextInput: {
      FillShape(r, n.color, opacity, false, radius, frame);
      const float pad = 16.0f * scale;
      // The width stops at zero when the padding is wider than the box.
      const Rect inner{r.x + pad, r.y, std::max(0.0f, r.w - 2.0f * pad), r.h};
      const bool empty = n.text.empty();
      const Color tc = empty ? Color{150, 150, 160, 255} : ts.color;
      // A text longer than the box shows its end, where the caret is; a placeholder its start.
      DrawText(empty ? n.placeholder : n.text, inner, ts.font_size * scale, ts.bold, 0, 1, false,
               false, empty ? 1 : 2, tc, opacity);
      // The caret shows for counts 0 to 529999, hides up to 1059999, and so on. It is noted only
      // while shown, so each blink changes the item's hash and DrawChanged redraws the input.
      const bool caret_on = n.focused && (frame.now.count() / 530'000) % 2 == 0;
      if (caret_on) {
        float cx = inner.x;
        if (!empty) {
          const int px = std::max(1, static_cast<int>(std::lround(ts.font_size * scale)));
          // Cut in the same way as the text drawn above, keeping the end, so the caret lands right
          // after the last visible letter.
          const std::string shown = Ellipsized(n.text, inner.w, px, ts.bold, true);
          if (TextEntry* e = TextTexture(shown, px, ts.bold, 0, 0)) cx += static_cast<float>(e->w);
        }
        const float ch = ts.font_size * scale * 1.2f;
        // The caret is centred on the box: a 30 pixel font in a 60 pixel high box gives a height
        // of 36, starting 12 below the top.
        FillShape(Rect{cx + 1.0f, r.y + (r.h - ch) * 0.5f, std::max(2.0f, 2.0f * scale), ch},
                  ts.color, opacity, false, 0.0f, frame);
      }
      break;
    }
  }
}

}  // namespace ui
