// Builds a node tree from a layout file (JSON).
//
//   { "nodes": [ { "name": "Play", "type": "button", "position": [60, 900],
//                  "size": [600, 96], "color": "#2E7D32", "radius": 24,
//                  "text": "Play", "font_size": 36, "children": [ ... ] } ] }
//
// Every node needs "name", "type" and "size"; "text" nodes need "text",
// "picture" nodes need "picture" (a name in the art folder, without ".png").
// Fields (lengths in logical units, colours "#RRGGBB" or "#RRGGBBAA"):
//   all:     position, size [x, y]; anchor, pivot [x, y] in 0..1 or a point name
//            ("center", "top-left", "bottom", ...); scale (number or [x, y]); color;
//            opacity; visible; order; touchable; interactable; children; animations
//   panel, button, input, scroll_list: shape ("rect" | "ellipse"), radius
//   text, button, input: text, font_size, bold, align (left|center|right),
//            valign (top|middle|bottom), wrap, fit (shrink one line to the width)
//   button, input: text_color;  picture, button: picture;  switch: on
//   input: placeholder, numeric, max_length;  scroll_list: spacing
//   animations: { "roll": { "frames": ["dice_roll_1", ...], "frame_time": 0.08 },
//                 "beat": { "effect": "pulse", "period": 0.8, "amount": 0.08 },
//                 "say":  { "effect": "bubble", "hold": 2 } }  (+ "loop", "hide_at_end";
//            other effect: "pop" with "length")
// Numbers have ranges: coordinates and lengths within 100000 units, anchor,
// pivot and opacity 0..1, scale within 100 (also times its parents' scales), order within 1000000,
// font_size up to 1000, animation times from 0.001 to 3600 seconds. Children nest at most 32 levels
// deep. Anything wrong (bad JSON, unknown type or field, missing field, a value of the wrong kind
// or out of its range, a missing picture, two siblings with one name, nesting too deep) fails the
// whole load with one message naming the file, the node and the problem.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/node.h"

namespace ui {

class PictureStore;

struct LayoutResult {
  std::unique_ptr<Node> root;  // a full-screen clear panel named after the scene; null on error
  std::string error;
};

class LayoutLoader {
 public:
  explicit LayoutLoader(PictureStore& pictures) : pictures_(pictures) {}

  LayoutResult LoadFile(const std::string& path, std::string_view root_name);
  // `file_label` names the source in messages.
  LayoutResult LoadText(std::string_view json_text, std::string_view file_label,
                        std::string_view root_name);

 private:
  PictureStore& pictures_;
};

}  // namespace ui
