// Frames are drawn only when something on screen changed, partly when only a
// part did (and then look as a whole frame would), and the loop is told to
// keep drawing while a tween or animation runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/ui/app_runner.h"
#include "platform/ui/headless_display.h"
#include "platform/ui/node.h"
#include "platform/ui/picture.h"
#include "platform/ui/showcase_controller.h"
#include "platform/ui/ui_driver.h"

namespace ui {
namespace {

using platform::Duration;
using platform::Seconds;

UiOptions Drawing() {
  UiOptions o;
  o.display.draw_frames = true;
  return o;
}

class RedrawTest : public ::testing::Test {
 protected:
  // Adds to the overlay without clearing it, so a second call leaves two nodes of each name. The
  // property test relies on this and picks out the newest ones.
  void SetUp() override {
    Node& panel = driver_.Ui().Overlay().Add("Panel", NodeType::kPanel);
    panel.position = Vec2{100, 100};
    panel.size = Vec2{200, 80};
    panel.color = Color{40, 90, 160, 255};
    Node& label = panel.Add("Label", NodeType::kText);
    label.size = Vec2{200, 80};
    label.text = "Waiting";
    Node& hidden = driver_.Ui().Overlay().Add("Hidden", NodeType::kPanel);
    hidden.visible = false;
  }
  // One frame of `d`, then the draw and the question a window's loop makes: how
  // long it may sleep (kept in idle_). Returns the frames shown so far.
  std::uint64_t Frame(Duration d = Duration(16'667)) {
    // The order matters: changes are made by the advance, shown by the draw, and only then is the
    // loop asked how long it may sleep. The 0.5 s passed in is the longest sleep and comes back
    // when nothing is moving.
    driver_.Advance(d);
    driver_.Ui().Draw();
    idle_ = driver_.Loop().TakeIdleTime(Seconds(0.5));
    return driver_.Ui().Screen().Presents();
  }
  // The name must exist, because the result of Find is dereferenced unchecked.
  Node& N(const char* name) { return *driver_.Find(name); }

  UiDriver driver_{Drawing()};
  Duration idle_{0};
};

// The first draw always has something to show. After it the count must stay at 1, through thirty
// idle frames and a jump of 5 s alike.
TEST_F(RedrawTest, AScreenThatChangesNothingShowsNothing) {
  const std::uint64_t first = Frame();
  EXPECT_EQ(first, 1u);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(Frame(Seconds(5)), first);
}

TEST_F(RedrawTest, APropertyChangeShowsOneFrame) {
  struct Case {
    const char* what;
    std::function<void(Node& panel, Node& label, Node& hidden)> change;
    bool shown;
  };
  // The last three cases must show nothing: a move from 100 to 100.2 stays within the same pixel,
  // a change to an invisible node cannot be seen, and assigning an equal text changes nothing.
  const Case cases[] = {
      {"moved", [](Node& p, Node&, Node&) { p.position.x += 3; }, true},
      {"recoloured", [](Node& p, Node&, Node&) { p.color.g = 200; }, true},
      {"faded", [](Node& p, Node&, Node&) { p.opacity = 0.5f; }, true},
      {"scaled",
       [](Node& p, Node&, Node&) {
         p.scale = Vec2{1.2f, 1.0f};
       },
       true},
      {"hidden", [](Node& p, Node&, Node&) { p.visible = false; }, true},
      {"new text", [](Node&, Node& l, Node&) { l.text = "Your turn"; }, true},
      {"text colour",
       [](Node&, Node& l, Node&) {
         l.color = Color{250, 200, 0, 255};
       },
       true},
      {"drawn under the others", [](Node& p, Node&, Node&) { p.order = -5; }, true},
      {"a node added", [](Node& p, Node&, Node&) { p.Add("Dot", NodeType::kPanel); }, true},
      {"a hidden node shown", [](Node&, Node&, Node& h) { h.visible = true; }, true},
      {"less than a pixel", [](Node& p, Node&, Node&) { p.position.x += 0.2f; }, false},
      {"a hidden node changed", [](Node&, Node&, Node& h) { h.color.r = 9; }, false},
      {"the same text again", [](Node&, Node& l, Node&) { l.text = "Waiting"; }, false},
  };
  for (const Case& c : cases) {
    SetUp();  // fresh nodes on top of the old ones: their frame is the new base
    // Shows the nodes just added, so that the next frame differs from this one by the case's
    // change alone.
    const std::uint64_t before = Frame();
    // The last ones added are found first: the overlay's newest panel.
    Node* panel = nullptr;
    Node* hidden = nullptr;
    // Runs to the end without a break so that a later match replaces an earlier one. Already in
    // the first case there are two panels, one from the fixture's own SetUp and one from the call
    // above.
    for (const auto& child : driver_.Ui().Overlay().Children()) {
      if (child->name == "Panel") panel = child.get();
      if (child->name == "Hidden") hidden = child.get();
    }
    c.change(*panel, *panel->FindNode("Label"), *hidden);
    // Asked twice because a change must be shown once and then forgotten. In the first case
    // `before` is 1, so both frames must report 2; a change that was never marked as drawn would
    // give 3 the second time.
    EXPECT_EQ(Frame(), before + (c.shown ? 1 : 0)) << c.what;
    EXPECT_EQ(Frame(), before + (c.shown ? 1 : 0)) << c.what << ": shown once";
  }
}

TEST_F(RedrawTest, ATweenOrAnimationKeepsTheLoopDrawingUntilItEnds) {
  // Draws the new nodes first, so that the sleep checked next is that of a settled screen.
  Frame();
  EXPECT_EQ(idle_, Seconds(0.5)) << "nothing moves: sleep";
  TweenOptions o;
  o.duration = Seconds(0.2);
  driver_.Ui().Tweens().Move(N("Panel"), Vec2{300, 100}, o);
  const std::uint64_t before = Frame();
  EXPECT_EQ(idle_, Duration(0)) << "a tween started wakes it";
  EXPECT_GT(Frame(Seconds(0.1)), before) << "and moves what is drawn";
  // Together with the two frames before it this makes more than 0.3 s, past the tween's 0.2 s. One
  // more frame follows before the loop is expected to sleep again.
  Frame(Seconds(0.2));
  Frame();
  EXPECT_EQ(idle_, Seconds(0.5)) << "ended: sleep again";

  driver_.Ui().Animations().PlayAnimation(N("Panel"), MakePulse());
  Frame();
  EXPECT_EQ(idle_, Duration(0));
  // The pulse is ended by hand here, unlike the tween, which runs out by itself.
  driver_.Ui().Animations().Stop(N("Panel"));
  Frame();
  EXPECT_EQ(idle_, Seconds(0.5));
}

// The checks share one loop and build on each other: the call due in 0.2 s is still waiting when
// the speed and the frame request are tried.
TEST(NextWait, AFrameAtThePaceWhileSomethingMovesElseTheNextDueItem) {
  platform::MainLoop loop;
  const Duration pace(12'000);
  EXPECT_EQ(NextWait(loop, pace, 1.0), Seconds(0.5)) << "nothing due: the longest sleep";
  loop.CallLater(Seconds(0.2), [] {});
  EXPECT_EQ(NextWait(loop, pace, 1.0), Seconds(0.2));
  // The wait is in real time, so loop time is divided by the speed: 0.2 s at speed 2 is 0.1 s.
  EXPECT_EQ(NextWait(loop, pace, 2.0), Seconds(0.1)) << "loop time runs twice as fast";
  loop.RequestFrame();
  EXPECT_EQ(NextWait(loop, pace, 1.0), pace) << "something moves: the normal pace";
  loop.Post([] {});
  EXPECT_EQ(NextWait(loop, Duration(0), 1.0), Duration(0)) << "a task due now: no wait";
}

// A part drawn again must leave the frame exactly as a whole frame would.
TEST(PartialRedraw, LeavesTheFrameAsAWholeFrameWould) {
  UiDriver driver(Drawing());
  ShowcaseController::Register(driver.Scenes());
  ASSERT_TRUE(driver.LoadScene(ShowcaseController::kSceneName));
  driver.AdvanceFrames(12);
  // This draw gives the display a complete frame to start from; the changes below can then be
  // drawn as parts of it.
  driver.Ui().Draw();
  // A cast to a reference throws if the display is of another type, so the test cannot go on with
  // a wrong one.
  auto& screen = dynamic_cast<HeadlessDisplay&>(driver.Ui().Screen());
  // A moved node needs its old place drawn again as well as its new one, or a copy of it would
  // stay behind.
  driver.Find("Dice")->position.x += 37;
  driver.Find("Title")->text = "Changed title";
  ASSERT_TRUE(driver.Ui().Draw());
  // The limit is half the screen, 460,800 of 921,600 pixels. Without it, a draw that redid
  // everything would pass the comparison below and prove nothing about parts.
  EXPECT_LT(screen.LastDrawnArea(), 720LL * 1280 / 2) << "only the changed parts";

  const auto dir = std::filesystem::temp_directory_path();
  const std::string part = (dir / "lb_ui_part.png").string();
  const std::string whole = (dir / "lb_ui_whole.png").string();
  // Saved before the screenshot is taken, so that it holds what the partial draw left on the
  // display.
  ASSERT_TRUE(screen.WriteShown(part));
  ASSERT_TRUE(driver.Screenshot(whole));
  auto a = Picture::FromFile(part);
  auto b = Picture::FromFile(whole);
  // Removed ahead of the assertions on the pictures, since a failed ASSERT returns at once and
  // would leave the files behind.
  std::filesystem::remove(part);
  std::filesystem::remove(whole);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->Width(), b->Width());
  ASSERT_EQ(a->Height(), b->Height());
  const SDL_Surface* sa = a->Surface();
  const SDL_Surface* sb = b->Surface();
  int rows_differing = 0;
  for (int y = 0; y < a->Height(); ++y) {
    // Rows are `pitch` bytes apart, which can be more than width times 4; comparing only the
    // pixels keeps padding bytes out of the result.
    const auto* ra = static_cast<const char*>(sa->pixels) + y * sa->pitch;
    const auto* rb = static_cast<const char*>(sb->pixels) + y * sb->pitch;
    if (std::memcmp(ra, rb, static_cast<std::size_t>(a->Width()) * 4) != 0) ++rows_differing;
  }
  // No tolerance is needed, as both pictures come from the same driver in the same run.
  EXPECT_EQ(rows_differing, 0);
}

}  // namespace
}  // namespace ui
