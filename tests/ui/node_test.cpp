// Where a node lands on the logical screen (anchor, pivot, position, scale,
// scroll), that taps agree with it, and lookup by name and path.
#include "platform/ui/node.h"

#include <gtest/gtest.h>

#include "platform/ui/input_router.h"

namespace ui {
namespace {

// Builds small node trees by hand and compares the computed rectangles, list heights and lookup
// results with values worked out in advance. Each placement case sets up a root, a parent and a
// child, asks the child for its world rectangle and then gives a bare InputRouter the same root,
// so drawing position and tap position can't drift apart. The list test needs ArrangeList to run
// after a change before the results are read.
struct PlaceCase {
  const char* what;
  Vec2 parent_pos, parent_scale;
  Vec2 anchor, pivot, position, scale;
  Rect want;
};

TEST(NodePlacementTest, WorldRectFollowsAnchorPivotPositionAndScale) {
  // The anchor picks a point in the parent, position is added to it, and the pivot of the scaled
  // child is put there. Centred: x = 100 + 0.5 * 200 - 0.5 * 40 = 180. With its own scale of 2 the
  // child is 80 wide, so x = 200 - 40 = 160. A parent scale of 2 also doubles the position: 100 +
  // 2 * 10 = 120.
  const PlaceCase cases[] = {
      {"top-left default", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {10, 20}, {1, 1}, {110, 220, 40, 20}},
      {"centred in parent",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {1, 1},
       {180, 240, 40, 20}},
      {"bottom-right corner", {0, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {1, 1}, {260, 280, 40, 20}},
      {"own scale grows around the pivot",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {2, 2},
       {160, 230, 80, 40}},
      {"parent scale scales offsets too",
       {0, 0},
       {2, 2},
       {0, 0},
       {0, 0},
       {10, 20},
       {1, 1},
       {120, 240, 80, 40}},
  };
  for (const PlaceCase& c : cases) {
    Node root("Root", NodeType::kPanel);
    root.size = Vec2{720, 1280};
    Node& parent = root.Add("Parent", NodeType::kPanel);
    parent.position = Vec2{100, 200} + c.parent_pos;
    parent.size = Vec2{200, 100};
    parent.scale = c.parent_scale;
    Node& child = parent.Add("Child", NodeType::kButton);
    child.size = Vec2{40, 20};
    child.anchor = c.anchor;
    child.pivot = c.pivot;
    child.position = c.position;
    child.scale = c.scale;
    const Rect r = child.WorldRect();
    EXPECT_FLOAT_EQ(r.x, c.want.x) << c.what;
    EXPECT_FLOAT_EQ(r.y, c.want.y) << c.what;
    EXPECT_FLOAT_EQ(r.w, c.want.w) << c.what;
    EXPECT_FLOAT_EQ(r.h, c.want.h) << c.what;

    // Taps use the same placement: inside hits, just outside misses.
    InputRouter router;
    // The router works from these roots alone, without a driver or a scene.
    router.SetRoots({&root});
    EXPECT_EQ(router.TapTargetAt(r.Center()), &child) << c.what;
    EXPECT_EQ(router.TapTargetAt(Vec2{r.x + 0.5f, r.y + 0.5f}), &child) << c.what;
    // Half a unit outside the child there may still be a panel, but panels without a handler are
    // no targets.
    EXPECT_EQ(router.TapTargetAt(Vec2{r.x - 0.5f, r.y + r.h * 0.5f}), nullptr) << c.what;
    EXPECT_EQ(router.TapTargetAt(Vec2{r.x + r.w + 0.5f, r.y + r.h * 0.5f}), nullptr) << c.what;
  }
}

TEST(NodePlacementTest, ScrollListShiftsItsChildren) {
  Node list("List", NodeType::kScrollList);
  list.position = Vec2{0, 100};
  list.size = Vec2{200, 100};
  list.spacing = 10;
  for (const char* n : {"A", "B", "C"}) list.Add(n, NodeType::kButton).size = Vec2{200, 50};
  // Three rows of 50 and two gaps of 10, with no gap after the last row.
  EXPECT_EQ(list.ArrangeList(), 170.0f);
  list.scroll_offset = 500;
  // Assigning the offset does not clamp it; this call does, to 170 - 100 = 70.
  list.ArrangeList();
  EXPECT_EQ(list.scroll_offset, 70.0f);  // clamped to content minus box
  EXPECT_FLOAT_EQ(list.FindNode("C")->WorldRect().y, 100 + 120 - 70.0f);
  list.FindNode("B")->visible = false;  // hidden rows take no room
  // The gap of the hidden row goes too: 50 + 10 + 50.
  EXPECT_EQ(list.ArrangeList(), 110.0f);
}

TEST(NodeLookupTest, NamesAndPaths) {
  Node root("Root", NodeType::kPanel);
  Node& a = root.Add("Seat", NodeType::kPanel);
  Node& a_name = a.Add("Name", NodeType::kText);
  Node& b = root.Add("Other", NodeType::kPanel);
  Node& b_seat = b.Add("Seat", NodeType::kPanel);
  Node& b_name = b_seat.Add("Name", NodeType::kText);
  EXPECT_EQ(root.FindNode("Seat"), &a);  // nearest first
  EXPECT_EQ(root.FindNode("Name"), &a_name);
  EXPECT_EQ(root.FindNode("Other/Seat/Name"), &b_name);
  EXPECT_EQ(root.FindNode("Other/Name"), nullptr);  // after the first part, direct children only
  EXPECT_EQ(root.FindNode(""), nullptr);
  // Path begins with the root's own name, while the lookups above begin below the root.
  EXPECT_EQ(b_name.Path(), "Root/Other/Seat/Name");
  // Takes the whole branch along, so b, b_seat and b_name must not be used after this.
  root.DestroyChild(&b);
  EXPECT_EQ(root.FindNode("Other"), nullptr);
}

}  // namespace
}  // namespace ui
