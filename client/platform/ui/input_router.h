// Turns pointer and key events into taps, switch flips, scrolling and typing.
//
// A tap is a press and a release on the same target without a drag. The
// target is found from the topmost visible node under the point (in draw
// order, clipped by scroll lists) that catches taps; if that node takes no taps
// itself the nearest ancestor that does gets it, and if there is none the tap
// is swallowed: a covered node never hears it. Dragging inside a scroll list
// scrolls it. Typing goes to the focused text input.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/owner.h"
#include "platform/ui/ui_types.h"

namespace ui {

class Node;

class InputRouter {
 public:
  // Roots are searched last to first (the last one is drawn on top). A source is
  // asked at every search, so a scene change needs no update here.
  void SetRoots(std::vector<Node*> roots) { roots_ = std::move(roots); }
  void SetRootsSource(std::function<std::vector<Node*>()> source) {
    roots_source_ = std::move(source);
  }

  // The node a tap at `p` would reach, or nullptr.
  Node* TapTargetAt(Vec2 p) const;
  // The topmost visible node that catches taps at `p`.
  Node* HitTest(Vec2 p) const;

  void PointerDown(Vec2 p);
  void PointerMove(Vec2 p);
  // Returns true when a tap was delivered to an interactable target.
  bool PointerUp(Vec2 p);
  void Wheel(Vec2 p, float amount);

  // Typing into the focused input; false when no input has the focus.
  bool TypeText(std::string_view text);
  bool Backspace();
  bool Enter();
  Node* Focused() const;
  void Focus(Node* input);
  void Reset();  // forget presses and focus (the scene changed)

 private:
  // `hit` or its nearest ancestor that takes taps.
  static Node* TapTargetOf(Node* hit);
  std::vector<Node*> roots_;
  std::function<std::vector<Node*>()> roots_source_;
  Node* pressed_ = nullptr;
  platform::OwnerRef pressed_ref_;
  Node* drag_list_ = nullptr;
  platform::OwnerRef drag_list_ref_;
  bool dragging_ = false;
  Node* drag_node_ = nullptr;  // the pressed node or ancestor with on_drag
  platform::OwnerRef drag_node_ref_;
  bool node_dragging_ = false;
  Vec2 press_at_;
  Vec2 last_at_;
  Node* focused_ = nullptr;
  platform::OwnerRef focused_ref_;
};

}  // namespace ui
