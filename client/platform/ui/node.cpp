// Tree operations, lookup and the world transform of nodes.
#include "platform/ui/node.h"

#include <algorithm>

namespace ui {
namespace {

// NodeTypeNames lists the spellings in this order and ParseNodeType accepts these and no others,
// so one new row makes a type both loadable and named in messages.
constexpr std::pair<NodeType, std::string_view> kTypeNames[] = {
    {NodeType::kPanel, "panel"},
    {NodeType::kText, "text"},
    {NodeType::kPicture, "picture"},
    {NodeType::kButton, "button"},
    {NodeType::kSwitch, "switch"},
    {NodeType::kTextInput, "input"},
    {NodeType::kScrollList, "scroll_list"},
};

// Tests every direct child before going deeper, so a near match beats a deeper one under an
// earlier sibling. Below that it is depth-first: the first child's whole subtree is finished
// before the second child's is entered. The starting node itself is never tested.
Node* FindInSubtree(const Node& node, std::string_view name) {
  for (const auto& child : node.Children()) {
    if (child->name == name) return child.get();
  }
  for (const auto& child : node.Children()) {
    if (Node* found = FindInSubtree(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

std::string NodeTypeNames() {
  std::string out;
  for (const auto& [t, name] : kTypeNames) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

std::unique_ptr<Node> MakeScreenRoot(std::string name) {
  auto root = std::make_unique<Node>(std::move(name), NodeType::kPanel);
  root->size = Vec2{kScreenWidth, kScreenHeight};
  root->color = Color{0, 0, 0, 0};
  return root;
}

// `*out` is written only on a match; an unknown name leaves it as it was.
bool ParseNodeType(std::string_view name, NodeType* out) {
  for (const auto& [t, n] : kTypeNames) {
    if (n == name) {
      *out = t;
      return true;
    }
  }
  return false;
}

Node::Node(std::string node_name, NodeType node_type)
    : name(std::move(node_name)), type(node_type) {}

Node::~Node() = default;

Node& Node::Add(std::string child_name, NodeType child_type) {
  return AddChild(std::make_unique<Node>(std::move(child_name), child_type));
}

// `child` must not be null. The returned reference stays good when more children are added,
// because the vector moves the owning pointers and not the nodes.
Node& Node::AddChild(std::unique_ptr<Node> child) {
  // This has to come before the move below, which leaves `child` empty.
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

// The pointer is only compared with the direct children, so a deeper descendant or a foreign node
// changes nothing.
void Node::DestroyChild(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
  if (it != children_.end()) children_.erase(it);
}

void Node::DestroyChildren() { children_.clear(); }

Node* Node::FindNode(std::string_view path) const {
  if (path.empty()) return nullptr;
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return FindInSubtree(*this, path);
  // A path: the first part may be anywhere below, the rest are direct children.
  Node* at = FindInSubtree(*this, path.substr(0, slash));
  std::string_view rest = path.substr(slash + 1);
  // There is no backtracking: for "a/b", if the first "a" found has no child "b", the result is
  // null even when another "a" has one. A trailing slash leaves `rest` empty, so "a/" gives "a".
  while (at != nullptr && !rest.empty()) {
    const std::size_t next = rest.find('/');
    std::string_view part = rest.substr(0, next);
    Node* child = nullptr;
    for (const auto& c : at->Children()) {
      if (c->name == part) {
        child = c.get();
        break;
      }
    }
    at = child;
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
  }
  return at;
}

// The root's own name comes first, although FindNode does not test the node it is called on.
std::string Node::Path() const {
  std::string path = name;
  for (const Node* p = parent_; p != nullptr; p = p->parent_) path = p->name + "/" + path;
  return path;
}

bool Node::IsShown() const {
  for (const Node* n = this; n != nullptr; n = n->parent_) {
    if (!n->visible) return false;
  }
  return true;
}

Rect Node::WorldRect() const {
  // Walk from the root down, as the painter does.
  std::vector<const Node*> chain;
  for (const Node* n = this; n != nullptr; n = n->parent_) chain.push_back(n);
  Rect parent{0.0f, 0.0f, kScreenWidth, kScreenHeight};
  Vec2 parent_scale{1.0f, 1.0f};
  float scroll = 0.0f;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Node& n = **it;
    // `parent_scale` goes in by value and comes back as this node's total scale, ready for the
    // next level.
    parent = n.PlaceIn(parent, parent_scale, scroll, &parent_scale);
    // A scroll offset moves only the list's direct children; deeper nodes follow through their
    // parent's rectangle, so it falls back to 0 below them.
    scroll = n.type == NodeType::kScrollList ? n.scroll_offset : 0.0f;
  }
  return parent;
}

// Position is scaled by the parent's scale alone, so a node's own scale does not move its pivot
// point. On one axis: parent at 100, 400 wide, parent scale 2, anchor 0.5, position 10, size 50,
// own scale 1 and pivot 0.5 give width 100, anchor point 100 + 200 + 20 = 320 and left edge 270.
Rect Node::PlaceIn(const Rect& parent, Vec2 parent_scale, float scroll, Vec2* total_scale) const {
  const Vec2 s{parent_scale.x * scale.x, parent_scale.y * scale.y};
  const float w = size.x * s.x;
  const float h = size.y * s.y;
  const float ax = parent.x + anchor.x * parent.w + position.x * parent_scale.x;
  const float ay = parent.y + anchor.y * parent.h + (position.y - scroll) * parent_scale.y;
  *total_scale = s;
  return Rect{ax - pivot.x * w, ay - pivot.y * h, w, h};
}

// `interactable` is not consulted, so a disabled button still blocks what is below. A clear panel
// catches taps only if it has a tap or drag callback.
bool Node::CatchesTaps() const {
  if (!touchable) return false;
  if (TakesTaps() || type == NodeType::kPicture || type == NodeType::kScrollList) return true;
  return type == NodeType::kPanel && color.a > 0;
}

bool Node::TakesTaps() const {
  return type == NodeType::kButton || type == NodeType::kSwitch || type == NodeType::kTextInput ||
         static_cast<bool>(on_tap) || static_cast<bool>(on_drag);
}

// Overwrites the children's vertical anchor, pivot and position. Heights 40 and 60 with spacing 10
// land at 0 and 50 and return 110; in a list 80 high the offset is then held within 0 to 30.
// Hidden children take neither height nor spacing.
float Node::ArrangeList() {
  float y = 0.0f;
  bool first = true;
  for (const auto& child : children_) {
    if (!child->visible) continue;
    if (!first) y += spacing;
    first = false;
    child->anchor = Vec2{child->anchor.x, 0.0f};
    child->pivot = Vec2{child->pivot.x, 0.0f};
    child->position.y = y;
    y += child->size.y * child->scale.y;
  }
  const float max_offset = std::max(0.0f, y - size.y);
  scroll_offset = std::clamp(scroll_offset, 0.0f, max_offset);
  return y;
}

}  // namespace ui
