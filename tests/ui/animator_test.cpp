// Named animations: frames at the right times, the last-frame callback exactly
// once at the end (every cycle when looped), restart from the first frame,
// closing animations that hide their node, effects that give back the scale.
#include "platform/ui/animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/log.h"
#include "platform/ui/node.h"
#include "platform/ui/picture.h"

namespace ui {
namespace {

using platform::Seconds;

// Gives two nodes animations built from the same four pictures at 0.1 s each, so one pass of
// "roll", "spin" or "close" takes 0.4 s. The times in the tests follow from that.
class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) frames_.push_back(Picture::MakePlaceholder(8 + i, 8));
    Animation roll;
    roll.frames = frames_;
    roll.frame_time = Seconds(0.1);
    dice_.animations["roll"] = roll;
    Animation spin = roll;
    spin.loop = true;
    dice_.animations["spin"] = spin;
    Animation close = roll;
    close.hide_at_end = true;
    dice_.animations["close"] = close;
    dice_.animations["pulse"] = MakePulse(Seconds(1.0), 0.1f);
    close_node_.animations["close"] = close;
  }
  // Moves the clock first and then applies, so the node shows the state for the new time.
  void Frame(double seconds) {
    loop_.AdvanceBy(Seconds(seconds));
    animator_.Apply();
  }
  // Compares pointers, not pixels, and gives -1 when the node shows none of the four frames.
  int FrameIndex() const {
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      if (dice_.picture == frames_[i]) return static_cast<int>(i);
    }
    return -1;
  }

  // Declared before the animator, which keeps using it and so must be destroyed first.
  platform::MainLoop loop_;
  Animator animator_{loop_};
  Node dice_{"Dice", NodeType::kPicture};
  Node close_node_{"Window", NodeType::kPicture};
  std::vector<std::shared_ptr<Picture>> frames_;
};

TEST_F(AnimatorTest, FramesFollowTheClockAndTheLastFrameCallsBackOnce) {
  int calls = 0;
  ASSERT_TRUE(animator_.Play(dice_, "roll", [&] { ++calls; }));
  struct Step {
    double advance;
    int frame;
    int calls;
  };
  // The advances add up to 0, 0.05, 0.15, 0.25, 0.399, 0.4 and 1.4 s. At 0.399 the last frame
  // shows but the callback waits for its full 0.1 s; it comes at 0.4 and not again by 1.4.
  const Step steps[] = {{0.0, 0, 0},   {0.05, 0, 0},  {0.1, 1, 0}, {0.1, 2, 0},
                        {0.149, 3, 0}, {0.001, 3, 1}, {1.0, 3, 1}};
  for (const Step& s : steps) {
    Frame(s.advance);
    EXPECT_EQ(FrameIndex(), s.frame) << "at " << platform::ToSeconds(loop_.Now());
    EXPECT_EQ(calls, s.calls) << "at " << platform::ToSeconds(loop_.Now());
  }
  EXPECT_FALSE(animator_.IsPlaying(dice_));
}

TEST_F(AnimatorTest, LastFrameCallbackRunsWithoutFramesInBetween) {
  int value = 0;
  animator_.Play(dice_, "roll", [&] { value = 5; });  // as a dice hands over its value
  // Runs the scheduled work until none is left, without calling Apply. The end of the animation
  // must therefore come from the loop and set the last picture itself.
  while (loop_.RunNext()) {
  }
  EXPECT_EQ(value, 5);
  EXPECT_EQ(loop_.Now(), Seconds(0.4));
  EXPECT_EQ(FrameIndex(), 3);
}

TEST_F(AnimatorTest, LoopedAnimationCallsBackEveryCycle) {
  int cycles = 0;
  animator_.Play(dice_, "spin", [&] { ++cycles; });
  Frame(0.45);
  EXPECT_EQ(cycles, 1);
  EXPECT_EQ(FrameIndex(), 0);  // second cycle, first frame
  // Now at 1.25 s, past the cycle ends at 0.4, 0.8 and 1.2.
  Frame(0.8);
  EXPECT_EQ(cycles, 3);
  animator_.Stop(dice_);
  Frame(1.0);
  EXPECT_EQ(cycles, 3);
}

