// Builds a node tree from a layout file (JSON).
//
//   { "nodes": [ { "name": "Play", "type": "button", "position": [60, 900],
//                  "size": [600, 96], "color": "#2E7D32", "radius": 24,
//                  "text": "Play", "font_size": 36, "children": [ ... ] } ] }
//
// Every node needs "name", "type" and "size"; "text" nodes need "text",
// "picture" nodes need "picture" (a name in the art folder, without ".png").
// Anything wrong (bad JSON, unknown type or field, missing field, a value of the
// wrong kind, a missing picture, two siblings with one name) fails the whole
// load with one message naming the file, the node and the problem.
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
