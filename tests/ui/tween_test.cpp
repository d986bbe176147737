// Tweens on the loop clock: values at chosen times, delays, easing, queued
// steps that end exactly even when no frame is drawn, and tweens that end with
// their node or when cancelled.
#include "platform/ui/tween.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/node.h"

namespace ui {
namespace {

using platform::Seconds;

// Checks the easing curves by value and the Tweener on a loop clock that moves only when a test
// moves it. A tween has two sides: deadlines on the loop, which finish it and call its callback,
// and Apply, which places the node between start and end for a frame. The fixture's Frame runs
// both in that order, while one test drains the loop alone to show that the end does not depend on
// drawing. The remaining tests cover overlapping, chained, cancelled and orphaned tweens.
TEST(EaseTest, CurvesStartAtZeroEndAtOneAndHitKnownPoints) {
  for (Ease e : {Ease::kLinear, Ease::kEaseInQuad, Ease::kEaseOutQuad, Ease::kEaseInOutQuad,
                 Ease::kEaseInExpo, Ease::kEaseOutExpo, Ease::kEaseInOutExpo, Ease::kEaseOutBack,
                 Ease::kEaseInOutSine}) {
    // The ends are compared exactly, not nearly, because a finished tween has to land on its
    // target without a rounding rest.
    EXPECT_EQ(ApplyEase(e, 0.0), 0.0);
    EXPECT_EQ(ApplyEase(e, 1.0), 1.0);
    EXPECT_EQ(ApplyEase(e, -0.5), 0.0);  // clamped
    EXPECT_EQ(ApplyEase(e, 1.5), 1.0);
  }
  struct Case {
    Ease ease;
    double t;
    double want;
  };
  // Worked values: ease-out expo is 1 - 2^(-10t), so 0.1 gives 1 - 1/2 = 0.5 and 0.5 gives 1 -
  // 1/32 = 0.96875; ease-in expo at 0.5 is 1/32; ease-in-out quad at 0.25 is 2 * 0.0625 = 0.125.
  const Case cases[] = {
      {Ease::kLinear, 0.25, 0.25},         {Ease::kEaseOutExpo, 0.1, 0.5},
      {Ease::kEaseOutExpo, 0.5, 0.96875},  {Ease::kEaseInExpo, 0.5, 0.03125},
      {Ease::kEaseInOutQuad, 0.25, 0.125}, {Ease::kEaseInOutSine, 0.5, 0.5},
  };
  for (const Case& c : cases) EXPECT_NEAR(ApplyEase(c.ease, c.t), c.want, 1e-9);
  EXPECT_EQ(ParseEase("easeOutExpo"), Ease::kEaseOutExpo);
  // An unknown name yields no value instead of falling back to some curve, so the caller has to
  // decide.
  EXPECT_EQ(ParseEase("bouncy"), std::nullopt);
}

class TweenTest : public ::testing::Test {
 protected:
  // One frame of `d`: deadlines on the way, then the per-frame interpolation.
  void Frame(double seconds) {
    loop_.AdvanceBy(Seconds(seconds));
    tweens_.Apply();
  }

