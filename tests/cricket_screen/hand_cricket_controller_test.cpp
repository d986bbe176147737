// The hand-cricket screen headless against the computer: the texts of the toss,
// each ball, the switch and the end, the markers, which row is shown, and the
// screen's timers on the virtual clock.
#include "cricket/screen/hand_cricket_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "platform/preference_store.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_driver.h"
#include "platform/ui/ui_runtime.h"

namespace cricket {
namespace {

using platform::Seconds;

// A seed whose toss gives this device (seat 0: "1000" sorts before "_BOT0") the bat
// and whose computer numbers fit `fits` (seed, first computer numbers).
std::uint64_t FindSeed(const std::function<bool(std::uint64_t)>& fits) {
  // Zero is never tried, so it can stand for no fitting seed, which Open refuses.
  for (std::uint64_t s = 1; s < 10000; ++s)
    if (TossSeat(s) == 0 && fits(s)) return s;
  return 0;
}

// A screen loaded into a driver with a virtual clock. Open comes first: until then screen_ and
// game_ are null and the helpers that use game_ have nothing to read.
class HandCricketScreenTest : public ::testing::Test {
 protected:
  // Registers a factory that hands over a copy of setup_, so anything a test adds to setup_, such
  // as the leaderBoard callback, has to be there before this call.
  void Open(std::uint64_t seed, bool autoplay = false, std::uint64_t autoSeed = 1) {
    ASSERT_NE(seed, 0u);
    setup_.config = {{"1000", "You", false}, {"_BOT0", "Computer", true}, seed, 0};
    setup_.gameState = &gm_;
    setup_.prefs = &prefs_;
    setup_.autoplay = autoplay;
    setup_.autoplaySeed = autoSeed;
    HandCricketController::Register(driver_.Scenes(), [this] { return setup_; });
    std::string error;
    ASSERT_TRUE(driver_.LoadScene(HandCricketController::kSceneName, &error)) << error;
    // Both pointers are borrowed from the loaded scene, so a test that unloads it must call Open
    // again before using them.
    screen_ = dynamic_cast<HandCricketController*>(driver_.Scenes().Current()->Controller());
    ASSERT_NE(screen_, nullptr);
    game_ = screen_->Game();
    ASSERT_NE(game_, nullptr) << "the layout did not load";
  }
  std::string Text(const std::string& n) const { return driver_.Text(n); }
  bool Shown(const std::string& n) const { return driver_.IsVisible(n); }
  // A missing or hidden node counts as unusable, so a false answer does not tell a disabled button
  // from one that is not shown.
  bool Usable(const std::string& n) const {
    ui::Node* node = driver_.Find(n);
    return node != nullptr && node->IsShown() && node->interactable;
  }
  // To the moment the next ball opens (clock at 10).
  void ToBall() {
    // The condition already holds while a ball is open, so play out the current ball with
    // ToResultOfBall before waiting for the next.
    ASSERT_TRUE(driver_.RunUntil([&] { return game_->ClockRunning(); }, Seconds(30)));
  }
  void ToResultOfBall(int ballsPlayed) {
    ASSERT_TRUE(
        driver_.RunUntil([&] { return game_->Match().BallsPlayed() >= ballsPlayed; }, Seconds(30)));
  }
  // Searches every clip since the last ClearPlayed, so a sound from an earlier ball or game also
  // counts.
  bool Played(const std::string& clip) {
    const auto& p = driver_.Ui().Sound().Played();
    return std::find(p.begin(), p.end(), clip) != p.end();
  }

