// Small value types of the interface kit: points, rectangles, colours.
//
// Everything is in logical units of the phone-shaped screen (720 x 1280,
// origin top-left, y down); only the display turns them into pixels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ui {

constexpr float kScreenWidth = 720.0f;
constexpr float kScreenHeight = 1280.0f;

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
  friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
  friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
  friend bool operator==(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
};

struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;

  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
  Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  Rect Intersect(const Rect& o) const;
};

struct Color {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;

  // "#RRGGBB" or "#RRGGBBAA"; nullopt for anything else.
  static std::optional<Color> Parse(std::string_view text);
  friend bool operator==(Color p, Color q) {
    return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
  }
};

// How the logical screen sits in a window: uniform scale, centred, bars on
// the two sides that are too long (letterboxing).
struct Viewport {
  float scale = 1.0f;
  float offset_x = 0.0f;  // pixels of bar on the left
  float offset_y = 0.0f;  // pixels of bar on top

  static Viewport Fit(int pixel_width, int pixel_height);
  Vec2 ToLogical(float px, float py) const {
    return {(px - offset_x) / scale, (py - offset_y) / scale};
  }
  Vec2 ToPixels(Vec2 p) const { return {p.x * scale + offset_x, p.y * scale + offset_y}; }
};

}  // namespace ui
