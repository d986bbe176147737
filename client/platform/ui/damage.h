// Where a frame changed: a few pixel rectangles that together hold every
// changed pixel.
//
// The list stays short (touching rectangles merge, a long list becomes one
// rectangle), so drawing the changed parts again never walks the tree more
// than a few times.
#pragma once

#include <vector>

namespace ui {

// A rectangle of pixels, half-open: x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  bool operator==(const PixelBox&) const = default;
};

// The smallest box holding both (an empty one adds nothing).
PixelBox Union(const PixelBox& a, const PixelBox& b);
// Whether they share a pixel.
bool Touches(const PixelBox& a, const PixelBox& b);

// Adds `b` to `areas`, merging it with every area it touches.
void AddDamage(std::vector<PixelBox>* areas, PixelBox b);
// Widens the areas until none cuts through one of `whole` (boxes that must be
// drawn entirely or not at all), merging areas that come to touch.
void GrowDamage(std::vector<PixelBox>* areas, const std::vector<PixelBox>& whole);

}  // namespace ui
