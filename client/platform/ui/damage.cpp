// Merging and widening the changed areas of a frame.
#include "platform/ui/damage.h"

#include <algorithm>

namespace ui {
namespace {

constexpr std::size_t kMostAreas = 6;  // past this, one area: a few tree walks at most

}  // namespace

PixelBox Union(const PixelBox& a, const PixelBox& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool Touches(const PixelBox& a, const PixelBox& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void AddDamage(std::vector<PixelBox>* areas, PixelBox b) {
  if (b.Empty()) return;
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = areas->begin(); it != areas->end(); ++it) {
      if (Touches(*it, b)) {
        b = Union(*it, b);
        areas->erase(it);
        merged = true;
        break;
      }
    }
  }
  areas->push_back(b);
  if (areas->size() > kMostAreas) {
    PixelBox all;
    for (const PixelBox& a : *areas) all = Union(all, a);
    areas->assign(1, all);
  }
}

void GrowDamage(std::vector<PixelBox>* areas, const std::vector<PixelBox>& whole) {
  // Each round only grows areas, so it ends.
  for (bool grew = true; grew;) {
    grew = false;
    for (const PixelBox& w : whole) {
      for (PixelBox& a : *areas) {
        if (!Touches(w, a)) continue;
        const PixelBox both = Union(a, w);
        if (both == a) continue;
        a = both;
        grew = true;
      }
    }
    if (!grew) break;
    std::vector<PixelBox> merged;
    for (const PixelBox& a : *areas) AddDamage(&merged, a);
    *areas = std::move(merged);
  }
}

}  // namespace ui