  ui::UiDriver driver_;
  core::GameManager gm_;
  platform::PreferenceStore prefs_{std::string(platform::PreferenceStore::kInMemory)};
  HandCricketSetup setup_;
  HandCricketController* screen_ = nullptr;
  HandCricketGame* game_ = nullptr;
};

TEST_F(HandCricketScreenTest, TheStartTheTossAndTheBallClock) {
  Open(FindSeed([](std::uint64_t) { return true; }));
  EXPECT_TRUE(Shown("StartingWindow"));
  EXPECT_EQ(Text("BallClock"), "5");
  driver_.Advance(Seconds(2.9));
  EXPECT_TRUE(Shown("StartingWindow"));
  driver_.Advance(Seconds(0.2));  // 3 s: the toss
  EXPECT_FALSE(Shown("StartingWindow"));
  EXPECT_EQ(Text("player1_status"), "Batting");
  EXPECT_EQ(Text("player2_status"), "Bowling");
  EXPECT_TRUE(Shown("BattingAnimation"));
  EXPECT_EQ(Text("BattingAnimationText"), "1st Innings");
  EXPECT_TRUE(Shown("r1"));
  EXPECT_FALSE(Shown("b1"));
  // The clock now reaches 6.1 s; the toss came at 3.0 s, so the first ball opened at 6.0 s and has
  // run for 0.1 s.
  driver_.Advance(Seconds(3.0));  // 3 s after the toss: the first ball
  EXPECT_TRUE(game_->ClockRunning());
  EXPECT_FALSE(Shown("BattingAnimation"));
  EXPECT_EQ(Text("BallClock"), "10");
  EXPECT_TRUE(Played("warning"));
  driver_.AdvanceFrames(240);  // four seconds of frames
  // 4.1 s of the ball's ten have gone, and the 5.9 s left show as 6.
  EXPECT_EQ(Text("BallClock"), "6");
  EXPECT_TRUE(Usable("r4"));
  ASSERT_TRUE(driver_.Tap("r4"));
  // A choice holds for the ball: the tapped number stays usable while the other five are switched
  // off.
  EXPECT_TRUE(Usable("r4"));
  for (const char* other : {"r1", "r2", "r3", "r5", "r6"}) EXPECT_FALSE(Usable(other)) << other;
  driver_.Advance(Seconds(5.7));  // the ball opened 0.1 s before the frames: 9.8 s in
  // An early tap does not end the ball; it is still unresolved at 9.8 s and resolved by 10.1 s,
  // once the ten seconds are out.
  EXPECT_EQ(game_->Match().BallsPlayed(), 0);
  driver_.Advance(Seconds(0.3));
  EXPECT_EQ(game_->Match().BallsPlayed(), 1);
}

TEST_F(HandCricketScreenTest, TheOpponentBatsFirstWithTheBowlingRow) {
  const std::uint64_t seed = [] {
    for (std::uint64_t s = 1; s < 100; ++s)
      if (TossSeat(s) == 1) return s;
    return std::uint64_t{0};
  }();
  Open(seed);
  driver_.Advance(Seconds(3.1));
  EXPECT_EQ(Text("player1_status"), "Bolwing");
  EXPECT_EQ(Text("player2_status"), "Batting");
  EXPECT_TRUE(Shown("BallingAnimation"));
  EXPECT_EQ(Text("BallingAnimationText"), "1st Innings");
  EXPECT_TRUE(Shown("b1"));
  EXPECT_FALSE(Shown("r1"));
}

struct BallCase {
  std::string name;
  int tap;  // 0: no tap; -1: the computer's number
  std::string marker;
  std::string_view picture;
  std::string animation;
  std::string clip;  // a clip the ball plays ("" none in particular)
};

// Takes the parameter interface instead of TestWithParam, which would bring in a second
// ::testing::Test base beside the one from the fixture.
class FirstBall : public HandCricketScreenTest, public ::testing::WithParamInterface<BallCase> {};

TEST_P(FirstBall, ShowsItsMarkerAnimationAndSound) {
  const BallCase& c = GetParam();
  // The computer bowls neither 3 nor 6 on the first ball.
  Open(FindSeed([](std::uint64_t s) {
    // Equal numbers are an out, so a computer 3 or 6 would turn the cases that tap those numbers
    // into a W instead of runs.
    const int bot = ComputerNumber(s, 1, {});
    return bot != 3 && bot != 6;
  }));
  ToBall();
  // The same seed, ball number and empty use counts as in the seed search give the same number, so
  // the test knows the computer's choice before the ball closes.
  const int bot = ComputerNumber(setup_.config.tableSeed, 1, {});
  const int tap = c.tap < 0 ? bot : c.tap;
  // With 0 nothing is tapped and the ball runs out its clock; with -1 the tap copies the computer,
  // so a computer 4 means tapping r4 and an out.
  if (tap > 0) {
    ASSERT_TRUE(driver_.Tap("r" + std::to_string(tap)));
  }
  ToResultOfBall(1);
  EXPECT_EQ(Text("player1_ball0Text"), c.marker);
  // Markers count balls from 0, while ComputerNumber counts them from 1.
  EXPECT_EQ(screen_->MarkerPicture(true, 0), c.picture);
  if (!c.animation.empty()) {
    EXPECT_TRUE(Shown(c.animation));
  }
  for (const char* a : {"Ani1", "Ani2", "Ani3", "Ani4", "Ani5", "SixAni", "OutAni"}) {
    if (a != c.animation) {
      EXPECT_FALSE(Shown(a)) << a;
    }
  }
  EXPECT_EQ(Text("BlueHandText"), std::to_string(tap));
  EXPECT_EQ(Text("RedHandText"), std::to_string(bot));
  if (!c.clip.empty()) {
    EXPECT_TRUE(Played(c.clip));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Balls, FirstBall,
    ::testing::Values(BallCase{"ASixIsGreen", 6, "6", "green_round", "SixAni", "home"},
                      BallCase{"ThreeRunsArePurple", 3, "3", "Perple_round", "Ani3", "home"},
                      BallCase{"TheSameNumberIsOut", -1, "W", "red_round", "OutAni", ""},
                      BallCase{"NoChoiceIsASkip", 0, "0", "Perple_round", "", "left"}),
    [](const auto& p) { return p.param.name; });

TEST_F(HandCricketScreenTest, ANumberUsedTwiceIsUnusableUntilTheNextInnings) {
  // Two balls of 2 that the computer does not match.
  const std::uint64_t seed = FindSeed([](std::uint64_t s) {
    // Plays the two balls on a separate match, because the computer's second number is drawn with
    // the use counts left by its first. A 2 from the computer would be an out and end the innings,
    // so that seed is refused.
    HandCricketMatch m;
    m.Toss(0);
    for (int ball = 1; ball <= 2; ++ball) {
      const int bot = ComputerNumber(s, ball, m.UsesOf(1));
      if (bot == 2) return false;
      m.ResolveBall(2, bot);
    }
    return true;
  });
  Open(seed);
  for (int ball = 1; ball <= 2; ++ball) {
    ToBall();
    EXPECT_TRUE(Usable("r2")) << ball;
    ASSERT_TRUE(driver_.Tap("r2"));
    ToResultOfBall(ball);
  }
  ToBall();
  EXPECT_FALSE(Usable("r2"));
  // Either refusal will do: the driver rejects the tap, or the tap lands and the game does not
  // take 2 as the choice.
  ASSERT_FALSE(driver_.Tap("r2") && game_->ChosenHere() == 2);
  // Out on purpose: the computer's number.
  const int bot = ComputerNumber(seed, 3, game_->Match().UsesOf(1));
  ASSERT_TRUE(driver_.Tap("r" + std::to_string(bot)));
  ToResultOfBall(3);
  ASSERT_EQ(game_->Match().Innings(), 2);
  // The break after an out is 7 s; the next ball 3 s after the switch.
  driver_.Advance(Seconds(6.9));
  EXPECT_FALSE(Shown("BallingAnimation"));
  driver_.Advance(Seconds(0.2));
  EXPECT_TRUE(Shown("BallingAnimation"));
  EXPECT_EQ(Text("BallingAnimationText"),
            "You need " + std::to_string(game_->Match().Total(0)) + " runs to win");
  EXPECT_EQ(Text("player1_status"), "Bowling");
  EXPECT_EQ(Text("player2_status"), "Batting");
  EXPECT_TRUE(Shown("b2"));
  EXPECT_FALSE(Shown("r2"));
  // 7.1 s have passed since the out and the switch came at 7.0 s, so this reaches 2.9 s after it
  // and the next step 3.2 s.
  driver_.Advance(Seconds(2.8));
  EXPECT_FALSE(game_->ClockRunning());
  driver_.Advance(Seconds(0.3));
  EXPECT_TRUE(game_->ClockRunning());
  // The batting 2 was used up, yet the bowling 2 is free: the limit does not carry over into the
  // new innings.
  EXPECT_TRUE(Usable("b2"));
}

TEST_F(HandCricketScreenTest, EveryEndShowsItsTextsAndStoresThePrizeOnceAsAnInteger) {
  bool won = false, lost = false, tie = false;
  for (std::uint64_t seed = 1; seed <= 200 && !(won && lost && tie); ++seed) {
    driver_.Scenes().UnloadScene();
    gm_.firstplaceprize = 18;
    Open(seed, /*autoplay=*/true, seed);
    ASSERT_TRUE(
        driver_.RunUntil([&] { return game_->Match().Result().has_value(); }, Seconds(600)));
    // The window opens 4 s after the last ball.
    EXPECT_FALSE(Shown("ResultWindow"));
    driver_.Advance(Seconds(3.9));
    EXPECT_FALSE(Shown("ResultWindow"));
    driver_.Advance(Seconds(0.2));
    ASSERT_TRUE(Shown("ResultWindow"));
    const CricketResult& r = *game_->Result();
    EXPECT_EQ(Text("MyTotal"), std::to_string(r.totals[0]) + " runs");
    EXPECT_EQ(Text("OpponentTotal"), std::to_string(r.totals[1]) + " runs");
    // Checked before the branches: the prize is stored whoever wins. A missing key would read as
    // the fallback -1.
    EXPECT_EQ(prefs_.GetInt(core::pref_keys::kWINAMT, -1), 18);
    if (r.winner == 0) {
      won = true;
      EXPECT_TRUE(Shown("WinObjetc"));
      EXPECT_FALSE(Shown("LossObject"));
      EXPECT_TRUE(Played("win"));
    } else if (r.winner == 1) {
      lost = true;
      EXPECT_EQ(Text("ResultText"), "You Lost!");
      EXPECT_TRUE(Shown("LossObject"));
      EXPECT_FALSE(Shown("WinObjetc"));
      EXPECT_TRUE(Played("lose"));
    } else {
      tie = true;
      EXPECT_EQ(Text("ResultText"), "It's a tie!");
    }
    driver_.Ui().Sound().ClearPlayed();
  }
  EXPECT_TRUE(won && lost && tie);
}

TEST_F(HandCricketScreenTest, GoingHomeMidGameForfeitsOnce) {
  gm_.isHancricket = true;
  gm_.opponentsIDs = {"_BOT0", "", ""};
  Open(FindSeed([](std::uint64_t) { return true; }));
  ToBall();
  ASSERT_TRUE(driver_.Tap("HomeButton"));
  ASSERT_TRUE(game_->Result());
  EXPECT_EQ(game_->Result()->why, EndWhy::kForfeit);
  EXPECT_EQ(game_->Result()->leaver, 0);
  // The list keeps its three slots, each emptied, instead of shrinking to none.
  EXPECT_EQ(gm_.opponentsIDs, std::vector<std::string>(3));
  EXPECT_FALSE(gm_.isHancricket);
  EXPECT_FALSE(gm_.gameSceneStarted);
  ASSERT_TRUE(driver_.Tap("ResultHomeButton"));  // a second way home settles nothing again
  EXPECT_EQ(game_->Result()->leaver, 0);
}

// The leaderboard control shows the league's rank list as it arrives: positions, names,
// points, the own row highlighted and the top three marked; a list asked again replaces it.
TEST_F(HandCricketScreenTest, TheLeaderboardShowsTheLeaguesRankList) {
  CricketRanksShown pending;
  int asked = 0;
  // Keeps the callback instead of answering, so the test decides when the list arrives and can
  // look at the panel in between.
  setup_.leaderBoard = [&](CricketRanksShown shown) {
    ++asked;
    pending = std::move(shown);
  };
  Open(FindSeed([](std::uint64_t) { return true; }));
  screen_->OpenLeaderBoard();
  EXPECT_TRUE(Shown("LeaderboardPanel"));
  ASSERT_EQ(asked, 1);
  // Row nodes are named by position, not by place in the list: the third entry, with position 4,
  // becomes Rank4.
  pending({{1, "Asha", 40, false, true}, {2, "You", 25, true, true}, {4, "Ravi", 3, false, false}});
  EXPECT_EQ(Text("Rank1/Position"), "#1");
  EXPECT_EQ(Text("Rank2/Name"), "You");
  EXPECT_EQ(Text("Rank4/Points"), "3");
  ASSERT_NE(driver_.Find("Rank1"), nullptr);
  EXPECT_NE(driver_.Find("Rank1/Top3"), nullptr);
  EXPECT_EQ(driver_.Find("Rank4/Top3"), nullptr);
  EXPECT_EQ(driver_.Find("Rank1")->color, (ui::Color{255, 255, 255, 255})) << "others white";
  EXPECT_NE(driver_.Find("Rank2")->color, (ui::Color{255, 255, 255, 255})) << "own highlight";

  screen_->OpenLeaderBoard();
  EXPECT_EQ(driver_.Find("Rank1"), nullptr) << "the old list goes at once";
  pending({{1, "Bilal", 9, false, true}});
  EXPECT_EQ(Text("Rank1/Name"), "Bilal");
  EXPECT_EQ(driver_.Find("Rank2"), nullptr);
  ASSERT_TRUE(driver_.Tap("LeaderboardClose"));
  EXPECT_FALSE(Shown("LeaderboardPanel"));
}

}  // namespace
}  // namespace cricket
