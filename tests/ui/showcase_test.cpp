// The test driver drives the showcase as a person would: taps by name, typing,
// the clock, and reads back texts, pictures, positions and visibility.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ui/showcase_controller.h"
#include "platform/ui/ui_driver.h"

namespace ui {
namespace {

using platform::Seconds;

// Runs the showcase scene on a fresh driver for every test. SetUp registers the scene and loads
// it, then a test taps or types by node name, moves the driver's clock by hand and reads back what
// the scene shows. Timed effects are pinned by stopping the clock shortly before and after the
// moment they should happen.
class ShowcaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowcaseController::Register(driver_.Scenes());
    // A fatal failure here makes gtest skip the test body, so no test works on a scene that did
    // not load.
    ASSERT_TRUE(driver_.LoadScene(ShowcaseController::kSceneName));
  }
  // Searches the whole list of played sounds: it proves that a sound was played at some time, not
  // when or how often.
  bool Played(const std::string& sound) {
    const auto& p = driver_.Ui().Sound().Played();
    return std::find(p.begin(), p.end(), sound) != p.end();
  }

  UiDriver driver_;
};

TEST_F(ShowcaseTest, RollShowsTheFaceTheAnimationHandsOver) {
  ASSERT_TRUE(driver_.Tap("RollButton"));
  EXPECT_EQ(driver_.Text("RollResult"), "Rolling...");
  EXPECT_TRUE(Played("dice"));
  EXPECT_TRUE(driver_.Tap("RollButton"));  // a second tap while rolling changes nothing
  // Together with the 0.01 s below this brackets the end of the roll between 0.47 s and 0.48 s.
  driver_.Advance(Seconds(0.47));
  EXPECT_EQ(driver_.Text("RollResult"), "Rolling...");
  driver_.Advance(Seconds(0.01));
  EXPECT_EQ(driver_.Text("RollResult"), "You rolled 4");
  EXPECT_EQ(driver_.Find("Dice")->picture, driver_.Ui().Pictures().Find("dice_4"));
  ASSERT_TRUE(driver_.Tap("RollButton"));
  driver_.RunUntil([&] { return driver_.Text("RollResult") != "Rolling..."; }, Seconds(5));
  EXPECT_EQ(driver_.Text("RollResult"), "You rolled 6");
}

TEST_F(ShowcaseTest, StepMovesThePawnWithTheTween) {
  Node* pawn = driver_.Find("Pawn");
  ASSERT_TRUE(driver_.Tap("MoveButton"));
  // The step lasts 0.35 s (0.035 + 0.315). Half way is x = 60 and the end is 100, so the pawn
  // starts at 20: 20 + 80 * 0.5 = 60.
  driver_.Advance(Seconds(0.035));  // a tenth of the way: ease-out expo is half there
  EXPECT_NEAR(pawn->position.x, 60.0f, 0.1f);
  driver_.Advance(Seconds(0.315));
  EXPECT_EQ(pawn->position.x, 100.0f);
  EXPECT_EQ(driver_.Text("Status"), "Pawn on cell 2");
  EXPECT_TRUE(Played("step"));
}

TEST_F(ShowcaseTest, SwitchMutesTheSound) {
  EXPECT_FALSE(driver_.Ui().Sound().Muted());
  ASSERT_TRUE(driver_.Tap("SoundSwitch"));
  EXPECT_FALSE(driver_.Find("SoundSwitch")->on);
  EXPECT_TRUE(driver_.Ui().Sound().Muted());
  EXPECT_EQ(driver_.Text("SoundLabel"), "Sound off");
  ASSERT_TRUE(driver_.Tap("SoundSwitch"));
  EXPECT_EQ(driver_.Text("SoundLabel"), "Sound on");
}

TEST_F(ShowcaseTest, InputsFilterAndAnswer) {
  ASSERT_TRUE(driver_.Type("MobileInput", "98x76"));
  EXPECT_EQ(driver_.Text("MobileInput"), "9876");
  EXPECT_EQ(driver_.Text("MobileEcho"), "4 of 10 digits");
  ASSERT_TRUE(driver_.Type("NameInput", "Asha"));
  driver_.Ui().Input().Enter();
  EXPECT_EQ(driver_.Text("Status"), "Hello, Asha");
}

TEST_F(ShowcaseTest, BubbleShowsThenHidesItself) {
  EXPECT_FALSE(driver_.IsVisible("Bubble"));
  ASSERT_TRUE(driver_.Tap("BubbleButton"));
  driver_.Advance(Seconds(0.3));
  EXPECT_TRUE(driver_.IsVisible("Bubble"));
  EXPECT_TRUE(driver_.IsVisible("BubbleText"));
  driver_.Advance(Seconds(2.0));
  EXPECT_FALSE(driver_.IsVisible("Bubble"));
}

TEST_F(ShowcaseTest, LockedButtonAndClippedRowsTakeNoTap) {
  EXPECT_FALSE(driver_.Tap("Disabled"));
  EXPECT_EQ(driver_.Text("Status"), "Ready");
  EXPECT_TRUE(driver_.Tap("Row1"));
  EXPECT_EQ(driver_.Text("Status"), "Row1 tapped");
  EXPECT_FALSE(driver_.Tap("Row6"));
  const Rect list = driver_.Find("List")->WorldRect();
  // The wheel turns over the list's centre so that the list receives it; Row6, refused a moment
  // ago, then takes the tap.
  driver_.Ui().HandleEvent(InputEvent{InputEvent::Kind::kWheel, list.Center(), 1000.0f, {}});
  EXPECT_TRUE(driver_.Tap("Row6"));
  EXPECT_EQ(driver_.Text("Status"), "Row6 tapped");
}

}  // namespace
}  // namespace ui