TEST_F(AnimatorTest, PlayingAgainRestartsFromTheFirstFrame) {
  int first = 0;
  int second = 0;
  animator_.Play(dice_, "roll", [&] { ++first; });
  Frame(0.25);
  EXPECT_EQ(FrameIndex(), 2);
  animator_.Play(dice_, "roll", [&] { ++second; });
  // Play shows the first frame itself, before any call to Frame.
  EXPECT_EQ(FrameIndex(), 0);
  // Reaches 0.55 s: past 0.4, where the first run would have ended, but short of 0.65, where the
  // restarted one does.
  Frame(0.3);
  EXPECT_EQ(first + second, 0);  // the restart counts from now, not from the first start
  Frame(0.1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(AnimatorTest, ClosingAnimationHidesItsNode) {
  animator_.Play(dice_, "close");
  // The fourth frame begins at 0.3 s and is still on show; the node hides when it ends at 0.4.
  Frame(0.3);
  EXPECT_TRUE(dice_.visible);
  Frame(0.1);
  EXPECT_FALSE(dice_.visible);
}

TEST_F(AnimatorTest, PulseBreathesAndGivesTheScaleBackWhenStopped) {
  // A starting scale other than 1 shows that the pulse multiplies: 2 × 1.1 is 2.2, while adding
  // 0.1 would give 2.1.
  dice_.scale = Vec2{2, 2};
  animator_.Play(dice_, "pulse");
  Frame(0.5);
  EXPECT_NEAR(dice_.scale.x, 2.2f, 1e-4);  // the top of the breath
  Frame(0.5);
  EXPECT_NEAR(dice_.scale.x, 2.0f, 1e-4);
  // Stops partway through the second breath, when the scale is off its resting value.
  Frame(0.25);
  animator_.Stop(dice_);
  EXPECT_EQ(dice_.scale, (Vec2{2, 2}));
}

TEST_F(AnimatorTest, BubblePopsInThenHides) {
  Node bubble("Bubble", NodeType::kPanel);
  // Starts hidden, so the check below proves that playing the animation makes the node visible.
  bubble.visible = false;
  animator_.PlayAnimation(bubble, MakeBubble(Seconds(1.0)));
  Frame(0.1);
  EXPECT_TRUE(bubble.visible);
  Frame(0.5);
  EXPECT_NEAR(bubble.scale.x, 1.0f, 1e-4);  // held at full size
  Frame(1.0);
  EXPECT_FALSE(bubble.visible);
  EXPECT_EQ(bubble.scale, (Vec2{1, 1}));
}

TEST_F(AnimatorTest, AnimationEndsSilentlyWithItsNode) {
  auto doomed = std::make_unique<Node>("Doomed", NodeType::kPicture);
  doomed->animations = dice_.animations;
  int calls = 0;
  animator_.Play(*doomed, "roll", [&] { ++calls; });
  animator_.Play(dice_, "spin", [&] { ++calls; });
  Frame(0.2);
  // Both animations are cut at 0.2 s, before their first end at 0.4: one by destroying its node,
  // the other by Stop. The extra second would expose a callback left behind by either.
  doomed.reset();
  animator_.Stop(dice_);
  Frame(1.0);
  EXPECT_EQ(calls, 0);
}

TEST_F(AnimatorTest, CallbackEndsWithItsOwnerWhileTheNodeLivesOn) {
  int calls = 0;
  // Held by pointer so the test can end the owner midway, at 0.1 s, while both animations are
  // still running.
  auto owner = std::make_unique<platform::Owner>();
  animator_.Play(
      dice_, "roll", [&] { ++calls; }, owner->Ref());
  animator_.Play(
      close_node_, "close", [&] { ++calls; }, owner->Ref());
  Frame(0.1);
  owner.reset();  // the screen that asked is gone; the long-lived nodes stay
  Frame(1.0);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(close_node_.visible);  // the animation itself still played out
}

TEST_F(AnimatorTest, UnknownNameIsRefusedWithAWarning) {
  platform::ScopedLogCapture log;
  EXPECT_FALSE(animator_.Play(dice_, "dance"));
  EXPECT_TRUE(log.Contains("dance"));
}

}  // namespace
}  // namespace ui
