// Whether a text stays inside its node, at a readable size: the screen drawn with the
// node's text and drawn again without it may differ only inside the node's rectangle,
// and the rows that differ show how tall the letters were drawn. Works for any colours
// and whatever is drawn around the node. Header-only; needs lb_ui_driver.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/node.h"
#include "platform/ui/picture.h"
#include "platform/ui/ui_driver.h"

namespace test_support {

struct DrawnText {
  int outside = -1;     // pixels changed outside the node's rectangle (plus one pixel)
  float height = 0.0f;  // logical height of the rows it changed
};

// What `node`'s text changes on the screen; `outside` is -1 when a screenshot fails.
inline DrawnText DrawnTextOf(ui::UiDriver& driver, ui::Node& node) {
  auto shoot = [&driver](const char* tag) -> std::shared_ptr<ui::Picture> {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("lb_fit_" + std::to_string(reinterpret_cast<std::uintptr_t>(&driver)) + tag + ".png"))
            .string();
    if (!driver.Screenshot(path)) return nullptr;
    std::shared_ptr<ui::Picture> p = ui::Picture::FromFile(path);
    std::remove(path.c_str());
    return p;
  };
  const std::shared_ptr<ui::Picture> with = shoot("a");
  const std::string text = node.text;
  node.text.clear();
  const std::shared_ptr<ui::Picture> without = shoot("b");
  node.text = text;
  DrawnText out;
  if (!with || !without || with->Width() != without->Width()) return out;
  const ui::Rect box = node.WorldRect();
  const float sx = static_cast<float>(with->Width()) / ui::kScreenWidth;
  const float sy = static_cast<float>(with->Height()) / ui::kScreenHeight;
  out.outside = 0;
  int top = with->Height();
  int bottom = -1;
  for (int y = 0; y < with->Height(); ++y) {
    const auto* a =
        static_cast<const std::uint8_t*>(with->Surface()->pixels) + y * with->Surface()->pitch;
    const auto* b = static_cast<const std::uint8_t*>(without->Surface()->pixels) +
                    y * without->Surface()->pitch;
    for (int x = 0; x < with->Width(); ++x) {
      if (std::memcmp(a + x * 4, b + x * 4, 3) == 0) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      const float lx = (static_cast<float>(x) + 0.5f) / sx;
      const float ly = (static_cast<float>(y) + 0.5f) / sy;
      const bool inside =
          lx >= box.x - 1 && lx <= box.x + box.w + 1 && ly >= box.y - 1 && ly <= box.y + box.h + 1;
      if (!inside) ++out.outside;
    }
  }
  if (bottom >= top) out.height = static_cast<float>(bottom - top + 1) / sy;
  return out;
}

// A text cut to its box: nothing outside, and its letters at least `share` of the
// font size tall (a shrunk font fails this).
inline void ExpectFitsAtItsSize(ui::UiDriver& driver, ui::Node& node, float share = 0.6f) {
  const DrawnText drawn = DrawnTextOf(driver, node);
  EXPECT_EQ(drawn.outside, 0) << node.name;
  EXPECT_GE(drawn.height, node.text_style.font_size * share) << node.name;
}

}  // namespace test_support
