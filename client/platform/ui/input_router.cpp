// Hit testing in draw order, taps, drags of scroll lists, typing.
#include "platform/ui/input_router.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/ui/node.h"

namespace ui {
namespace {

// Finds the node under a pointer and turns presses, moves and releases into taps, drags or
// scrolling, and text into edits of the focused input. PointerDown settles the candidates for tap,
// list scroll and node drag in one hit test; PointerMove decides when the press becomes a drag;
// PointerUp delivers a tap only if neither kind of drag began. Nodes are kept as raw pointers
// beside an OwnerRef, because handlers can destroy them between events, so Alive() is asked before
// a kept pointer is used.
constexpr float kDragThreshold = 12.0f;  // logical units before a press becomes a drag

// Topmost catching node under `p` within `n` (n's rect already known).
Node* HitNode(Node& n, const Rect& parent, Vec2 parent_scale, float scroll, const Rect& clip,
              Vec2 p) {
  if (!n.visible || n.opacity <= 0.0f) return nullptr;
  Vec2 s;
  const Rect r = n.PlaceIn(parent, parent_scale, scroll, &s);
  Rect child_clip = clip;
  if (n.type == NodeType::kScrollList) child_clip = clip.Intersect(r);
  // Only a scroll list cuts off its children; those of other nodes may stick out of the parent and
  // are searched even when `p` is outside it.
  if (child_clip.Contains(p) || n.type != NodeType::kScrollList) {
    // Children in reverse draw order: last drawn is on top.
    std::vector<Node*> kids;
    kids.reserve(n.Children().size());
    for (const auto& c : n.Children()) kids.push_back(c.get());
    // Equal orders keep sibling order: A, B, C with orders 0, 5, 0 sort to A, C, B and are tried
    // as B, C, A.
    std::stable_sort(kids.begin(), kids.end(),
                     [](const Node* a, const Node* b) { return a->order < b->order; });
    const float child_scroll = n.type == NodeType::kScrollList ? n.scroll_offset : 0.0f;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      if (Node* hit = HitNode(**it, r, s, child_scroll, child_clip, p)) return hit;
    }
  }
  if (n.CatchesTaps() && r.Contains(p) && clip.Contains(p)) {
    // Hit where it is drawn: a round panel, or a round button without a picture.
    const bool drawn_round =
        n.shape == Shape::kEllipse &&
        (n.type == NodeType::kPanel || (n.type == NodeType::kButton && !n.picture));
    if (drawn_round) {
      const Vec2 c = r.Center();
      const float dx = (p.x - c.x) / (r.w * 0.5f);
      const float dy = (p.y - c.y) / (r.h * 0.5f);
      // In a 100 x 100 node the point (10, 10) from its corner gives 0.64 + 0.64 = 1.28, a miss,
      // so nodes drawn below can still be hit.
      if (dx * dx + dy * dy > 1.0f) return nullptr;
    }
    return &n;
  }
  return nullptr;
}

Node* ListAncestor(Node* n) {
  for (; n != nullptr; n = n->Parent()) {
    if (n->type == NodeType::kScrollList) return n;
  }
  return nullptr;
}

bool IsDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Counts UTF-8 characters (not bytes) for max_length.
std::size_t CharCount(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

Node* InputRouter::HitTest(Vec2 p) const {
  const Rect screen{0.0f, 0.0f, kScreenWidth, kScreenHeight};
  const std::vector<Node*> roots = roots_source_ ? roots_source_() : roots_;
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
    if (*it == nullptr) continue;
    if (Node* hit = HitNode(**it, screen, Vec2{1.0f, 1.0f}, 0.0f, screen, p)) return hit;
  }
  return nullptr;
}

Node* InputRouter::TapTargetAt(Vec2 p) const { return TapTargetOf(HitTest(p)); }

Node* InputRouter::TapTargetOf(Node* hit) {
  for (Node* n = hit; n != nullptr; n = n->Parent()) {
    if (n->TakesTaps()) return n;
  }
  return nullptr;
}

void InputRouter::PointerDown(Vec2 p) {
  Node* hit = HitTest(p);
  pressed_ = TapTargetOf(hit);
  pressed_ref_ = pressed_ != nullptr ? pressed_->Ref() : platform::OwnerRef();
  drag_list_ = ListAncestor(hit);
  drag_list_ref_ = drag_list_ != nullptr ? drag_list_->Ref() : platform::OwnerRef();
  dragging_ = false;
  drag_node_ = hit;
  while (drag_node_ != nullptr && !drag_node_->on_drag) drag_node_ = drag_node_->Parent();
  drag_node_ref_ = drag_node_ != nullptr ? drag_node_->Ref() : platform::OwnerRef();
  node_dragging_ = false;
  press_at_ = p;
  last_at_ = p;
}

// A node with on_drag has priority over the list around it: while it lives the list does not
// scroll, even before the threshold is passed.
void InputRouter::PointerMove(Vec2 p) {
  if (drag_node_ != nullptr && drag_node_ref_.Alive()) {
    // Each axis is tested alone, so a move of (10, 10) is still a press and (13, 0) is a drag.
    const bool began = !node_dragging_ && (std::abs(p.x - press_at_.x) > kDragThreshold ||
                                           std::abs(p.y - press_at_.y) > kDragThreshold);
    if (began) node_dragging_ = true;
    if (node_dragging_) {
      auto drag = drag_node_->on_drag;  // copies: a handler may destroy the node
      if (began) drag(DragPhase::kBegin, press_at_);
      if (drag_node_ref_.Alive()) drag(DragPhase::kMove, p);
    }
    last_at_ = p;
    return;
  }
  if (drag_list_ == nullptr || !drag_list_ref_.Alive()) return;
  if (!dragging_ && std::abs(p.y - press_at_.y) > kDragThreshold) dragging_ = true;
  if (dragging_) {
    // Only the latest step is applied: pressed at y 500, moved to 492 and then 485, the list
    // scrolls 492 - 485 = 7 units.
    drag_list_->scroll_offset += last_at_.y - p.y;
    drag_list_->ArrangeList();  // clamps the offset
  }
  last_at_ = p;
}

bool InputRouter::PointerUp(Vec2 p) {
  // The release point counts as a last move, so a fast flick with no move events between is still
  // a drag, not a tap.
  PointerMove(p);
  Node* pressed = pressed_;
  const platform::OwnerRef ref = pressed_ref_;
  const bool alive = ref.Alive();
  const bool was_drag = dragging_ || node_dragging_;
  if (node_dragging_ && drag_node_ref_.Alive()) {
    auto drag = drag_node_->on_drag;
    drag(DragPhase::kEnd, p);
  }
  // Press state is cleared before the tap handlers run, so one that feeds the router new events
  // starts with nothing pressed.
  drag_node_ = nullptr;
  node_dragging_ = false;
  pressed_ = nullptr;
  pressed_ref_ = platform::OwnerRef();
  drag_list_ = nullptr;
  dragging_ = false;
  if (pressed == nullptr || !alive || was_drag) return false;
  Node* target = TapTargetAt(p);
  if (target != pressed) return false;
  // Focus follows taps: an input takes it, anything else drops it.
  if (target->type != NodeType::kTextInput) Focus(nullptr);
  // A tap on a disabled target other than an input has already dropped the focus above but
  // delivers nothing.
  if (!target->interactable || !target->IsShown()) return false;
  switch (target->type) {
    case NodeType::kSwitch: {
      target->on = !target->on;
      auto change = target->on_change;  // copies: a handler may destroy the node
      if (change) change(target->on);
      break;
    }
    case NodeType::kTextInput:
      Focus(target);
      break;
    default:
      break;
  }
  // The node may be gone after on_change; check before reading it again.
  if (ref.Alive() && target->on_tap) {
    auto tap = target->on_tap;
    tap();
  }
  return true;
}

void InputRouter::Wheel(Vec2 p, float amount) {
  Node* list = ListAncestor(HitTest(p));
  if (list == nullptr) return;
  list->scroll_offset += amount;
  list->ArrangeList();
}

// A hidden input stays remembered and has the focus again once it is shown.
Node* InputRouter::Focused() const {
  return focused_ != nullptr && focused_ref_.Alive() && focused_->IsShown() ? focused_ : nullptr;
}

void InputRouter::Focus(Node* input) {
  if (Node* old = Focused()) old->focused = false;
  focused_ = input;
  focused_ref_ = input != nullptr ? input->Ref() : platform::OwnerRef();
  if (input != nullptr) input->focused = true;
}

bool InputRouter::TypeText(std::string_view text) {
  Node* n = Focused();
  if (n == nullptr || !n->interactable) return false;
  std::string accepted;
  for (std::size_t i = 0; i < text.size();) {
    // Whole UTF-8 sequences; digits only in numeric inputs.
    std::size_t len = 1;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0)
      len = 4;
    else if (c >= 0xE0)
      len = 3;
    else if (c >= 0xC0)
      len = 2;
    const std::size_t start = i;
    std::string_view ch = text.substr(i, len);
    i += len;
    // Broken sequences (a stray continuation byte, a cut-off character) are dropped
    // so the text stays valid UTF-8.
    const bool stray = (c & 0xC0) == 0x80 || c >= 0xF8;
    const bool cut = ch.size() < len || std::any_of(ch.begin() + 1, ch.end(), [](char b) {
                       return (static_cast<unsigned char>(b) & 0xC0) != 0x80;
                     });
    if (stray || cut) {
      // For the bytes C3 41, C3 is dropped and 41 ("A") is read again and kept.
      i = start + 1;  // look again from the next byte
      continue;
    }
    if (n->numeric && !IsDigits(ch)) continue;
    if (c < 0x20 || c == 0x7F) continue;
    // With max_length 5 and "abcd" present, typing "xyz" adds x only; 0 means no limit.
    if (n->max_length > 0 && CharCount(n->text) + CharCount(accepted) >= n->max_length) break;
    accepted += ch;
  }
  // True although nothing changed: the focused input has consumed the text.
  if (accepted.empty()) return true;
  n->text += accepted;
  auto changed = n->on_text_changed;
  if (changed) changed(n->text);
  return true;
}

bool InputRouter::Backspace() {
  Node* n = Focused();
  if (n == nullptr || !n->interactable) return false;
  if (n->text.empty()) return true;
  // Steps back over continuation bytes: in "aé" (61 C3 A9) the cut moves from 2 to 1 and both
  // bytes of é go.
  std::size_t cut = n->text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(n->text[cut]) & 0xC0) == 0x80) --cut;
  n->text.erase(cut);
  auto changed = n->on_text_changed;
  if (changed) changed(n->text);
  return true;
}

bool InputRouter::Enter() {
  Node* n = Focused();
  if (n == nullptr) return false;
  auto submit = n->on_submit;
  std::string text = n->text;
  // Focus is released before submitting, so the handler can move it to another input and that
  // choice stands.
  Focus(nullptr);
  if (submit) submit(text);
  return true;
}

void InputRouter::Reset() {
  pressed_ = nullptr;
  drag_list_ = nullptr;
  dragging_ = false;
  focused_ = nullptr;
  focused_ref_ = platform::OwnerRef();
}

}  // namespace ui
