// Parsing and geometry helpers of the small value types.
#include "platform/ui/ui_types.h"

#include <algorithm>

namespace ui {
namespace {

// Holds independent value helpers: rectangle clipping, colour parsing and the letterbox fit;
// HexDigit serves the colour parser and returns -1 for a character that is no hex digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Rect Rect::Intersect(const Rect& o) const {
  const float x0 = std::max(x, o.x);
  const float y0 = std::max(y, o.y);
  const float x1 = std::min(x + w, o.x + o.w);
  const float y1 = std::min(y + h, o.y + o.h);
  // Rectangles that do not meet get size 0, never negative: spans 0..10 and 20..30 give x0 = 20,
  // x1 = 10, width 0.
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

std::optional<Color> Color::Parse(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  std::uint8_t parts[4] = {0, 0, 0, 255};
  // Seven characters give three passes, so alpha keeps its 255; nine give four.
  for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    const int hi = HexDigit(text[1 + i * 2]);
    const int lo = HexDigit(text[2 + i * 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    parts[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

Viewport Viewport::Fit(int pixel_width, int pixel_height) {
  Viewport v;
  if (pixel_width <= 0 || pixel_height <= 0) return v;
  // A 1080 x 1280 window gives min(1.5, 1) = 1, with side bars of 180 pixels.
  v.scale = std::min(pixel_width / kScreenWidth, pixel_height / kScreenHeight);
  v.offset_x = (pixel_width - kScreenWidth * v.scale) * 0.5f;
  v.offset_y = (pixel_height - kScreenHeight * v.scale) * 0.5f;
  return v;
}

}  // namespace ui
