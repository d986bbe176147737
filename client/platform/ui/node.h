// One object of the retained screen tree: a panel, text, picture, button,
// switch, text input or scroll list.
//
// A node's place is relative to its parent: `anchor` picks a point of the
// parent's rectangle (0..1 on each axis), `position` is the offset from it,
// and `pivot` is the point of the node's own rectangle that lands there.
// `scale` scales the node and everything under it around the pivot. Children
// are drawn in `order` (ties: the order they were added), later on top; taps
// go to the topmost visible node. Properties are plain fields: set them and the
// next frame shows them. Tweens, animations and callbacks bound to the node hold
// `Ref()`, so they end when the node is destroyed.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/owner.h"
#include "platform/ui/animation.h"
#include "platform/ui/picture.h"
#include "platform/ui/ui_types.h"

namespace ui {

enum class NodeType { kPanel, kText, kPicture, kButton, kSwitch, kTextInput, kScrollList };
enum class Shape { kRect, kEllipse };
enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kTop, kMiddle, kBottom };
enum class DragPhase { kBegin, kMove, kEnd };

// Layout-file spellings of the types: "panel", "text", "picture", "button",
// "switch", "input", "scroll_list".
bool ParseNodeType(std::string_view name, NodeType* out);
// Those spellings as a list for messages: "panel, text, ...".
std::string NodeTypeNames();

struct TextStyle {
  float font_size = 28.0f;
  bool bold = false;
  HAlign align = HAlign::kLeft;
  VAlign valign = VAlign::kMiddle;
  bool wrap = false;       // wrap at the node's width
  bool fit = false;        // one line: shrink the font until it fits the node's width
  bool ellipsize = false;  // one line: cut what passes the node's width, ending it with "…"
  Color color{255, 255, 255, 255};
};

class Node {
 public:
  Node(std::string name, NodeType type);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // --- tree ---
  // Creates a child, returns it (owned by this node).
  Node& Add(std::string name, NodeType type);
  Node& AddChild(std::unique_ptr<Node> child);
  // Destroys `child` and its subtree now. Callers inside one of the child's own
  // callbacks should hide it and destroy it later (MainLoop::Post).
  void DestroyChild(Node* child);
  void DestroyChildren();
  Node* Parent() const { return parent_; }
  const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
  // "a/b/c" walks child names from here; a single name also searches the whole
  // subtree depth-first. nullptr when not found.
  Node* FindNode(std::string_view path) const;
  std::string Path() const;  // names from the root, joined by '/'

  // --- state derived from the tree ---
  // Visible itself and every ancestor visible.
  bool IsShown() const;
  // Rectangle on the logical screen after anchors, pivots and scales.
  Rect WorldRect() const;
  // This node's rectangle inside its parent's: `parent` and `parent_scale` are the
  // parent's rectangle and total scale, `scroll` its scroll offset. `total_scale` gets
  // this node's total scale. The one placement rule the painter, the hit test and
  // WorldRect share.
  Rect PlaceIn(const Rect& parent, Vec2 parent_scale, float scroll, Vec2* total_scale) const;

  platform::OwnerRef Ref() const { return owner_.Ref(); }

  // --- common properties ---
  std::string name;
  NodeType type;
  bool visible = true;
  Vec2 position;
  Vec2 size{100.0f, 100.0f};
  Vec2 anchor;  // point of the parent, 0..1
  Vec2 pivot;   // point of this node, 0..1
  Vec2 scale{1.0f, 1.0f};
  Color color{255, 255, 255, 255};  // fill of panels/buttons, tint of pictures
  float opacity = 1.0f;             // multiplies down the subtree
  int order = 0;                    // draw order among siblings
  bool touchable = true;            // false: taps pass through to what is below

  // panel, button, scroll list
  Shape shape = Shape::kRect;
  float corner_radius = 0.0f;

  // text, button label, input text
  std::string text;
  TextStyle text_style;

  // picture (a button with a picture draws it instead of its panel)
  std::shared_ptr<Picture> picture;

  // tap target: buttons, switches and inputs take taps; any node with `on_tap` does too
  std::function<void()> on_tap;
  bool interactable = true;  // false: takes the tap (blocks what is below) but ignores it

  // drag: a press that moves past a few units, then every move, then the release,
  // with the pointer's logical position; a drag is never also a tap
  std::function<void(DragPhase, Vec2)> on_drag;

  // switch
  bool on = false;
  std::function<void(bool)> on_change;

  // text input
  std::string placeholder;
  bool numeric = false;        // digits only
  std::size_t max_length = 0;  // 0: no limit
  bool focused = false;        // set by the input router
  std::function<void(const std::string&)> on_text_changed;
  std::function<void(const std::string&)> on_submit;

  // scroll list: children stacked top to bottom, clipped, dragged vertically
  float spacing = 0.0f;
  float scroll_offset = 0.0f;

  // named animations (picture frames or drawn effects), played by the Animator
  std::map<std::string, Animation, std::less<>> animations;

  // Whether this node is a tap target (button, switch, input, or has on_tap).
  bool TakesTaps() const;
  // Whether a tap here stops at this node: tap targets, pictures, scroll lists
  // and panels with a visible fill; texts and clear panels let taps through.
  bool CatchesTaps() const;
  // Stacks the children of a scroll list and returns the content height.
  float ArrangeList();

 private:
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  platform::Owner owner_;
};

// A clear panel the size of the logical screen: the root of a scene or layer.
std::unique_ptr<Node> MakeScreenRoot(std::string name);

}  // namespace ui