  // Order matters: tweens_ is built on loop_, so loop_ must be declared first.
  platform::MainLoop loop_;
  Tweener tweens_{loop_};
  Node pawn_{"Pawn", NodeType::kPicture};
};

struct PositionCase {
  const char* what;
  Ease ease;
  double delay;
  double at;     // seconds after the start
  float want_x;  // moving from 0 to 100 over one second after the delay
};

class TweenPositionTest : public TweenTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(TweenPositionTest, PositionAtAChosenTime) {
  const PositionCase& c = GetParam();
  TweenOptions o;
  o.duration = Seconds(1);
  o.delay = Seconds(c.delay);
  o.ease = c.ease;
  tweens_.Move(pawn_, Vec2{100, 50}, o);
  // The clock jumps to the chosen time in a single frame, so the value must come from the time
  // itself and not from adding up small steps.
  Frame(c.at);
  EXPECT_NEAR(pawn_.position.x, c.want_x, 1e-3) << c.what;
  // The target (100, 50) has y at half of x, so one expected number serves both axes.
  EXPECT_NEAR(pawn_.position.y, c.want_x * 0.5f, 1e-3) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TweenPositionTest,
    ::testing::Values(PositionCase{"linear, a quarter in", Ease::kLinear, 0, 0.25, 25},
                      PositionCase{"linear, half", Ease::kLinear, 0, 0.5, 50},
                      PositionCase{"ease-out expo, a tenth in", Ease::kEaseOutExpo, 0, 0.1, 50},
                      PositionCase{"ease-out expo, half", Ease::kEaseOutExpo, 0, 0.5, 96.875f},
                      PositionCase{"ease-in quad, half", Ease::kEaseInQuad, 0, 0.5, 25},
                      PositionCase{"delay not yet over", Ease::kLinear, 0.5, 0.25, 0},
                      PositionCase{"delay over, half of the motion", Ease::kLinear, 0.5, 1.0, 50},
                      PositionCase{"exactly at the end", Ease::kEaseOutExpo, 0.5, 1.5, 100},
                      PositionCase{"long after the end", Ease::kLinear, 0.5, 7.0, 100}),
    [](const ::testing::TestParamInfo<PositionCase>& tc) {
      // gtest allows only letters, digits and underscores in these names, and they must be unique:
      // "linear, half" becomes "linear__half".
      std::string n = tc.param.what;
      for (char& ch : n) {
        // The cast is needed because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

TEST_F(TweenTest, ScaleTweensAroundTheNodesOwnValue) {
  pawn_.scale = Vec2{1, 1};
  TweenOptions o;
  o.duration = Seconds(0.2);
  o.ease = Ease::kEaseInQuad;
  tweens_.Scale(pawn_, Vec2{3, 3}, o);
  // Half of 0.2 s: ease-in quad gives 0.25, so the scale is 1 + 2 * 0.25 = 1.5.
  Frame(0.1);
  EXPECT_NEAR(pawn_.scale.x, 1.5f, 1e-4);
  Frame(0.1);
  EXPECT_EQ(pawn_.scale, (Vec2{3, 3}));
}

TEST_F(TweenTest, FadeMovesOpacityAndKeepsItInRange) {
  TweenOptions o;
  o.duration = Seconds(1);
  // Opacity is a single number, so the x part of `from` is the one that counts: 1 minus a quarter
  // gives 0.75.
  o.from = Vec2{1, 0};
  tweens_.Fade(pawn_, 0.0f, o);
  Frame(0.25);
  EXPECT_NEAR(pawn_.opacity, 0.75f, 1e-4);
  TweenOptions over;
  over.duration = Seconds(1);
  over.ease = Ease::kEaseOutBack;  // overshoots past the end value
  // Starts from 0.75 while the first fade still runs. The usual ease-out back curve is about 1.09
  // at half time, which would give 0.75 + 0.25 * 1.09 = 1.02, so the limit at 1 is really put to
  // the test.
  tweens_.Fade(pawn_, 1.0f, over);
  Frame(0.5);
  EXPECT_LE(pawn_.opacity, 1.0f);
  Frame(1.0);
  EXPECT_EQ(pawn_.opacity, 1.0f);
}

TEST_F(TweenTest, QueuedStepsEndOnTheirCellsWithoutAnyFrame) {
  // A pawn's walk: one tween per cell, queued at once with growing delays.
  const Vec2 cells[] = {{0, 0}, {40, 0}, {80, 0}, {80, 40}};
  std::vector<int> finished;
  for (int i = 0; i < 3; ++i) {
    TweenOptions o;
    o.duration = Seconds(0.2);
    o.delay = Seconds(0.2 * i);
    o.ease = Ease::kEaseOutExpo;
    // A fixed start for each step, so the walk does not depend on where the pawn stands when the
    // step begins.
    o.from = cells[i];
    o.on_done = [&finished, &cells, i, this] {
      finished.push_back(i);
      EXPECT_EQ(pawn_.position, cells[i + 1]) << "step " << i;
    };
    tweens_.Move(pawn_, cells[i + 1], o);
  }
  // Runs deadlines until none is left and never calls Apply, so the end positions come from the
  // completions alone. The delays 0, 0.2 and 0.4 plus 0.2 s each end at 0.6 s.
  while (loop_.RunNext()) {
  }
  EXPECT_EQ(finished, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(pawn_.position, cells[3]);
  EXPECT_EQ(loop_.Now(), Seconds(0.6));
  EXPECT_EQ(tweens_.Running(), 0u);
}

TEST_F(TweenTest, DelayedTweenStartsFromWhereTheNodeIsWhenItStarts) {
  TweenOptions first;
  first.duration = Seconds(1);
  tweens_.Move(pawn_, Vec2{100, 0}, first);
  TweenOptions second;
  second.duration = Seconds(1);
  second.delay = Seconds(1);
  tweens_.Move(pawn_, Vec2{100, 100}, second);
  // The second tween is half done here. Had it noted its start when it was queued, at (0, 0), x
  // would be 50 now; 100 shows that the start is read after the delay.
  Frame(1.5);
  EXPECT_NEAR(pawn_.position.x, 100.0f, 1e-4);
  EXPECT_NEAR(pawn_.position.y, 50.0f, 1e-4);
}

TEST_F(TweenTest, LaterStartedTweenWinsWhileBothRun) {
  TweenOptions a;
  a.duration = Seconds(2);
  tweens_.Move(pawn_, Vec2{200, 0}, a);
  Frame(0.5);
  TweenOptions b;
  b.duration = Seconds(1);
  tweens_.Move(pawn_, Vec2{50, 0}, b);  // from 50 (where the first put it) to 50
  Frame(0.5);
  // The first tween alone would be at 200 * 1.0 / 2 = 100 by now.
  EXPECT_NEAR(pawn_.position.x, 50.0f, 1e-4);
}

TEST_F(TweenTest, CompletionCallbackCanChainTheNextTween) {
  int done = 0;
  TweenOptions o;
  o.duration = Seconds(0.5);
  o.on_done = [&] {
    ++done;
    TweenOptions back;
    back.duration = Seconds(0.5);
    back.on_done = [&] { ++done; };
    tweens_.Move(pawn_, Vec2{0, 0}, back);
  };
  tweens_.Move(pawn_, Vec2{10, 0}, o);
  Frame(0.5);
  EXPECT_EQ(done, 1);
  // The callback has already started the way back, but at zero progress it leaves the pawn at 10.
  EXPECT_EQ(pawn_.position, (Vec2{10, 0}));
  // Enough only if the chained tween counts its time from the end of the first one.
  Frame(0.5);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(pawn_.position, (Vec2{0, 0}));
}

TEST_F(TweenTest, CancelStopsWhereItIsWithoutTheCallback) {
  bool done = false;
  TweenOptions o;
  o.duration = Seconds(1);
  o.on_done = [&] { done = true; };
  const TweenId id = tweens_.Move(pawn_, Vec2{100, 0}, o);
  Frame(0.5);
  tweens_.Cancel(id);
  // Passes the planned end at 1 s, so a deadline left over from the cancelled tween would show.
  Frame(1.0);
  EXPECT_FALSE(done);
  EXPECT_FALSE(tweens_.IsRunning(id));
  EXPECT_NEAR(pawn_.position.x, 50.0f, 1e-4);
}

TEST_F(TweenTest, TweenEndsSilentlyWithItsNode) {
  auto doomed = std::make_unique<Node>("Doomed", NodeType::kPanel);
  bool done = false;
  TweenOptions o;
  o.duration = Seconds(1);
  o.delay = Seconds(0.5);
  o.on_done = [&] { done = true; };
  tweens_.Move(*doomed, Vec2{100, 0}, o);
  // A quarter of the way into the motion, after the 0.5 s delay, so the node dies while its tween
  // is active.
  Frame(0.75);
  doomed.reset();
  Frame(0.5);
  Frame(1.0);
  EXPECT_FALSE(done);
  EXPECT_EQ(tweens_.Running(), 0u);
  // The completion deadline must be gone from the loop too, not merely ignored when it comes due.
  EXPECT_EQ(loop_.PendingCount(), 0u);
}

TEST_F(TweenTest, TweenEndsSilentlyWithItsOwner) {
  auto controller = std::make_unique<platform::Owner>();
  bool done = false;
  TweenOptions o;
  o.duration = Seconds(1);
  // Ties the tween to the owner's life; the node itself lives on, so only the owner's end can stop
  // the motion.
  o.owner = controller->Ref();
  o.on_done = [&] { done = true; };
  tweens_.Move(pawn_, Vec2{100, 0}, o);
  Frame(0.5);
  controller.reset();
  Frame(1.0);
  EXPECT_FALSE(done);
  EXPECT_NEAR(pawn_.position.x, 50.0f, 1e-4);  // left where it was
  EXPECT_EQ(tweens_.Running(), 0u);
}

TEST_F(TweenTest, ZeroDurationJumpsToTheEnd) {
  bool done = false;
  TweenOptions o;
  o.duration = Seconds(0);
  o.on_done = [&] { done = true; };
  tweens_.Move(pawn_, Vec2{7, 8}, o);
  // The clock does not move, yet a deadline due right now must still run.
  Frame(0);
  EXPECT_TRUE(done);
  EXPECT_EQ(pawn_.position, (Vec2{7, 8}));
}

}  // namespace
}  // namespace ui
